#include "core/Database.h"
#include "core/ForeignFile.h"
#include "tests/support/TestEnv.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QScopeGuard>
#include <QDir>
#include <QSqlError>
#include <QSqlQuery>

#include <sqlite3.h>

#include <atomic>
#include <cstdio>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

class DatabaseTest : public vntest::Env {};

// A catalogue is named by its path alone: characters a connection text would split on work.
TEST_F(DatabaseTest, AnyCharacterInThePathWorks)
{
    ASSERT_TRUE(QDir(path(QString())).mkpath(QStringLiteral("a;b/Data Source=x;y")));
    const QString file = path(QStringLiteral("a;b/Data Source=x;y/Vondrel;1.mdb"));
    {
        DbConnection c(file, DbOpenMode::Create);
        ASSERT_TRUE(c.isOpen()) << c.errorText().toStdString();
        EXPECT_EQ(c.filePath(), file);
        QSqlQuery q(c.db());
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE t (a INTEGER)")));
    }
    EXPECT_TRUE(QFileInfo::exists(file));
    DbConnection again(file);
    EXPECT_TRUE(again.isOpen()) << again.errorText().toStdString();
}

// A catalogue that cannot be written: the text says so, and read in the windows' frame
// ("Error: " + text + " has been logged.") or below a sentence of their own it reads whole.
TEST_F(DatabaseTest, ACatalogueThatCannotBeWrittenIsSaidInOneSentence)
{
    const QString file = path(QStringLiteral("Vondrel.mdb"));
    {
        DbConnection c(file, DbOpenMode::Create);
        ASSERT_TRUE(c.isOpen()) << c.errorText().toStdString();
        ASSERT_TRUE(QSqlQuery(c.db()).exec(QStringLiteral("CREATE TABLE t (a INTEGER)")));
    }
    // The engine's own refusal, from a connection that may only read.
    DbConnection reader(file, DbOpenMode::ReadOnly);
    ASSERT_TRUE(reader.isOpen()) << reader.errorText().toStdString();
    QSqlQuery q(reader.db());
    ASSERT_FALSE(q.exec(QStringLiteral("INSERT INTO t VALUES (1)")));
    const QSqlError refused = q.lastError();
    const QSqlError cannotOpen(QStringLiteral("Error opening database"), QStringLiteral("unable to open database file"),
                               QSqlError::ConnectionError, QStringLiteral("14"));
    for (const QSqlError &e : {refused, cannotOpen}) {
        DbConnection::Failure why = DbConnection::Failure::None;
        const QString text = DbConnection::failureText(file, e, &why);
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(why, DbConnection::Failure::CannotWrite);
        EXPECT_TRUE(text.contains(QStringLiteral("cannot be written")));
        EXPECT_FALSE(text.contains(QStringLiteral("cannot be opened")));
        EXPECT_TRUE(text.contains(file));
        EXPECT_TRUE(text.contains(e.databaseText()));
        // One sentence in the frame: nothing ends before "has been logged.".
        const QString framed = QStringLiteral("Error: ") + text + QStringLiteral(" has been logged.");
        QString words = framed;
        words.replace(file, QStringLiteral("FILE"));
        EXPECT_EQ(words.count(QLatin1Char('.')), 1) << framed.toStdString();
        EXPECT_TRUE(words.endsWith(QStringLiteral(") has been logged."))) << framed.toStdString();
    }
}

// A connection waits five seconds for another's lock; a test may shorten that for the
// connections it opens next, and the program's wait comes back.
TEST_F(DatabaseTest, TheBusyWaitIsFiveSecondsUnlessATestShortensIt)
{
    const QString file = path(QStringLiteral("Vondrel.mdb"));
    const auto waitOfANewConnection = [&] {
        DbConnection c(file, DbOpenMode::Create);
        QSqlQuery q(c.db());
        return q.exec(QStringLiteral("PRAGMA busy_timeout")) && q.next() ? q.value(0).toInt() : -1;
    };
    EXPECT_EQ(waitOfANewConnection(), 5000);
    shortBusyWait(40);
    EXPECT_EQ(waitOfANewConnection(), 40);
    SetCatalogBusyTimeoutForTests(0);
    EXPECT_EQ(waitOfANewConnection(), 5000);
}

TEST_F(DatabaseTest, OpeningNeverCreatesTheFileUnlessAsked)
{
    const QString file = path(QStringLiteral("Vondrel.mdb"));
    {
        DbConnection c(file);
        EXPECT_FALSE(c.isOpen());
        EXPECT_TRUE(c.errorText().contains(QStringLiteral("does not exist")));
    }
    EXPECT_FALSE(QFileInfo::exists(file));
    {
        DbConnection c(file, DbOpenMode::Create, QStringLiteral("builder"));
        ASSERT_TRUE(c.isOpen()) << c.errorText().toStdString();
        QSqlQuery q(c.db());
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE t (a INTEGER)")));
        EXPECT_EQ(DbConnection::openCount(file), 1);
        EXPECT_EQ(DbConnection::openOwners(file), QStringList{QStringLiteral("builder")});
    }
    EXPECT_EQ(DbConnection::openCount(file), 0);
    DbConnection ro(file, DbOpenMode::ReadOnly);
    ASSERT_TRUE(ro.isOpen());
    QSqlQuery q(ro.db());
    EXPECT_FALSE(q.exec(QStringLiteral("INSERT INTO t VALUES (1)")));
}

TEST_F(DatabaseTest, ForeignKeysAreEnforced)
{
    DbConnection c(path(QStringLiteral("fk.mdb")), DbOpenMode::Create);
    ASSERT_TRUE(c.isOpen());
    QSqlQuery q(c.db());
    ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE p (k TEXT PRIMARY KEY)")));
    ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE c (k TEXT REFERENCES p(k))")));
    EXPECT_FALSE(q.exec(QStringLiteral("INSERT INTO c VALUES ('missing')")));
}

TEST_F(DatabaseTest, AFileThatIsNoSqliteDatabaseIsRefusedClearly)
{
    writeFile(QStringLiteral("old.mdb"), QByteArray("\x00\x01\x00\x00Standard Jet DB", 19) + QByteArray(4096, 'x'));
    DbConnection c(path(QStringLiteral("old.mdb")));
    EXPECT_FALSE(c.isOpen());
    EXPECT_TRUE(c.errorText().contains(QStringLiteral("not a Vondrel catalogue"))) << c.errorText().toStdString();
    EXPECT_EQ(DbConnection::openCount(), 0);
}

