// The one routine that removes and moves the program's own files: only regular files, only
// through real folders below the program's folder, a move only as a rename.
#include "core/OwnFiles.h"
#include "platform/TextFile.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class OwnFilesTest : public vntest::Env {
protected:
    QString app() const { return path(QStringLiteral("app")); }
    // The refusals the run log names.
    QStringList refusals() const
    {
        QStringList lines;
        platform::readLines(path(QStringLiteral("Log.dat")), lines);
        return lines.filter(QStringLiteral("WARNING: OwnFiles"));
    }
    void link(const QString &target, const QString &name) const
    {
        QDir().mkpath(QFileInfo(path(name)).absolutePath());
        ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path(name)).constData()), 0);
    }
};

}  // namespace

// The attack: a link anywhere below the program's folder (a folder on the way, the entry
// itself) led a removal or a move to a file of the user's. Each is refused and everything
// stays as it was.
TEST_F(OwnFilesTest, NothingIsRemovedOrMovedThroughALinkOrOutsideTheFolder)
{
    writeFile(QStringLiteral("app/pictures/mine.jpg"), "picture");
    writeFile(QStringLiteral("user/tid1_f.jpg"), "user's");
    writeFile(QStringLiteral("user/sub/tid1_f.jpg"), "user's too");
    link(path(QStringLiteral("user")), QStringLiteral("app/pictures/linked"));                 // a folder on the way
    link(path(QStringLiteral("user/tid1_f.jpg")), QStringLiteral("app/pictures/tid2_f.jpg"));  // the entry
    link(QStringLiteral("."), QStringLiteral("app/pictures/self"));
    QDir().mkpath(path(QStringLiteral("app/pictures/folder.jpg")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path(QStringLiteral("app/pictures/pipe.jpg"))).constData(), 0600), 0);
    const struct {
        const char *what;
        QString file;
    } cases[] = {
        {"a linked folder on the way", path(QStringLiteral("app/pictures/linked/tid1_f.jpg"))},
        {"two levels behind a link", path(QStringLiteral("app/pictures/linked/sub/tid1_f.jpg"))},
        {"a link to the folder itself", path(QStringLiteral("app/pictures/self/mine.jpg"))},
        {"a link as the entry", path(QStringLiteral("app/pictures/tid2_f.jpg"))},
        {"a folder as the entry", path(QStringLiteral("app/pictures/folder.jpg"))},
        {"a pipe as the entry", path(QStringLiteral("app/pictures/pipe.jpg"))},
        {"outside the folder", path(QStringLiteral("user/tid1_f.jpg"))},
        {"outside by ..", path(QStringLiteral("app/pictures/../../user/tid1_f.jpg"))},
        {"the folder itself", app()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QString error;
        EXPECT_FALSE(RemoveOwnFile(app(), c.file, &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_FALSE(MoveOwnFile(app(), c.file, path(QStringLiteral("app/pictures/moved.jpg")), false));
        EXPECT_FALSE(MoveOwnFile(app(), c.file, path(QStringLiteral("app/pictures/moved.jpg")), true));
        // Nor is a link or a folder replaced by a move over it.
        EXPECT_FALSE(MoveOwnFile(app(), path(QStringLiteral("app/pictures/mine.jpg")), c.file, true));
    }
    EXPECT_EQ(readFile(QStringLiteral("user/tid1_f.jpg")), QByteArray("user's"));
    EXPECT_EQ(readFile(QStringLiteral("user/sub/tid1_f.jpg")), QByteArray("user's too"));
    EXPECT_EQ(readFile(QStringLiteral("app/pictures/mine.jpg")), QByteArray("picture"));
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("app/pictures/tid2_f.jpg"))).isSymLink());
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("app/pictures/folder.jpg"))).isDir());
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("app/pictures/moved.jpg"))));
    EXPECT_GE(refusals().size(), 6) << refusals().join(QLatin1Char('\n')).toStdString();

    // A folder opened through a linked component is refused too, and none is made there.
    EXPECT_FALSE(OwnFolder::open(app(), path(QStringLiteral("app/pictures/linked/new")), true).isOpen());
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("user/new"))));
}

