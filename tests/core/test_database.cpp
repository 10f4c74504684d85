#include "core/Database.h"
#include "tests/support/TestEnv.h"

#include <QFileInfo>
#include <QDir>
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