// Write-ahead logging: a reader in the middle of a long read never blocks a store, and a
// store under way never blocks a reader, who sees the catalogue as it was.
TEST_F(DatabaseTest, ReadersNeverBlockAStoreNorAStoreReaders)
{
    const QString file = path(QStringLiteral("Vondrel.mdb"));
    {
        DbConnection c(file, DbOpenMode::Create);
        ASSERT_TRUE(c.isOpen());
        QSqlQuery q(c.db());
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE t (a INTEGER)")));
        ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO t VALUES (1), (2), (3)")));
    }
    DbConnection reader(file, DbOpenMode::ReadOnly, QStringLiteral("reader"));
    DbConnection writer(file, DbOpenMode::ReadWrite, QStringLiteral("writer"));
    ASSERT_TRUE(reader.isOpen() && writer.isOpen());
    // No waiting: a lock would fail at once instead of hiding behind the busy timeout.
    for (DbConnection *c : {&reader, &writer})
        ASSERT_TRUE(QSqlQuery(c->db()).exec(QStringLiteral("PRAGMA busy_timeout = 0")));
    QSqlQuery mode(writer.db());
    ASSERT_TRUE(mode.exec(QStringLiteral("PRAGMA journal_mode")) && mode.next());
    EXPECT_EQ(mode.value(0).toString(), QStringLiteral("wal"));
    mode.finish();

    QSqlQuery read(reader.db());
    read.setForwardOnly(true);
    ASSERT_TRUE(read.exec(QStringLiteral("SELECT a FROM t ORDER BY a")));
    ASSERT_TRUE(read.next());
    QSqlQuery store(writer.db());
    EXPECT_TRUE(store.exec(QStringLiteral("INSERT INTO t VALUES (4)"))) << store.lastError().text().toStdString();
    int seen = 1;
    while (read.next())
        ++seen;
    EXPECT_EQ(seen, 3);  // the read keeps the state it started on
    read.finish();

    ASSERT_TRUE(store.exec(QStringLiteral("BEGIN IMMEDIATE")));
    ASSERT_TRUE(store.exec(QStringLiteral("INSERT INTO t VALUES (5)")));
    ASSERT_TRUE(read.exec(QStringLiteral("SELECT count(*) FROM t"))) << read.lastError().text().toStdString();
    ASSERT_TRUE(read.next());
    EXPECT_EQ(read.value(0).toInt(), 4);
    read.finish();
    EXPECT_TRUE(store.exec(QStringLiteral("COMMIT"))) << store.lastError().text().toStdString();
    ASSERT_TRUE(read.exec(QStringLiteral("SELECT count(*) FROM t")) && read.next());
    EXPECT_EQ(read.value(0).toInt(), 5);
}

namespace {

// Runs statements on a file through a connection of "another program" (no helper of ours).
void otherProgram(const QString &file, const QStringList &statements, const std::function<void()> &whileOpen = {})
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("another-program"));
        db.setDatabaseName(file);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        for (const QString &s : statements)
            ASSERT_TRUE(q.exec(s)) << s.toStdString() << ": " << q.lastError().text().toStdString();
        if (whileOpen)
            whileOpen();
        q = QSqlQuery();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("another-program"));
}

QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::System, QDir::Name);
}

} // namespace

// The attack: a named pipe called *.mdb hung the program at open; only regular files are
// opened, judged on the file opened without blocking.
TEST_F(DatabaseTest, AnotherProgramsFileThatIsNoRegularFileIsRefusedAtOnce)
{
    const QString fifo = path(QStringLiteral("pipe.mdb"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const DbOpenMode mode : {DbOpenMode::ReadOnly, DbOpenMode::Foreign}) {
        DbConnection c(fifo, mode, QStringLiteral("OpenOtherDB"));
        EXPECT_FALSE(c.isOpen());
        EXPECT_TRUE(c.errorText().contains(QStringLiteral("is not a regular file"))) << c.errorText().toStdString();
    }
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("folder.mdb"))));
    DbConnection folder(path(QStringLiteral("folder.mdb")), DbOpenMode::ReadOnly);
    EXPECT_FALSE(folder.isOpen());
    EXPECT_EQ(DbConnection::openCount(), 0);
}

// The attack: a table that is an endless (recursive) view hung the reader, or ate memory
// without limit when sorted. Each statement on another program's file has a time and a
// memory limit, and says so when it stops.
TEST_F(DatabaseTest, ReadingAnotherProgramsFileStopsAtItsLimits)
{
    const QString file = path(QStringLiteral("lvndb.mdb"));
    otherProgram(file, {QStringLiteral("CREATE TABLE Vondrel (ID INTEGER, Title TEXT)"),
                        QStringLiteral("INSERT INTO Vondrel VALUES (1, 'Alien')"),
                        QStringLiteral("CREATE VIEW ActorCharacterList AS WITH RECURSIVE n(v) AS (SELECT 1 UNION ALL "
                                       "SELECT v + 1 FROM n) SELECT v AS ID, 'Actor ' || v AS ActorName FROM n")});
    struct Case {
        const char *name;
        int milliseconds;
        qint64 memory;
        qint64 rows;
        const char *sql;
    } cases[] = {
        {"nothing found, for ever", 300, 0, 0, "SELECT ActorName FROM ActorCharacterList WHERE ID = 0"},
        {"every row kept by the reader: memory", 60000, 32LL * 1024 * 1024, 0, "SELECT ActorName FROM ActorCharacterList"},
        {"rows without end", 60000, 0, 5000, "SELECT ID FROM ActorCharacterList"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetForeignReadLimits(c.milliseconds, c.memory, c.rows);
        DbConnection db(file, DbOpenMode::ReadOnly, QStringLiteral("SearchLocal"));
        ASSERT_TRUE(db.isOpen()) << db.errorText().toStdString();
        QSqlQuery q(db.db());
        q.setForwardOnly(true);
        // What a reader of a reference database does: keeps every row it gets.
        QStringList kept;
        if (q.exec(QString::fromLatin1(c.sql)))
            while (q.next())
                kept << q.value(0).toString() + QString(1000, QLatin1Char('x'));
        EXPECT_EQ(q.lastError().nativeErrorCode(), QStringLiteral("9")) << q.lastError().text().toStdString();
        if (c.rows) {
            EXPECT_LE(kept.size(), c.rows + 1);
        }
        // The next statement on the same connection has limits of its own.
        QSqlQuery plain(db.db());
        ASSERT_TRUE(plain.exec(QStringLiteral("WITH RECURSIVE n(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM n WHERE v < 4000) "
                                              "SELECT Title FROM Vondrel, n WHERE v = 4000")) &&
                    plain.next())
            << plain.lastError().text().toStdString();
        EXPECT_EQ(plain.value(0).toString(), QStringLiteral("Alien"));
    }
    SetForeignReadLimits(0, 0, 0);
}

// The attack: reading another program's database in write-ahead logging left "-wal" and
// "-shm" beside it and rewrote an existing "-shm". Nothing beside it is created or changed,
// and what only its log holds is read all the same.
TEST_F(DatabaseTest, AnotherProgramsLoggedDatabaseIsReadWithoutTouchingAnythingBesideIt)
{
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("theirs"))));
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("made"))));
    const QString made = path(QStringLiteral("made/lvndb.mdb"));
    const QString file = path(QStringLiteral("theirs/lvndb.mdb"));
    // The other program is still running: its last movie is only in the log.
    otherProgram(made,
                 {QStringLiteral("PRAGMA journal_mode=WAL"), QStringLiteral("PRAGMA wal_autocheckpoint=0"),
                  QStringLiteral("CREATE TABLE MovieList (Title TEXT)"), QStringLiteral("INSERT INTO MovieList VALUES ('In the file')")},
                 [&] {
                     for (const char *side : {"", "-wal", "-shm"})
                         ASSERT_TRUE(QFile::copy(made + QLatin1String(side), file + QLatin1String(side)));
                 });
    for (const bool withLog : {true, false}) {
        SCOPED_TRACE(withLog ? "with its log" : "without a log");
        if (!withLog) {
            // The other program has ended: its file, still in that mode, holds everything.
            for (const char *side : {"", "-wal", "-shm"})
                QFile::remove(file + QLatin1String(side));
            ASSERT_TRUE(QFile::copy(made, file));
        }
        const QStringList before = filesIn(path(QStringLiteral("theirs")));
        QHash<QString, QByteArray> contents;
        for (const QString &f : before) {
            QFile in(path(QStringLiteral("theirs/") + f));
            ASSERT_TRUE(in.open(QIODevice::ReadOnly));
            contents.insert(f, in.readAll());
        }
        {
            DbConnection db(file, DbOpenMode::ReadOnly, QStringLiteral("OpenOtherDB"));
            ASSERT_TRUE(db.isOpen()) << db.errorText().toStdString();
            QSqlQuery q(db.db());
            ASSERT_TRUE(q.exec(QStringLiteral("SELECT count(*) FROM MovieList"))) << q.lastError().text().toStdString();
            ASSERT_TRUE(q.next());
            EXPECT_EQ(q.value(0).toInt(), 1);
            EXPECT_FALSE(QSqlQuery(db.db()).exec(QStringLiteral("INSERT INTO MovieList VALUES ('x')")));
            EXPECT_EQ(filesIn(path(QStringLiteral("theirs"))), before);
        }
        EXPECT_EQ(filesIn(path(QStringLiteral("theirs"))), before);
        for (const QString &f : before) {
            QFile in(path(QStringLiteral("theirs/") + f));
            ASSERT_TRUE(in.open(QIODevice::ReadOnly));
            EXPECT_EQ(in.readAll(), contents.value(f)) << f.toStdString();
        }
    }
}