// The program's folder itself may be reached through a link, and a row may name a file by
// the folder's real path.
TEST_F(OwnFilesTest, OwnFilesAreRemovedAndMovedByEitherPathOfTheFolder)
{
    writeFile(QStringLiteral("real/pictures/a.jpg"), "a");
    writeFile(QStringLiteral("real/pictures/b.jpg"), "b");
    writeFile(QStringLiteral("real/pictures/c.jpg"), "c");
    link(path(QStringLiteral("real")), QStringLiteral("app"));
    EXPECT_TRUE(RemoveOwnFile(app(), path(QStringLiteral("app/pictures/a.jpg")), nullptr));
    EXPECT_TRUE(RemoveOwnFile(app(), path(QStringLiteral("real/pictures/b.jpg")), nullptr));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("real/pictures/a.jpg"))));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("real/pictures/b.jpg"))));
    // A missing file is an error, not a success.
    QString error;
    EXPECT_FALSE(RemoveOwnFile(app(), path(QStringLiteral("app/pictures/a.jpg")), &error));
    EXPECT_FALSE(error.isEmpty());

    // A move never replaces without being asked to; asked, it replaces a regular file.
    writeFile(QStringLiteral("real/pictures/d.jpg"), "d");
    EXPECT_FALSE(MoveOwnFile(app(), path(QStringLiteral("app/pictures/c.jpg")), path(QStringLiteral("app/pictures/d.jpg")), false));
    EXPECT_EQ(readFile(QStringLiteral("real/pictures/d.jpg")), QByteArray("d"));
    EXPECT_TRUE(MoveOwnFile(app(), path(QStringLiteral("app/pictures/c.jpg")), path(QStringLiteral("app/pictures/d.jpg")), true));
    EXPECT_EQ(readFile(QStringLiteral("real/pictures/d.jpg")), QByteArray("c"));
    EXPECT_TRUE(MoveOwnFile(app(), path(QStringLiteral("app/pictures/d.jpg")), path(QStringLiteral("app/e.jpg")), false));
    EXPECT_EQ(readFile(QStringLiteral("real/e.jpg")), QByteArray("c"));
}

// Names are bytes: one that is no valid UTF-8 is listed, removed and moved as it is, and a
// name that decodes alike is not touched in its place.
TEST_F(OwnFilesTest, NamesWithAnyBytesAreHandledAsTheyAre)
{
    QDir().mkpath(path(QStringLiteral("app/pictures")));
    const OwnFolder folder = OwnFolder::open(app(), path(QStringLiteral("app/pictures")), false);
    ASSERT_TRUE(folder.isOpen());
    const QByteArray odd("tid1_f.\xff\xfe");
    const QByteArray lookalike = QFile::encodeName(QFile::decodeName(odd));
    ASSERT_NE(odd, lookalike);
    for (const QByteArray &name : {odd, lookalike}) {
        const int fd = folder.create(name);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, name.constData(), size_t(name.size())), name.size());
        ::close(fd);
    }
    EXPECT_EQ(folder.create(odd), -1);  // never an existing name
    QList<QByteArray> names = folder.files();
    std::sort(names.begin(), names.end());
    QList<QByteArray> both{odd, lookalike};
    std::sort(both.begin(), both.end());
    EXPECT_EQ(names, both);
    EXPECT_TRUE(folder.move(odd, folder, QByteArray("moved\xff"), false));
    EXPECT_TRUE(folder.remove(QByteArray("moved\xff")));
    EXPECT_EQ(folder.files(), QList<QByteArray>{lookalike});
}

