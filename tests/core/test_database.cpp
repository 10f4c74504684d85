#include "core/Database.h"
#include "tests/support/TestEnv.h"

#include <QFileInfo>
#include <QSqlQuery>

class DatabaseTest : public vntest::Env {};

TEST(DatabaseConnectString, DataSourceIsTheFile)
{
    EXPECT_EQ(DataSourceOf(MakeConnectString(QStringLiteral("/a b/Vondrel.mdb"))), QStringLiteral("/a b/Vondrel.mdb"));
    EXPECT_EQ(DataSourceOf(QStringLiteral("/plain/file.mdb")), QStringLiteral("/plain/file.mdb"));
    EXPECT_EQ(DataSourceOf(QStringLiteral("data source=/x.mdb")), QStringLiteral("/x.mdb"));
}

TEST_F(DatabaseTest, OpeningNeverCreatesTheFileUnlessAsked)
{
    const QString file = path(QStringLiteral("Vondrel.mdb"));
    {
        DbConnection c(MakeConnectString(file));
        EXPECT_FALSE(c.isOpen());
        EXPECT_TRUE(c.errorText().contains(QStringLiteral("does not exist")));
    }
    EXPECT_FALSE(QFileInfo::exists(file));
    {
        DbConnection c(MakeConnectString(file), DbOpenMode::Create, QStringLiteral("builder"));
        ASSERT_TRUE(c.isOpen()) << c.errorText().toStdString();
        QSqlQuery q(c.db());
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE t (a INTEGER)")));
        EXPECT_EQ(DbConnection::openCount(file), 1);
        EXPECT_EQ(DbConnection::openOwners(file), QStringList{QStringLiteral("builder")});
    }
    EXPECT_EQ(DbConnection::openCount(file), 0);
    DbConnection ro(MakeConnectString(file), DbOpenMode::ReadOnly);
    ASSERT_TRUE(ro.isOpen());
    QSqlQuery q(ro.db());
    EXPECT_FALSE(q.exec(QStringLiteral("INSERT INTO t VALUES (1)")));
}

TEST_F(DatabaseTest, ForeignKeysAreEnforced)
{
    DbConnection c(MakeConnectString(path(QStringLiteral("fk.mdb"))), DbOpenMode::Create);
    ASSERT_TRUE(c.isOpen());
    QSqlQuery q(c.db());
    ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE p (k TEXT PRIMARY KEY)")));
    ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE c (k TEXT REFERENCES p(k))")));
    EXPECT_FALSE(q.exec(QStringLiteral("INSERT INTO c VALUES ('missing')")));
}

TEST_F(DatabaseTest, AFileThatIsNoSqliteDatabaseIsRefusedClearly)
{
    writeFile(QStringLiteral("old.mdb"), QByteArray("\x00\x01\x00\x00Standard Jet DB", 19) + QByteArray(4096, 'x'));
    DbConnection c(MakeConnectString(path(QStringLiteral("old.mdb"))));
    EXPECT_FALSE(c.isOpen());
    EXPECT_TRUE(c.errorText().contains(QStringLiteral("not a Vondrel catalogue"))) << c.errorText().toStdString();
    EXPECT_EQ(DbConnection::openCount(), 0);
}