namespace {

// Points the temporary folder at `folder` while it lives.
class TempFolder {
public:
    explicit TempFolder(const QString &folder) : m_old(qgetenv("TMPDIR"))
    {
        QDir().mkpath(folder);
        qputenv("TMPDIR", QFile::encodeName(folder));
    }
    ~TempFolder() { m_old.isEmpty() ? qunsetenv("TMPDIR") : qputenv("TMPDIR", m_old); }

private:
    QByteArray m_old;
};

QStringList foldersIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
}

// A database of another program in write-ahead logging with `rows` rows in the log, the
// program still running; `whileOpen` runs while it is.
void loggedDatabase(const QString &file, int rows, const std::function<void(QSqlDatabase &)> &whileOpen)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("another-writer"));
    db.setDatabaseName(file);
    ASSERT_TRUE(db.open());
    {
        QSqlQuery q(db);
        for (const QString &sql : {QStringLiteral("PRAGMA journal_mode=WAL"), QStringLiteral("PRAGMA wal_autocheckpoint=0"),
                                   QStringLiteral("CREATE TABLE MovieList (Title TEXT)")})
            ASSERT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
        for (int i = 0; i < rows; ++i)
            ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO MovieList VALUES ('Movie %1')").arg(i)));
        whileOpen(db);
    }
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("another-writer"));
}

int countMovies(DbConnection &c)
{
    QSqlQuery q(c.db());
    return q.exec(QStringLiteral("SELECT count(*) FROM MovieList")) && q.next() ? q.value(0).toInt() : -1;
}

} // namespace

// The attack: a named pipe renamed into the file's place after the regular-file check hung
// the program for good. The engine reads the very file that was checked.
TEST_F(DatabaseTest, AFileSwappedForAPipeAfterItsCheckIsNeverRead)
{
    const QString file = path(QStringLiteral("lvndb.mdb"));
    otherProgram(file, {QStringLiteral("CREATE TABLE MovieList (Title TEXT)"),
                        QStringLiteral("INSERT INTO MovieList VALUES ('In the file')")});
    const QByteArray fifo = QFile::encodeName(path(QStringLiteral("pipe")));
    std::thread writer;
    // However the case ends, a writer still waiting is let go (it opens the pipe only to meet
    // a reader) and ended.
    const auto endWriter = qScopeGuard([&] {
        SetForeignCheckedHookForTests({});
        const int reader = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer.joinable())
            writer.join();
        if (reader >= 0)
            ::close(reader);
    });
    SetForeignCheckedHookForTests([&](const QString &checked) {
        ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
        ASSERT_EQ(::rename(fifo.constData(), QFile::encodeName(checked).constData()), 0);
        // Whoever opens the pipe to read meets this writer, which gives it nothing.
        writer = std::thread([name = QFile::encodeName(checked)] {
            const int fd = ::open(name.constData(), O_WRONLY | O_CLOEXEC);
            if (fd >= 0)
                ::close(fd);
        });
    });
    {
        DbConnection c(file, DbOpenMode::ReadOnly, QStringLiteral("OpenOtherDB"));
        SetForeignCheckedHookForTests({});
        ASSERT_TRUE(c.isOpen()) << c.errorText().toStdString();
        QSqlQuery q(c.db());
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT Title FROM MovieList")) && q.next()) << q.lastError().text().toStdString();
        EXPECT_EQ(q.value(0).toString(), QStringLiteral("In the file"));
    }
    EXPECT_TRUE(writer.joinable());
}

// The attack: a file's write-ahead log was copied in full for every connection, on the
// window's thread (three copies to open one file, one more per click), and a catalogue that
// another program was writing showed other counts at each read. One opening holds one copy,
// and every read of it sees the same state.
TEST_F(DatabaseTest, ALoggedFileIsCopiedOncePerOpeningAndReadAsOneState)
{
    const QString file = path(QStringLiteral("theirs/Other.mdb"));
    QDir().mkpath(path(QStringLiteral("theirs")));
    const TempFolder temp(path(QStringLiteral("temp")));
    loggedDatabase(file, 3, [&](QSqlDatabase &theirs) {
        QString error;
        std::shared_ptr<ForeignSnapshot> opening = ForeignSnapshot::take(file, &error);
        ASSERT_TRUE(opening) << error.toStdString();
        HoldForeignSnapshot(opening);
        opening.reset();
        for (int click = 0; click < 3; ++click) {
            DbConnection c(file, DbOpenMode::ReadOnly, QStringLiteral("frmViewListing"));
            ASSERT_TRUE(c.isOpen()) << c.errorText().toStdString();
            EXPECT_EQ(countMovies(c), 3);
            EXPECT_EQ(foldersIn(path(QStringLiteral("temp"))).size(), 1);
            // The other program goes on writing.
            ASSERT_TRUE(QSqlQuery(theirs).exec(QStringLiteral("INSERT INTO MovieList VALUES ('Later')")));
        }
        ReleaseForeignSnapshot();
        EXPECT_TRUE(foldersIn(path(QStringLiteral("temp"))).isEmpty());
        // A new opening sees the file as it is now.
        DbConnection again(file, DbOpenMode::ReadOnly, QStringLiteral("frmViewListing"));
        EXPECT_EQ(countMovies(again), 6);
    });
    EXPECT_TRUE(foldersIn(path(QStringLiteral("temp"))).isEmpty());
}

