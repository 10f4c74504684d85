/*
 * Works out the writable application folder and the shared data folder, each of which an
 * environment variable can override, and builds paths on them. Nothing is cached, so a changed
 * variable takes effect at the next call.
 */
#include "platform/Folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace platform {

QString appFolder()
{
    QString dir = qEnvironmentVariable("VONDREL_HOME");
    if (dir.isEmpty()) {
        // Independent of the application name a test may set.
        dir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
              QStringLiteral("/Tarnhollow Software/Vondrel");
    }
    // A relative folder is resolved against the current directory, and a trailing slash goes:
    // "/data/v/" becomes "/data/v".
    dir = QDir::cleanPath(QDir(dir).absolutePath());
    QDir().mkpath(dir);
    return dir;
}

QString shareFolder()
{
    const QString env = qEnvironmentVariable("VONDREL_SHARE");
    if (!env.isEmpty())
        return QDir::cleanPath(env);
    // Qt knows the program's folder only once an application object exists.
    const QString base = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    // A program in /opt/v/bin gets /opt/v/share/vondrel.
    return QDir::cleanPath(base + QStringLiteral("/../share/vondrel"));
}

QString appPath(const QString &relative)
{
    // Creates the application folder as a side effect, but no subfolder named in relative.
    return appFolder() + QLatin1Char('/') + relative;
}

QString deliveredPath(const QString &relative)
{
    const QString own = appPath(relative);
    if (QFileInfo::exists(own))
        return own;
    const QString shared = shareFolder() + QLatin1Char('/') + relative;
    if (QFileInfo::exists(shared))
        return shared;
    return own;
}

} // namespace platform
