#include "tests/support/TestEnv.h"

#include "core/Database.h"
#include "core/Globals.h"
#include "platform/Application.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSettings>

#include <link.h>
#include <sys/stat.h>

namespace vntest {

namespace {

// The templates live in the temporary folder, one folder per build of a test program: ctest
// runs every case in a process of its own, so a template made in memory would be made again
// for each. The folder's name holds the program's path and the size and time of the program
// and of every library it loaded, so a rebuilt builder never hands out an old catalogue.
const char *const kTemplatesFolder = "vondrel-test-templates";

int addLoadedObject(dl_phdr_info *info, size_t, void *files)
{
    if (info->dlpi_name && *info->dlpi_name)
        static_cast<QStringList *>(files)->append(QFile::decodeName(info->dlpi_name));
    return 0;
}

// "<program>-<its path>-<its build>", the last two as short hashes.
QString programKey()
{
    const QString program = QCoreApplication::applicationFilePath();
    QStringList files{program};
    dl_iterate_phdr(&addLoadedObject, &files);
    files.sort();
    QCryptographicHash build(QCryptographicHash::Sha1);
    for (const QString &f : files) {
        struct stat st {};
        if (::stat(QFile::encodeName(f).constData(), &st) != 0)
            continue;
        build.addData(QStringLiteral("%1|%2|%3.%4\n")
                          .arg(f)
                          .arg(st.st_size)
                          .arg(st.st_mtim.tv_sec)
                          .arg(st.st_mtim.tv_nsec)
                          .toUtf8());
    }
    const QByteArray where = QCryptographicHash::hash(program.toUtf8(), QCryptographicHash::Sha1).toHex().left(8);
    return QFileInfo(program).fileName() + QLatin1Char('-') + QString::fromLatin1(where) + QLatin1Char('-') +
           QString::fromLatin1(build.result().toHex().left(16));
}

// This build's folder of templates; the folders of earlier builds of the same program go.
QString templatesFolder()
{
    static const QString folder = [] {
        const QString key = programKey();
        QDir base(QDir::tempPath() + QLatin1Char('/') + QLatin1String(kTemplatesFolder));
        base.mkpath(key);
        const QString earlier = key.left(key.lastIndexOf(QLatin1Char('-')) + 1) + QLatin1Char('*');
        for (const QString &old : base.entryList({earlier}, QDir::Dirs | QDir::NoDotAndDotDot))
            if (old != key)
                QDir(base.filePath(old)).removeRecursively();
        return base.filePath(key);
    }();
    return folder;
}

// The template's files, relative to its folder (the shared-memory index of a write-ahead
// log is the engine's own and never copied).
QStringList templateFiles(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        if (!file.endsWith(QLatin1String("-shm")))
            files << QDir(folder).relativeFilePath(file);
    }
    return files;
}

// A connection still open would keep part of a catalogue in its write-ahead log.
bool noneOpen(const QString &folder, const QStringList &files)
{
    for (const QString &f : files)
        if (DbConnection::openCount(folder + QLatin1Char('/') + f) > 0)
            return false;
    return true;
}

// The folder of the template `name`, made by `make` where no process of this build made it
// yet; empty when making failed. Made aside and renamed into place, so a case never copies a
// half-made template; where cases of one program race, the first rename wins.
QString templateFolder(const QString &name, const std::function<bool()> &make)
{
    const QString folder = templatesFolder() + QLatin1Char('/') + name;
    if (QFileInfo::exists(folder))
        return folder;
    QTemporaryDir dir(folder + QStringLiteral(".making-XXXXXX"));
    if (!dir.isValid())
        return {};
    const QByteArray caseHome = qgetenv("VONDREL_HOME");
    const QString caseFolder = G().AppFolder;
    qputenv("VONDREL_HOME", dir.path().toLocal8Bit());
    G().AppFolder = dir.path();
    const bool made = make();
    G().AppFolder = caseFolder;
    qputenv("VONDREL_HOME", caseHome);
    if (!made || !noneOpen(dir.path(), templateFiles(dir.path())))
        return {};
    if (::rename(QFile::encodeName(dir.path()).constData(), QFile::encodeName(folder).constData()) == 0)
        dir.setAutoRemove(false);
    return QFileInfo::exists(folder) ? folder : QString();
}

} // namespace

void UseTestUrlLauncher()
{
    platform::SetUrlLauncher([](const QUrl &url, std::function<void()> failed) {
        if (!QDesktopServices::openUrl(url))
            failed();
    });
}

bool CopyTemplate(const QString &name, const std::function<bool()> &make, const QString &folder)
{
    // Into an empty folder only: what is there already could change what making does.
    if (!templateFiles(folder).isEmpty())
        return false;
    const QString made = templateFolder(name, make);
    if (made.isEmpty())
        return false;
    const QString from = made + QLatin1Char('/');
    const QString to = folder + QLatin1Char('/');
    for (const QString &f : templateFiles(from)) {
        QDir().mkpath(QFileInfo(to + f).absolutePath());
        if (!QFile::copy(from + f, to + f)) {
            ADD_FAILURE() << "the template file " << f.toStdString() << " could not be copied";
            return false;
        }
    }
    return true;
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