// A file read in place that another program changes after the opening is said to be
// changing, not read as damaged pages.
TEST_F(DatabaseTest, AFileChangedSinceItsOpeningIsSaidToBeChanging)
{
    const QString file = path(QStringLiteral("Other.mdb"));
    otherProgram(file, {QStringLiteral("CREATE TABLE MovieList (Title TEXT)"), QStringLiteral("INSERT INTO MovieList VALUES ('One')")});
    QString error;
    HoldForeignSnapshot(ForeignSnapshot::take(file, &error));
    {
        DbConnection c(file, DbOpenMode::ReadOnly, QStringLiteral("frmViewListing"));
        EXPECT_EQ(countMovies(c), 1);
    }
    otherProgram(file, {QStringLiteral("INSERT INTO MovieList VALUES ('Two')")});
    DbConnection c(file, DbOpenMode::ReadOnly, QStringLiteral("frmViewListing"));
    EXPECT_FALSE(c.isOpen());
    EXPECT_EQ(c.failure(), DbConnection::Failure::Changing);
    EXPECT_TRUE(c.errorText().contains(QStringLiteral("was changed by another program"))) << c.errorText().toStdString();
    ReleaseForeignSnapshot();
    DbConnection after(file, DbOpenMode::ReadOnly, QStringLiteral("frmViewListing"));
    EXPECT_EQ(countMovies(after), 2);
}

// The attacks: a 3 GB (sparse) log was copied whole, and on a full temporary disk the
// copy failed as "Unknown error". The copy is bounded, and a full disk is said as one.
TEST_F(DatabaseTest, TheCopyOfALoggedFileIsBoundedAndAFullDiskIsSaid)
{
    const QString file = path(QStringLiteral("theirs/lvndb.mdb"));
    QDir().mkpath(path(QStringLiteral("theirs")));
    const TempFolder temp(path(QStringLiteral("temp")));
    loggedDatabase(file, 200, [&](QSqlDatabase &) {
        for (const char *side : {"", "-wal"})
            ASSERT_TRUE(QFile::copy(file + QLatin1String(side), path(QStringLiteral("made.mdb")) + QLatin1String(side)));
    });
    const QString made = path(QStringLiteral("made.mdb"));
    ASSERT_GT(QFileInfo(made + QStringLiteral("-wal")).size(), 8 * 1024);
    {
        // A log of 3 GB, nearly all a hole.
        QFile wal(file + QStringLiteral("-wal"));
        ASSERT_TRUE(wal.open(QIODevice::WriteOnly));
        ASSERT_TRUE(wal.resize(3LL * 1024 * 1024 * 1024));
        wal.close();
        DbConnection c(file, DbOpenMode::ReadOnly, QStringLiteral("OpenOtherDB"));
        EXPECT_FALSE(c.isOpen());
        EXPECT_TRUE(c.errorText().contains(QStringLiteral("more than the 1024 MB that are copied for reading")))
            << c.errorText().toStdString();
        EXPECT_TRUE(foldersIn(path(QStringLiteral("temp"))).isEmpty());
    }
    for (const char *side : {"", "-wal"}) {
        QFile::remove(file + QLatin1String(side));
        ASSERT_TRUE(QFile::copy(made + QLatin1String(side), file + QLatin1String(side)));
    }
    {
        // No file in the temporary folder may grow past 4 KB: the disk is as good as full.
        struct rlimit old {};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
        struct rlimit small = old;
        small.rlim_cur = 4096;
        const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        DbConnection c(file, DbOpenMode::ReadOnly, QStringLiteral("OpenOtherDB"));
        ::setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldSignal);
        EXPECT_FALSE(c.isOpen());
        EXPECT_EQ(c.failure(), DbConnection::Failure::DiskFull);
        EXPECT_TRUE(c.errorText().contains(QStringLiteral("the disk of the temporary folder")) &&
                    c.errorText().contains(QStringLiteral("is full")))
            << c.errorText().toStdString();
        EXPECT_FALSE(c.errorText().contains(QStringLiteral("Unknown error")));
        EXPECT_TRUE(foldersIn(path(QStringLiteral("temp"))).isEmpty());
    }
    DbConnection c(file, DbOpenMode::ReadOnly, QStringLiteral("OpenOtherDB"));
    EXPECT_EQ(countMovies(c), 200);
}

// The attack: a reference database cut off in a copy was called "not a Vondrel catalogue".
TEST_F(DatabaseTest, ACutOffDatabaseIsCalledDamaged)
{
    const QString whole = path(QStringLiteral("whole.mdb"));
    QStringList schema;
    for (int i = 0; i < 120; ++i)
        schema << QStringLiteral("CREATE TABLE MovieList%1 (ID INTEGER, Title TEXT, Description_of_a_long_column_name_%1 TEXT)").arg(i);
    otherProgram(whole, schema);
    QFile in(whole);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray bytes = in.readAll();
    ASSERT_GT(bytes.size(), 3 * 4096);
    writeFile(QStringLiteral("lvndb.mdb"), bytes.left(4096));
    DbConnection c(path(QStringLiteral("lvndb.mdb")), DbOpenMode::ReadOnly, QStringLiteral("SearchLocal"));
    EXPECT_FALSE(c.isOpen());
    EXPECT_EQ(c.failure(), DbConnection::Failure::Damaged);
    EXPECT_TRUE(c.errorText().contains(QStringLiteral("is damaged"))) << c.errorText().toStdString();
}

namespace {

constexpr char kCrashFile[] = "VN_TEST_CRASHING_WRITER_FILE";

QStringList titlesIn(DbConnection &c)
{
    QStringList out;
    QSqlQuery q(c.db());
    if (q.exec(QStringLiteral("SELECT Title FROM Vondrel ORDER BY ID")))
        while (q.next())
            out << q.value(0).toString();
    return out;
}

}  // namespace

// Run by the case below in a process of its own: another program that changes every title,
// drops a table and dies before COMMIT. A small cache makes it write changed pages into the
// file itself, the originals being in its journal.
TEST(SubprocessOnlyCrashingWriter, ChangesEverythingAndDiesBeforeCommit)
{
    const QString file = qEnvironmentVariable(kCrashFile);
    if (file.isEmpty())
        GTEST_SKIP() << "only run by ACrashedWritersUnfinishedChangesAreNeverShown";
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("crashing"));
    db.setDatabaseName(file);
    ASSERT_TRUE(db.open());
    QSqlQuery q(db);
    for (const char *sql : {"PRAGMA cache_size=2", "BEGIN", "UPDATE Vondrel SET Title = 'UNCOMMITTED ' || Title",
                            "DROP TABLE Loans"})
        ASSERT_TRUE(q.exec(QString::fromLatin1(sql))) << sql << ": " << q.lastError().text().toStdString();
    ::_exit(0);
}

