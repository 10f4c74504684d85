// The catalogue in write-ahead logging: compaction keeps what is only in the log, and a
// catalogue in a folder that takes no new files still opens read-only.
#include "tests/catalog_builder/BuilderFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>

#include <sys/stat.h>
#include <memory>
#include <unistd.h>

namespace {

const char kChildFile[] = "VN_READONLY_CATALOGUE";

QStringList titlesOf(const QString &file, QString *error)
{
    QStringList out;
    DbConnection c(file, DbOpenMode::ReadOnly, QStringLiteral("OpenOtherDB"));
    if (!c.isOpen()) {
        *error = c.errorText();
        return out;
    }
    QSqlQuery q(c.db());
    if (!q.exec(QStringLiteral("SELECT Title FROM Vondrel ORDER BY ID"))) {
        *error = q.lastError().text();
        return out;
    }
    while (q.next())
        out << q.value(0).toString();
    return out;
}

void setMode(const QString &path, mode_t mode)
{
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0) << path.toStdString();
}

} // namespace

// Run by ReadOnlyFolder below as another user when the tests run as root (for whom no
// folder is read-only); not a case of its own (ctest does not list it), skipped when run alone.
TEST(SubprocessOnlyReadOnlyFolder, ReadsTheCatalogueNamedByTheParent)
{
    const QString file = qEnvironmentVariable(kChildFile);
    if (file.isEmpty())
        GTEST_SKIP() << "only run by ReadOnlyFolder";
    ASSERT_NE(::access(QFile::encodeName(QFileInfo(file).absolutePath()).constData(), W_OK), 0)
        << "the folder must be read-only for this user";
    QString error;
    const QStringList titles = titlesOf(file, &error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(titles, QStringList({"Ocean's Eleven", "Zoë"}));
    EXPECT_FALSE(QFileInfo::exists(file + QStringLiteral("-wal")));
}

class WalTest : public BuilderTest {
protected:
    QString journalMode(const QString &file)
    {
        DbConnection c(file, DbOpenMode::ReadOnly, QStringLiteral("test"));
        QSqlQuery q(c.db());
        return q.exec(QStringLiteral("PRAGMA journal_mode")) && q.next() ? q.value(0).toString() : QString();
    }
};

TEST_F(WalTest, CompactionKeepsWhatWasOnlyInTheLog)
{
    ASSERT_TRUE(startBuilder());
    EXPECT_EQ(journalMode(mdb()), QStringLiteral("wal"));
    run(QStringLiteral("INSERT INTO Vondrel (ID, Title) VALUES (1, 'In the file')"));

    // A program that ended without closing: its last commits are in the log only.
    const QString saved = path(QStringLiteral("saved"));
    QDir().mkpath(saved);
    {
        vntest::PlainConnection other(mdb(), QStringLiteral("ended-early"));
        ASSERT_TRUE(other.isOpen());
        ASSERT_EQ(other.exec(QStringLiteral("PRAGMA wal_autocheckpoint = 0;;INSERT INTO Vondrel (ID, Title) VALUES "
                                            "(2, 'Only in the log'), (3, 'Zoë & <Luc>')")),
                  QString());
        ASSERT_TRUE(QFile::copy(mdb(), saved + QStringLiteral("/Vondrel.mdb")));
        ASSERT_TRUE(QFile::copy(mdb() + QStringLiteral("-wal"), saved + QStringLiteral("/Vondrel.mdb-wal")));
    }
    for (const char *name : {"Vondrel.mdb", "Vondrel.mdb-wal"}) {
        QFile::remove(path(QLatin1String(name)));
        ASSERT_TRUE(QFile::copy(saved + QLatin1Char('/') + QLatin1String(name), path(QLatin1String(name))));
    }
    ASSERT_GT(QFileInfo(mdb() + QStringLiteral("-wal")).size(), 0);

    EXPECT_TRUE(CFormat().CompactRepair());
    EXPECT_TRUE(logLines(QStringLiteral("ERROR")).isEmpty()) << logLines().join('\n').toStdString();
    const QStringList all{"In the file", "Only in the log", "Zoë & <Luc>"};
    // Nothing of the old file's log is left to meet the new file.
    for (const char *side : {"Vondrel.mdb-wal", "Vondrel.mdb-shm", "Vondrel.cr", "Vondrel.bak-wal", "Vondrel.bak.new"})
        EXPECT_FALSE(QFileInfo::exists(path(QLatin1String(side)))) << side;
    EXPECT_EQ(column(QStringLiteral("SELECT Title FROM Vondrel ORDER BY ID")), all);
    EXPECT_EQ(journalMode(mdb()), QStringLiteral("wal"));
    // The backup is whole on its own.
    QString error;
    EXPECT_EQ(titlesOf(path(QStringLiteral("Vondrel.bak")), &error), all);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();

    // Stores go on in the compacted catalogue, and a second compaction keeps them too.
    run(QStringLiteral("INSERT INTO Vondrel (ID, Title) VALUES (4, 'After')"));
    EXPECT_TRUE(CFormat().CompactRepair());
    EXPECT_EQ(column(QStringLiteral("SELECT Title FROM Vondrel ORDER BY ID")).size(), 4);
}

TEST_F(WalTest, AnIdleConnectionOfAnotherProgramStopsCompaction)
{
    ASSERT_TRUE(startBuilder());
    run(QStringLiteral("INSERT INTO Vondrel (ID, Title) VALUES (1, 'Kept')"));
    auto other = std::make_unique<vntest::PlainConnection>(mdb(), QStringLiteral("idle-program"));
    ASSERT_TRUE(other->isOpen());
    ASSERT_EQ(other->exec(QStringLiteral("SELECT count(*) FROM Vondrel")), QString());

    // Its log and index carry the catalogue's name: swapping the file under it could play
    // its later commits into the new file.
    EXPECT_FALSE(CFormat().CompactRepair());
    const QStringList errors = logLines(QStringLiteral("ERROR"));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().contains(QStringLiteral("in use by another program"))) << errors.first().toStdString();
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("Vondrel.cr"))));
    EXPECT_EQ(other->exec(QStringLiteral("INSERT INTO Vondrel (ID, Title) VALUES (2, 'Later')")), QString());
    other.reset();
    EXPECT_EQ(journalMode(mdb()), QStringLiteral("wal"));
    EXPECT_EQ(column(QStringLiteral("SELECT Title FROM Vondrel ORDER BY ID")), QStringList({"Kept", "Later"}));
}

