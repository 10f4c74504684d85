#include "tests/support/TestEnv.h"

#include "core/Database.h"
#include "core/Globals.h"
#include "platform/Application.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSettings>

namespace vntest {

void UseTestUrlLauncher()
{
    platform::SetUrlLauncher([](const QUrl &url, std::function<void()> failed) {
        if (!QDesktopServices::openUrl(url))
            failed();
    });
}

void Env::SetUp()
{
    m_dir = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(m_dir->isValid());
    QDir(m_dir->path()).mkpath(QStringLiteral("home"));
    QDir(m_dir->path()).mkpath(QStringLiteral("config"));
    qputenv("VONDREL_HOME", home().toLocal8Bit());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir->path() + QStringLiteral("/config"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    ResetGlobalState();
}

void Env::TearDown()
{
    UseTestUrlLauncher();
    SetCatalogBusyTimeoutForTests(0);
    ResetGlobalState();
    qunsetenv("VONDREL_HOME");
    m_dir.reset();
}

void Env::shortBusyWait(int milliseconds)
{
    SetCatalogBusyTimeoutForTests(milliseconds);
}

QString Env::home() const
{
    return m_dir->path() + QStringLiteral("/home");
}

QString Env::path(const QString &relative) const
{
    return home() + QLatin1Char('/') + relative;
}

void Env::writeFile(const QString &relative, const QByteArray &data) const
{
    const QString p = path(relative);
    QDir().mkpath(QFileInfo(p).absolutePath());
    QFile f(p);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

QByteArray Env::readFile(const QString &relative) const
{
    QFile f(path(relative));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

} // namespace vntest