namespace {

// Runs `test` (a case of this program) in a process of its own with `environment` added;
// its output, or a failure when it has not ended within the minute.
QByteArray runApart(const char *test, const QHash<QString, QString> &environment)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (auto it = environment.begin(); it != environment.end(); ++it)
        env.insert(it.key(), it.value());
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + QLatin1String(test)});
    const bool ended = child.waitForFinished(60000);
    if (!ended) {
        child.kill();
        child.waitForFinished();
    }
    EXPECT_TRUE(ended) << test << " did not end";
    EXPECT_EQ(child.exitCode(), 0) << child.readAll().toStdString();
    return child.readAll();
}

// Leaves `file` as another program that died mid-transaction leaves it.
void crashWhileWriting(const QString &file)
{
    runApart("SubprocessOnlyCrashingWriter.ChangesEverythingAndDiesBeforeCommit", {{QLatin1String(kCrashFile), file}});
}

}  // namespace

// The attack: a catalogue whose writer died mid-transaction was read as it stands, so Open
// Other DB listed its uncommitted titles and called a table it had dropped "malformed". The
// unfinished transaction is rolled back in a private copy; the other program's files are
// never written. A journal left zeroed by a finished transaction is no reason for a copy.
TEST_F(DatabaseTest, ACrashedWritersUnfinishedChangesAreNeverShown)
{
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("theirs"))));
    const QString file = path(QStringLiteral("theirs/Other.mdb"));
    QStringList statements{QStringLiteral("CREATE TABLE Vondrel (ID INTEGER PRIMARY KEY, Title TEXT)"),
                           QStringLiteral("CREATE TABLE Loans (ID INTEGER, Who TEXT)"),
                           QStringLiteral("INSERT INTO Loans VALUES (1, 'Ann')")};
    QStringList committed;
    for (int i = 0; i < 300; ++i) {
        committed << QStringLiteral("Movie %1 ").arg(i) + QString(200, QLatin1Char('m'));
        statements << QStringLiteral("INSERT INTO Vondrel VALUES (%1, '%2')").arg(i).arg(committed.last());
    }
    otherProgram(file, statements);
    ASSERT_NO_FATAL_FAILURE(crashWhileWriting(file));
    // The fixture holds: the file itself holds the unfinished changes, its journal the originals.
    ASSERT_TRUE(readFile(QStringLiteral("theirs/Other.mdb")).contains("UNCOMMITTED"));
    ASSERT_TRUE(readFile(QStringLiteral("theirs/Other.mdb-journal")).startsWith("\xd9\xd5\x05\xf9\x20\xa1\x63\xd7"));

    const TempFolder temp(path(QStringLiteral("temp")));
    const QStringList before = filesIn(path(QStringLiteral("theirs")));
    const QByteArray fileBefore = readFile(QStringLiteral("theirs/Other.mdb"));
    const QByteArray journalBefore = readFile(QStringLiteral("theirs/Other.mdb-journal"));
    {
        DbConnection c(file, DbOpenMode::ReadOnly, QStringLiteral("OpenOtherDB"));
        ASSERT_TRUE(c.isOpen()) << c.errorText().toStdString();
        const QStringList titles = titlesIn(c);
        EXPECT_EQ(titles.filter(QStringLiteral("UNCOMMITTED")).size(), 0);
        EXPECT_TRUE(titles == committed) << titles.size() << " titles";
        QSqlQuery loans(c.db());
        ASSERT_TRUE(loans.exec(QStringLiteral("SELECT Who FROM Loans")) && loans.next()) << loans.lastError().text().toStdString();
        EXPECT_EQ(loans.value(0).toString(), QStringLiteral("Ann"));
        EXPECT_EQ(foldersIn(path(QStringLiteral("temp"))).size(), 1);
    }
    EXPECT_TRUE(foldersIn(path(QStringLiteral("temp"))).isEmpty());
    EXPECT_EQ(filesIn(path(QStringLiteral("theirs"))), before);
    EXPECT_EQ(readFile(QStringLiteral("theirs/Other.mdb")), fileBefore);
    EXPECT_EQ(readFile(QStringLiteral("theirs/Other.mdb-journal")), journalBefore);

    // What a finished transaction in journal mode PERSIST leaves: a journal with a zeroed head.
    const QString persisted = path(QStringLiteral("theirs/Persisted.mdb"));
    otherProgram(persisted, {QStringLiteral("PRAGMA journal_mode=PERSIST"), QStringLiteral("CREATE TABLE Vondrel (ID INTEGER, Title TEXT)"),
                             QStringLiteral("INSERT INTO Vondrel VALUES (1, 'Alien')")});
    ASSERT_TRUE(QFileInfo(persisted + QStringLiteral("-journal")).size() > 0);
    DbConnection c(persisted, DbOpenMode::ReadOnly, QStringLiteral("OpenOtherDB"));
    ASSERT_TRUE(c.isOpen()) << c.errorText().toStdString();
    EXPECT_EQ(titlesIn(c), QStringList{QStringLiteral("Alien")});
    EXPECT_TRUE(foldersIn(path(QStringLiteral("temp"))).isEmpty());
}

// The attack: a table whose Title is a generated column of 300 million characters ran for
// minutes and took hundreds of megabytes, as the limits were only checked between the
// engine's steps. No value bigger than a foreign file may hold is made: the engine gives up
// on it (a text made by printf comes out empty, anything else fails and says so), and the
// time limit holds over rows that each cost one long step.
TEST_F(DatabaseTest, AnOversizedValueInAnotherProgramsFileIsNeverMade)
{
    const QString file = path(QStringLiteral("lvndb.mdb"));
    // The schema is changed after the rows are in, so that making the file costs nothing.
    otherProgram(file, {QStringLiteral("CREATE TABLE Vondrel (ID INTEGER, Title TEXT GENERATED ALWAYS AS "
                                       "(printf('%.*c', 11111, 'x')) VIRTUAL)"),
                        QStringLiteral("CREATE TABLE Covers (ID INTEGER, Picture BLOB GENERATED ALWAYS AS (zeroblob(22222)) VIRTUAL)"),
                        QStringLiteral("INSERT INTO Vondrel (ID) VALUES (1), (2), (3), (4)"),
                        QStringLiteral("INSERT INTO Covers (ID) VALUES (1)"), QStringLiteral("PRAGMA writable_schema=ON"),
                        QStringLiteral("UPDATE sqlite_master SET sql = replace(replace(sql, '11111', '300000000'), '22222', "
                                       "'300000000')")});
    const auto restore = qScopeGuard([] { SetForeignReadLimits(0, 0, 0); });
    DbConnection c(file, DbOpenMode::ReadOnly, QStringLiteral("OpenOtherDB"));
    ASSERT_TRUE(c.isOpen()) << c.errorText().toStdString();
    {
        QSqlQuery q(c.db());
        q.setForwardOnly(true);
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT Title FROM Vondrel LIMIT 1")) && q.next()) << q.lastError().text().toStdString();
        EXPECT_LE(q.value(0).toString().size(), kForeignValueLimit);
    }
    SetForeignReadLimits(1000, 0, 0);
    {
        QSqlQuery q(c.db());
        q.setForwardOnly(true);
        int rows = 0;
        if (q.exec(QStringLiteral("SELECT Title FROM Vondrel"))) {
            while (q.next())
                EXPECT_LE(q.value(0).toString().size(), kForeignValueLimit) << "row " << ++rows;
        }
        EXPECT_EQ(ForeignLimitText(q.lastError()), QString::fromLatin1(kForeignLimitText)) << q.lastError().text().toStdString();
        EXPECT_LT(rows, 4);
    }
    QSqlQuery q(c.db());
    EXPECT_FALSE(q.exec(QStringLiteral("SELECT Picture FROM Covers")) && q.next());
    DbConnection::Failure why = DbConnection::Failure::None;
    EXPECT_EQ(DbConnection::failureText(file, q.lastError(), &why), QString::fromLatin1(kForeignValueText))
        << q.lastError().text().toStdString();
    EXPECT_EQ(why, DbConnection::Failure::Stopped);
    // A long note of a catalogue is read whole.
    QSqlQuery note(c.db());
    ASSERT_TRUE(note.exec(QStringLiteral("SELECT length(printf('%.*c', 1000000, 'x'))")) && note.next())
        << note.lastError().text().toStdString();
    EXPECT_EQ(note.value(0).toInt(), 1000000);
}