// A file the routine makes gets the mode new files get (not the 0600 of a temporary file).
TEST_F(OwnFilesTest, NewFilesTakeTheUmask)
{
    QDir().mkpath(app());
    const OwnFolder folder = OwnFolder::open(app(), path(QStringLiteral("app/made/deeper")), true);
    ASSERT_TRUE(folder.isOpen());
    for (const mode_t mask : {mode_t(022), mode_t(002), mode_t(077)}) {
        const mode_t was = ::umask(mask);
        const QByteArray name = "f" + QByteArray::number(mask);
        const int fd = folder.create(name);
        ::umask(was);
        ASSERT_GE(fd, 0);
        ::close(fd);
        struct stat st;
        ASSERT_EQ(::stat(QFile::encodeName(folder.filePath(name)).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask) << mask;
    }
}

// The attack: a report's name in the program's folder linked to a file of the user's, or the
// report folder itself linked to a folder of the user's. QSaveFile writes into what a link
// points at; the write is refused and the user's file keeps its text.
TEST_F(OwnFilesTest, ASavedFileIsNeverWrittenThroughALink)
{
    const QString reports = home() + QStringLiteral("/Reports");
    QDir().mkpath(reports);
    writeFile(QStringLiteral("user/notes.txt"), "user's");
    writeFile(QStringLiteral("user/Actors.xml"), "user's report");
    writeFile(QStringLiteral("user/hard.txt"), "user's hard");
    const auto at = [&](const char *name) { return QFile::encodeName(reports + QLatin1Char('/') + QLatin1String(name)); };
    ASSERT_EQ(::symlink(QFile::encodeName(path(QStringLiteral("user/notes.txt"))).constData(), at("report.xml")), 0);
    ASSERT_EQ(::symlink("/nowhere/at/all", at("dangling.xml")), 0);
    ASSERT_EQ(::mkfifo(at("pipe.xml"), 0600), 0);
    QDir().mkpath(reports + QStringLiteral("/folder.xml"));
    ASSERT_EQ(::symlink(QFile::encodeName(path(QStringLiteral("user"))).constData(), at("linked")), 0);
    const char *refused[] = {"report.xml", "dangling.xml", "pipe.xml", "folder.xml", "linked/Actors.xml"};
    for (const char *name : refused) {
        SCOPED_TRACE(name);
        QSaveFile f(reports + QLatin1Char('/') + QLatin1String(name));
        QString error;
        EXPECT_FALSE(OpenOwnSaveFile(f, &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_FALSE(f.isOpen());
    }
    EXPECT_EQ(readFile(QStringLiteral("user/notes.txt")), QByteArray("user's"));
    EXPECT_EQ(readFile(QStringLiteral("user/Actors.xml")), QByteArray("user's report"));
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/nowhere/at/all")));
    EXPECT_TRUE(QFileInfo(reports + QStringLiteral("/report.xml")).isSymLink());

    // A new name and a regular file are written; a second name of a user's file loses only
    // the name (the file is replaced, not written into).
    ASSERT_EQ(::link(QFile::encodeName(path(QStringLiteral("user/hard.txt"))).constData(), at("Titles.xml")), 0);
    for (const char *name : {"Years.xml", "Titles.xml"}) {
        SCOPED_TRACE(name);
        QSaveFile f(reports + QLatin1Char('/') + QLatin1String(name));
        ASSERT_TRUE(OpenOwnSaveFile(f));
        f.write("report");
        EXPECT_TRUE(f.commit());
        EXPECT_EQ(readFile(QStringLiteral("Reports/") + QLatin1String(name)), QByteArray("report"));
    }
    EXPECT_EQ(readFile(QStringLiteral("user/hard.txt")), QByteArray("user's hard"));
}

// The attack raced: a second process swaps the picture folder for a link to the user's folder
// and back, and the entry for a link to the user's file and back, as fast as it can, while
// removals and moves run. Whatever they hit, the user's files stay as they were.
TEST_F(OwnFilesTest, ALinkSwappedInMeanwhileCostsTheUserNothing)
{
    writeFile(QStringLiteral("user/tid1_f.jpg"), "user's");
    writeFile(QStringLiteral("user/tid2_f.jpg"), "user's too");
    QDir().mkpath(path(QStringLiteral("app/pictures")));
    link(path(QStringLiteral("user")), QStringLiteral("app/swap"));
    const QByteArray appPath = QFile::encodeName(app());
    const QByteArray userFile = QFile::encodeName(path(QStringLiteral("user/tid2_f.jpg")));
    const int appFd = ::open(appPath.constData(), O_RDONLY | O_DIRECTORY);
    const int realFd = ::open(QFile::encodeName(path(QStringLiteral("app/pictures"))).constData(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(appFd, 0);
    ASSERT_GE(realFd, 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Only system calls here: the real folder is reached by its descriptor, whatever its name.
        for (;;) {
            ::renameat2(appFd, "pictures", appFd, "swap", RENAME_EXCHANGE);
            const int fd = ::openat(realFd, "tid1_f.jpg", O_WRONLY | O_CREAT | O_NOFOLLOW, 0644);
            if (fd >= 0)
                ::close(fd);
            ::symlinkat(userFile.constData(), realFd, "link.tmp");
            ::renameat(realFd, "link.tmp", realFd, "tid2_f.jpg");
            const int own = ::openat(realFd, "own.tmp", O_WRONLY | O_CREAT | O_NOFOLLOW, 0644);
            if (own >= 0)
                ::close(own);
            ::renameat(realFd, "own.tmp", realFd, "tid2_f.jpg");
        }
    }
    const QString pictures = path(QStringLiteral("app/pictures/"));
    int done = 0;
    for (int i = 0; i < 3000; ++i) {
        done += RemoveOwnFile(app(), pictures + QStringLiteral("tid1_f.jpg"), nullptr);
        done += RemoveOwnFile(app(), pictures + QStringLiteral("tid2_f.jpg"), nullptr);
        done += MoveOwnFile(app(), pictures + QStringLiteral("tid1_f.jpg"), pictures + QStringLiteral("tid2_f.jpg"), true);
        done += MoveOwnFile(app(), pictures + QStringLiteral("tid2_f.jpg"), pictures + QStringLiteral("tid1_f.jpg"), true);
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(appFd);
    ::close(realFd);
    EXPECT_GT(done, 0);  // the race was run, not refused throughout
    EXPECT_EQ(readFile(QStringLiteral("user/tid1_f.jpg")), QByteArray("user's"));
    EXPECT_EQ(readFile(QStringLiteral("user/tid2_f.jpg")), QByteArray("user's too"));
}