// A folder whose name a connection text would split: the builder creates and checks the
// catalogue there, compacts it, and the catalogue opens read-only from it once nobody may
// write to the folder.
TEST_F(WalTest, ACatalogueInAFolderNamedWithASemicolonWorksAndOpensFromAReadOnlyFolder)
{
    const QString folder = path(QStringLiteral("a;b"));
    ASSERT_TRUE(QDir().mkpath(folder));
    qputenv("VONDREL_HOME", QFile::encodeName(folder));
    const QString file = folder + QStringLiteral("/Vondrel.mdb");

    ASSERT_TRUE(startBuilder());
    EXPECT_FALSE(startBuilder());
    {
        DbConnection c(file, DbOpenMode::ReadWrite, QStringLiteral("test"));
        ASSERT_TRUE(c.isOpen()) << c.errorText().toStdString();
        ASSERT_TRUE(QSqlQuery(c.db()).exec(QStringLiteral("INSERT INTO Vondrel (ID, Title) VALUES (1, 'Ocean''s Eleven'), (2, 'Zoë')")));
    }
    EXPECT_TRUE(CFormat().CompactRepair());
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/Vondrel.bak")));
    EXPECT_TRUE(logLines(QStringLiteral("ERROR")).isEmpty()) << logLines().join('\n').toStdString();
    EXPECT_FALSE(QFileInfo::exists(file + QStringLiteral("-wal")));
    qputenv("VONDREL_HOME", QFile::encodeName(home()));

    setMode(folder, 0555);
    if (::geteuid() != 0) {
        QString error;
        EXPECT_EQ(titlesOf(file, &error), QStringList({"Ocean's Eleven", "Zoë"}));
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    } else {
        // Root writes anywhere: the reading is done by this program run again as "nobody".
        const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        if (setpriv.isEmpty()) {
            setMode(folder, 0755);
            GTEST_SKIP() << "setpriv is needed to read as another user";
        }
        // The way down to the folder must be open to that user.
        setMode(QFileInfo(home()).absolutePath(), 0755);
        setMode(home(), 0755);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QLatin1String(kChildFile), file);
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(setpriv, {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups"),
                              QCoreApplication::applicationFilePath(),
                              QStringLiteral("--gtest_filter=SubprocessOnlyReadOnlyFolder.ReadsTheCatalogueNamedByTheParent")});
        ASSERT_TRUE(child.waitForFinished(120000));
        const QString out = QString::fromLocal8Bit(child.readAll());
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
        EXPECT_TRUE(out.contains(QStringLiteral("[  PASSED  ] 1 test"))) << out.toStdString();
    }
    setMode(folder, 0755);
}