// The attack: the bound on the private copy was checked once, at the opening, so a log that
// grew while it was copied was copied whole (gigabytes, with no message and no way to stop
// it). The copy stops at the bound whatever the log does meanwhile, and says so; the
// caller's Cancel stops it too; neither leaves a partial copy behind.
TEST_F(DatabaseTest, TheCopyStopsAtItsBoundWhileTheLogGrowsAndOnCancel)
{
    const QString file = path(QStringLiteral("theirs/lvndb.mdb"));
    QDir().mkpath(path(QStringLiteral("theirs")));
    const TempFolder temp(path(QStringLiteral("temp")));
    loggedDatabase(file, 50, [&](QSqlDatabase &) {
        for (const char *side : {"", "-wal"})
            ASSERT_TRUE(QFile::copy(file + QLatin1String(side), path(QStringLiteral("made.mdb")) + QLatin1String(side)));
    });
    const QString made = path(QStringLiteral("made.mdb"));
    const auto putBack = [&] {
        for (const char *side : {"", "-wal"}) {
            QFile::remove(file + QLatin1String(side));
            ASSERT_TRUE(QFile::copy(made + QLatin1String(side), file + QLatin1String(side)));
        }
    };
    putBack();
    const qint64 atTheStart = QFileInfo(file).size() + QFileInfo(file + QStringLiteral("-wal")).size();
    SetForeignCopyLimit(atTheStart + 2 * 1024 * 1024);
    const auto restore = qScopeGuard([] { SetForeignCopyLimit(0); });
    {
        // Another program goes on writing its log while it is copied: 64 MB more.
        std::atomic<bool> stop{false};
        std::thread writer;
        const auto endWriter = qScopeGuard([&] {
            stop = true;
            if (writer.joinable())
                writer.join();
        });
        QList<qint64> told;
        const ForeignCopyWatch watch([&](qint64 copied, qint64 total) {
            told << copied << total;
            if (!writer.joinable())
                writer = std::thread([&, wal = QFile::encodeName(file + QStringLiteral("-wal"))] {
                    const int fd = ::open(wal.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
                    const QByteArray chunk(64 * 1024, 'w');
                    for (int i = 0; fd >= 0 && i < 1024 && !stop; ++i)
                        if (::write(fd, chunk.constData(), size_t(chunk.size())) != chunk.size())
                            break;
                    if (fd >= 0)
                        ::close(fd);
                });
            // The copy runs until the log has grown past the bound.
            while (QFileInfo(file + QStringLiteral("-wal")).size() < atTheStart + 8 * 1024 * 1024 && !stop)
                std::this_thread::yield();
            return true;
        });
        DbConnection c(file, DbOpenMode::ReadOnly, QStringLiteral("OpenOtherDB"));
        EXPECT_FALSE(c.isOpen());
        EXPECT_TRUE(c.errorText().contains(QStringLiteral("log grow while it was copied")) &&
                    c.errorText().contains(QStringLiteral("The copy was stopped there")))
            << c.errorText().toStdString();
        ASSERT_GE(told.size(), 2);
        EXPECT_EQ(told[0], 0);
        EXPECT_EQ(told[1], atTheStart);
        EXPECT_TRUE(foldersIn(path(QStringLiteral("temp"))).isEmpty());
    }
    putBack();
    {
        int asked = 0;
        const ForeignCopyWatch watch([&](qint64, qint64) {
            ++asked;
            return false;  // Cancel
        });
        DbConnection c(file, DbOpenMode::ReadOnly, QStringLiteral("OpenOtherDB"));
        EXPECT_FALSE(c.isOpen());
        EXPECT_EQ(c.failure(), DbConnection::Failure::Cancelled) << c.errorText().toStdString();
        EXPECT_EQ(asked, 1);
        EXPECT_TRUE(foldersIn(path(QStringLiteral("temp"))).isEmpty());
    }
    // Without a watch, or one that lets it go on, the copy is made and read.
    int asked = 0;
    const ForeignCopyWatch watch([&](qint64, qint64) { return ++asked > 0; });
    DbConnection c(file, DbOpenMode::ReadOnly, QStringLiteral("OpenOtherDB"));
    EXPECT_EQ(countMovies(c), 50);
    EXPECT_GE(asked, 1);
}

namespace {

constexpr char kReadFile[] = "VN_TEST_FOREIGN_READ_FILE";

// Ends a journal with the name of a super-journal, as a transaction over several files
// writes it: the name, its length, its checksum and the journal's mark.
void nameSuperJournal(const QString &journal, const QByteArray &name, int pageSize)
{
    const auto be32 = [](quint32 v) {
        const char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
        return QByteArray(b, 4);
    };
    quint32 sum = 0;
    for (const char c : name)
        sum += quint32(qint32(c));
    QFile f(journal);
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write(be32(0x40000000u / quint32(pageSize) + 1) + name + be32(quint32(name.size())) + be32(sum) +
            QByteArray("\xd9\xd5\x05\xf9\x20\xa1\x63\xd7", 8));
}

}  // namespace

// Run by the case below in a process of its own: what Open Other DB reads of the file.
TEST(SubprocessOnlyForeignReader, ListsTheTitles)
{
    const QString file = qEnvironmentVariable(kReadFile);
    if (file.isEmpty())
        GTEST_SKIP() << "only run by AJournalNeverReachesAFileItNames";
    DbConnection c(file, DbOpenMode::ReadOnly, QStringLiteral("OpenOtherDB"));
    std::printf("%s\n", c.isOpen() ? qPrintable(QStringLiteral("titles:%1").arg(titlesIn(c).size()))
                                   : qPrintable(QStringLiteral("error:") + c.errorText()));
}

// The attack: a journal beside another program's file ended with the name of a
// "super-journal": rolling it back in the private copy removed that file (any file the user
// may write), or, when it named a pipe, hung the program for good. No name in a journal
// reaches any file but the copy's own, and the committed rows are shown.
TEST_F(DatabaseTest, AJournalNeverReachesAFileItNames)
{
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("victim"))));
    writeFile(QStringLiteral("victim/important.txt"), "my only copy");
    const QByteArray pipe = QFile::encodeName(path(QStringLiteral("victim/pipe")));
    ASSERT_EQ(::mkfifo(pipe.constData(), 0600), 0);
    struct Case {
        const char *name;
        QString named;
        bool apart;  // read in a process of its own: without the guard it never ends
    } cases[] = {
        {"a file of the user's", path(QStringLiteral("victim/important.txt")), false},
        {"a pipe", QFile::decodeName(pipe), true},
        {"the copy's own log, by a name of its folder", QStringLiteral("copy.db-wal"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("theirs"))));
        const QString file = path(QStringLiteral("theirs/Other.mdb"));
        QFile::remove(file);
        QFile::remove(file + QStringLiteral("-journal"));
        otherProgram(file, {QStringLiteral("CREATE TABLE Vondrel (ID INTEGER PRIMARY KEY, Title TEXT)"),
                            QStringLiteral("CREATE TABLE Loans (ID INTEGER, Who TEXT)"),
                            QStringLiteral("INSERT INTO Vondrel VALUES (1, 'Alien'), (2, 'Brazil')")});
        ASSERT_NO_FATAL_FAILURE(crashWhileWriting(file));
        ASSERT_NO_FATAL_FAILURE(nameSuperJournal(file + QStringLiteral("-journal"), QFile::encodeName(c.named), 4096));
        const QByteArray journal = readFile(QStringLiteral("theirs/Other.mdb-journal"));
        if (c.apart) {
            const QByteArray out = runApart("SubprocessOnlyForeignReader.ListsTheTitles", {{QLatin1String(kReadFile), file}});
            EXPECT_TRUE(out.contains("titles:2")) << out.toStdString();
        } else {
            const TempFolder temp(path(QStringLiteral("temp")));
            {
                DbConnection other(file, DbOpenMode::ReadOnly, QStringLiteral("OpenOtherDB"));
                ASSERT_TRUE(other.isOpen()) << other.errorText().toStdString();
                EXPECT_EQ(titlesIn(other), (QStringList{QStringLiteral("Alien"), QStringLiteral("Brazil")}));
            }
            EXPECT_TRUE(foldersIn(path(QStringLiteral("temp"))).isEmpty());
        }
        EXPECT_EQ(readFile(QStringLiteral("victim/important.txt")), QByteArray("my only copy"));
        struct stat st {};
        EXPECT_TRUE(::lstat(pipe.constData(), &st) == 0 && S_ISFIFO(st.st_mode));
        EXPECT_EQ(readFile(QStringLiteral("theirs/Other.mdb-journal")), journal);
    }
}

