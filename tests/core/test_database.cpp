#include "core/Database.h"
#include "tests/support/TestEnv.h"

#include <QFileInfo>
#include <QDir>
#include <QSqlError>
#include <QSqlQuery>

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