// The attack: a journal that was a folder (or a pipe) was passed over, and the rows of the
// unfinished transaction in the file were listed as if committed. It is refused as a journal
// that cannot be read.
TEST_F(DatabaseTest, AJournalThatIsNoRegularFileIsRefused)
{
    const QString file = path(QStringLiteral("Other.mdb"));
    otherProgram(file, {QStringLiteral("CREATE TABLE Vondrel (ID INTEGER, Title TEXT)"),
                        QStringLiteral("INSERT INTO Vondrel VALUES (1, 'Alien')")});
    const QByteArray journal = QFile::encodeName(file + QStringLiteral("-journal"));
    for (const bool folder : {true, false}) {
        SCOPED_TRACE(folder ? "a folder" : "a pipe");
        ::rmdir(journal.constData());
        ASSERT_EQ(folder ? ::mkdir(journal.constData(), 0700) : ::mkfifo(journal.constData(), 0600), 0);
        DbConnection c(file, DbOpenMode::ReadOnly, QStringLiteral("OpenOtherDB"));
        EXPECT_FALSE(c.isOpen());
        EXPECT_TRUE(c.errorText().contains(QStringLiteral("the journal beside it could not be read (it is not a regular file)")))
            << c.errorText().toStdString();
        ::unlink(journal.constData());
    }
}

// The attack: a generated Title column whose one evaluation ran a long LIKE over a 2 MB text
// took 81 s, past every limit (one evaluation is one step of the engine). Nothing another
// program's file says to compute is read: such a table is refused with a message at once.
TEST_F(DatabaseTest, ATableThatComputesItsColumnsIsRefusedBeforeItIsRead)
{
    const QStringList tables{QStringLiteral("Vondrel"), QStringLiteral("PeopleList")};
    struct Case {
        const char *name;
        QStringList schema;
        QString said;  // empty: the tables are read
    } cases[] = {
        {"plain tables, one missing", {QStringLiteral("CREATE TABLE vondrel (ID INTEGER, Title TEXT)")}, QString()},
        {"a view", {QStringLiteral("CREATE VIEW Vondrel AS SELECT 1 AS ID, 'x' AS Title")}, QStringLiteral("table Vondrel is a view")},
        {"a generated column",
         {QStringLiteral("CREATE TABLE Vondrel (ID INTEGER, Plot TEXT, Title TEXT GENERATED ALWAYS AS (Plot LIKE "
                         "'%a%a%a%a%a%a%a%a%a%a%a%a%a%a%b') VIRTUAL)")},
         QStringLiteral("table Vondrel is a view, or has columns")},
        {"a stored generated column",
         {QStringLiteral("CREATE TABLE Vondrel (ID INTEGER)"),
          QStringLiteral("CREATE TABLE PeopleList (TID INTEGER, Name TEXT AS (upper(TID)) STORED)")},
         QStringLiteral("table PeopleList is a view")},
        {"a virtual table", {QStringLiteral("CREATE VIRTUAL TABLE Vondrel USING fts5(Title)")}, QStringLiteral("table Vondrel")},
        {"a virtual table its statement dresses as a plain one",
         {QStringLiteral("CREATE VIRTUAL TABLE Vondrel USING fts5(Title)"), QStringLiteral("PRAGMA writable_schema=ON"),
          QStringLiteral("UPDATE sqlite_master SET sql = 'create /* a */ virtual -- b\n table Vondrel USING fts5(Title)', "
                         "rootpage = 2 WHERE name = 'Vondrel'")},
         QStringLiteral("table Vondrel")},
        {"a schema that cannot be read",
         {QStringLiteral("CREATE TABLE Vondrel (ID INTEGER)"), QStringLiteral("PRAGMA writable_schema=ON"),
          QStringLiteral("UPDATE sqlite_master SET sql = 'CREATE TABLE Vondrel (ID INTEGER' WHERE name = 'Vondrel'")},
         QStringLiteral("is damaged")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(QStringLiteral("%1.mdb").arg(QLatin1String(c.name)));
        otherProgram(file, c.schema);
        DbConnection other(file, DbOpenMode::ReadOnly, QStringLiteral("OpenOtherDB"));
        const QString said = other.isOpen() ? ForeignTablesProblem(other.db(), file, tables) : other.errorText();
        if (c.said.isEmpty())
            EXPECT_TRUE(said.isEmpty()) << said.toStdString();
        else
            EXPECT_TRUE(said.contains(c.said)) << said.toStdString();
    }
}

namespace {

// Counts what the engine reads on behalf of a view while it lives.
class ViewReads {
public:
    explicit ViewReads(QSqlDatabase &db)
        : m_h(SqliteHandle(db))
    {
        sqlite3_set_authorizer(m_h, &ViewReads::seen, this);
    }
    ~ViewReads() { sqlite3_set_authorizer(m_h, nullptr, nullptr); }
    int count() const { return m_count; }

private:
    static int seen(void *self, int, const char *, const char *, const char *, const char *view)
    {
        static_cast<ViewReads *>(self)->m_count += view ? 1 : 0;
        return SQLITE_OK;
    }
    sqlite3 *m_h;
    int m_count = 0;
};

}  // namespace

// The attack: a file of 40,000 views beside a plain Vondrel table kept the check of its
// tables busy for a minute past a 2 s limit, as the engine worked out the columns of every
// view and virtual table in the file before it said what one name was. The check works out
// none of them.
TEST_F(DatabaseTest, CheckingTheTablesWorksOutNoneOfTheFilesViews)
{
    const QString file = path(QStringLiteral("Other.mdb"));
    otherProgram(file, {QStringLiteral("CREATE TABLE Vondrel (ID INTEGER, Title TEXT)"), QStringLiteral("CREATE TABLE Behind (B TEXT)"),
                        QStringLiteral("CREATE VIEW Elsewhere AS SELECT B FROM Behind"),
                        QStringLiteral("CREATE VIEW PeopleList AS SELECT B FROM Behind")});
    DbConnection other(file, DbOpenMode::ReadOnly, QStringLiteral("OpenOtherDB"));
    ASSERT_TRUE(other.isOpen()) << other.errorText().toStdString();
    const ViewReads reads(other.db());
    EXPECT_TRUE(ForeignTablesProblem(other.db(), file, {QStringLiteral("Vondrel")}).isEmpty());
    EXPECT_TRUE(ForeignTablesProblem(other.db(), file, {QStringLiteral("PeopleList")}).contains(QStringLiteral("is a view")));
    EXPECT_EQ(reads.count(), 0);
}

// The attack: a catalogue opened through a link had its journal looked for beside the link,
// where there is none, so the uncommitted titles of its writer that died were listed; and a
// journal that was itself a link was followed to any file the folder's owner named. The
// journal is the one beside the file itself, and one that is a link is refused.
TEST_F(DatabaseTest, AJournalIsTheOneBesideTheFileItselfAndNeverALink)
{
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("theirs"))));
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("mine"))));
    const QString file = path(QStringLiteral("theirs/Other.mdb"));
    otherProgram(file, {QStringLiteral("CREATE TABLE Vondrel (ID INTEGER PRIMARY KEY, Title TEXT)"),
                        QStringLiteral("CREATE TABLE Loans (ID INTEGER, Who TEXT)"),
                        QStringLiteral("INSERT INTO Vondrel VALUES (1, 'Alien'), (2, 'Brazil')")});
    ASSERT_NO_FATAL_FAILURE(crashWhileWriting(file));
    const TempFolder temp(path(QStringLiteral("temp")));
    {
        SCOPED_TRACE("the file named by a link");
        const QString link = path(QStringLiteral("mine/Linked.mdb"));
        ASSERT_TRUE(QFile::link(file, link));
        DbConnection c(link, DbOpenMode::ReadOnly, QStringLiteral("OpenOtherDB"));
        ASSERT_TRUE(c.isOpen()) << c.errorText().toStdString();
        EXPECT_EQ(titlesIn(c), (QStringList{QStringLiteral("Alien"), QStringLiteral("Brazil")}));
    }
    {
        SCOPED_TRACE("a journal that is a link");
        const QString journal = path(QStringLiteral("mine/saved-journal"));
        ASSERT_TRUE(QFile::rename(file + QStringLiteral("-journal"), journal));
        ASSERT_TRUE(QFile::link(journal, file + QStringLiteral("-journal")));
        DbConnection c(file, DbOpenMode::ReadOnly, QStringLiteral("OpenOtherDB"));
        EXPECT_FALSE(c.isOpen());
        EXPECT_TRUE(c.errorText().contains(QStringLiteral("the journal beside it could not be read (it is not a regular file)")))
            << c.errorText().toStdString();
    }
    EXPECT_TRUE(foldersIn(path(QStringLiteral("temp"))).isEmpty());
}

// The attack: a journal of 16 MB made of empty 32-byte segments kept the rollback of the
// private copy busy for seconds (a gigabyte of them, for minutes), past the time limit of
// reading and deaf to Cancel, as the engine walks a journal in one step. The rollback stops
// at the limit, and at once on Cancel; neither leaves the copy behind.
TEST_F(DatabaseTest, TheRollbackOfAJournalStopsAtTheLimitAndOnCancel)
{
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("theirs"))));
    const QString file = path(QStringLiteral("theirs/Other.mdb"));
    otherProgram(file, {QStringLiteral("CREATE TABLE Vondrel (ID INTEGER PRIMARY KEY, Title TEXT)"),
                        QStringLiteral("INSERT INTO Vondrel VALUES (1, 'Alien')")});
    {
        // Each segment: the mark, no pages, the checksum's seed, the file's 2 pages, the
        // sector size (the smallest the engine takes) and the page size.
        QByteArray segment("\xd9\xd5\x05\xf9\x20\xa1\x63\xd7\0\0\0\0\0\0\0\0\0\0\0\x02\0\0\0\x20\0\0\x10\0", 28);
        segment.append(4, '\0');
        QFile journal(file + QStringLiteral("-journal"));
        ASSERT_TRUE(journal.open(QIODevice::WriteOnly));
        const QByteArray block = segment.repeated(32 * 1024);
        for (int i = 0; i < 16; ++i)
            ASSERT_EQ(journal.write(block), block.size());
    }
    const TempFolder temp(path(QStringLiteral("temp")));
    const auto restore = qScopeGuard([] { SetForeignReadLimits(0, 0, 0); });
    {
        SCOPED_TRACE("the time limit");
        SetForeignReadLimits(200, 0, 0);
        DbConnection c(file, DbOpenMode::ReadOnly, QStringLiteral("OpenOtherDB"));
        EXPECT_FALSE(c.isOpen());
        EXPECT_TRUE(c.errorText().contains(QStringLiteral("could not be undone in a copy (it was stopped after 0.2 s")))
            << c.errorText().toStdString();
        EXPECT_TRUE(foldersIn(path(QStringLiteral("temp"))).isEmpty());
    }
    SetForeignReadLimits(0, 0, 0);
    {
        SCOPED_TRACE("Cancel once the copy is made");
        int askedAfterCancel = -1;
        const ForeignCopyWatch watch([&](qint64 copied, qint64 total) {
            if (askedAfterCancel >= 0)
                ++askedAfterCancel;
            else if (copied == total)
                askedAfterCancel = 0;
            return askedAfterCancel < 0;
        });
        DbConnection c(file, DbOpenMode::ReadOnly, QStringLiteral("OpenOtherDB"));
        EXPECT_EQ(c.failure(), DbConnection::Failure::Cancelled) << c.errorText().toStdString();
        EXPECT_LE(askedAfterCancel, 1);
        EXPECT_TRUE(foldersIn(path(QStringLiteral("temp"))).isEmpty());
    }
}
