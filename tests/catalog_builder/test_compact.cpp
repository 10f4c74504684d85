// Creating the empty file, and compaction with its backup.
#include "tests/catalog_builder/BuilderFixture.h"

#include <QSqlDatabase>

namespace {

const QByteArray kOldBackup("an earlier backup");

// The schema and every movie of a catalogue file, read-only.
QStringList dump(const QString &file)
{
    QStringList out;
    DbConnection c(file, DbOpenMode::ReadOnly, QStringLiteral("test"));
    EXPECT_TRUE(c.isOpen()) << c.errorText().toStdString();
    QSqlQuery q(c.db());
    q.exec(QStringLiteral("SELECT sql FROM sqlite_master WHERE sql IS NOT NULL ORDER BY name"));
    while (q.next())
        out << q.value(0).toString();
    q.exec(QStringLiteral("SELECT ID, Title, Studio FROM Vondrel ORDER BY ID"));
    while (q.next())
        out << q.value(0).toString() + QLatin1Char('|') + q.value(1).toString() + QLatin1Char('|') + q.value(2).toString();
    return out;
}

} // namespace

TEST_F(BuilderTest, CreateDbMakesAnEmptyFileOnlyWhereNoneIsOrWhenAsked)
{
    CFormat f;
    EXPECT_TRUE(f.CreateDB(false));
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM sqlite_master")).toInt(), 0);
    EXPECT_EQ(readFile(QStringLiteral("Vondrel.mdb")).left(15), QByteArray("SQLite format 3"));
    ASSERT_TRUE(f.CreateDBStruct());
    const QByteArray full = readFile(QStringLiteral("Vondrel.mdb"));

    EXPECT_FALSE(CFormat().CreateDB(false));
    EXPECT_EQ(readFile(QStringLiteral("Vondrel.mdb")), full);

    {
        // Never deleted under a connection that uses it.
        DbConnection open(mdb(), DbOpenMode::ReadOnly, QStringLiteral("browser"));
        EXPECT_FALSE(CFormat().CreateDB(true));
        EXPECT_EQ(readFile(QStringLiteral("Vondrel.mdb")), full);
        const QStringList errors = logLines(QStringLiteral("ERROR"));
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors.first().startsWith(QStringLiteral("ERROR: vnbuilder::CreateDB:")));
        EXPECT_TRUE(errors.first().contains(QStringLiteral("browser")));
    }

    // A journal left by the old file must not be played into the new one.
    writeFile(QStringLiteral("Vondrel.mdb-journal"), QByteArray(512, 'j'));
    EXPECT_TRUE(CFormat().CreateDB(true));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("Vondrel.mdb-journal"))));
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM sqlite_master")).toInt(), 0);
    EXPECT_EQ(logLines(QStringLiteral("INFO")),
              QStringList({"INFO: Creating Database", "INFO: Creating Database"}));
}

TEST_F(BuilderTest, CompactionSwapsInACompactCopyAndKeepsTheOldFileAsBackup)
{
    ASSERT_TRUE(startBuilder());
    run(QStringLiteral("INSERT INTO Vondrel (ID, Title, Studio) VALUES (1, 'Ocean''s Eleven', 'Disney'), (2, 'Zoë & <Luc>', NULL)"));
    run(QStringLiteral("WITH RECURSIVE n(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM n WHERE v < 2000) "
                       "INSERT INTO ActorCharacterList (ActorName, Title, ID) SELECT 'Actor ' || v, 'x', 1 FROM n"));
    run(QStringLiteral("DELETE FROM ActorCharacterList"));
    // A commit by another connection just before compaction is part of the result.
    run(QStringLiteral("INSERT INTO Vondrel (ID, Title) VALUES (3, 'Last commit')"));
    writeFile(QStringLiteral("Vondrel.cr"), "left over from a crash");
    writeFile(QStringLiteral("Vondrel.bak"), kOldBackup);
    const QByteArray before = readFile(QStringLiteral("Vondrel.mdb"));
    const QStringList beforeDump = dump(mdb());

    QStringList renames;
    vnbuilder::SetRenameFunction([&](const QString &from, const QString &to, QString *error) {
        renames << QFileInfo(from).fileName() + QStringLiteral(" -> ") + QFileInfo(to).fileName() +
                       (QFileInfo::exists(mdb()) ? QString() : QStringLiteral(" (catalogue missing)"));
        return vnbuilder::SystemRename(from, to, error);
    });
    EXPECT_TRUE(CFormat().CompactRepair());

    EXPECT_EQ(renames, QStringList({"Vondrel.cr -> Vondrel.mdb", "Vondrel.bak.new -> Vondrel.bak"}));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("Vondrel.cr"))));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("Vondrel.bak.new"))));
    // The backup is the old catalogue, whole in one file.
    EXPECT_EQ(readFile(QStringLiteral("Vondrel.bak")).size(), before.size());
    EXPECT_EQ(dump(path(QStringLiteral("Vondrel.bak"))), beforeDump);
    EXPECT_LT(readFile(QStringLiteral("Vondrel.mdb")).size(), before.size());
    EXPECT_EQ(column(QStringLiteral("SELECT Title FROM Vondrel ORDER BY ID")),
              QStringList({"Ocean's Eleven", "Zoë & <Luc>", "Last commit"}));
    EXPECT_EQ(value(QStringLiteral("PRAGMA quick_check")), QVariant(QStringLiteral("ok")));
    EXPECT_EQ(foreignKeyCount(QStringLiteral("Vondrel")), 13);
    EXPECT_FALSE(exec(QStringLiteral("INSERT INTO Vondrel (Title, Studio) VALUES ('x', 'Nobody')")));
    EXPECT_EQ(logLines().last(), QStringLiteral("INFO: Successful Compact/Repair"));
    EXPECT_TRUE(logLines(QStringLiteral("ERROR")).isEmpty());
    // The compacted catalogue is complete for the next start.
    EXPECT_FALSE(CFormat().CreateDBStruct());
    EXPECT_TRUE(logLines(QStringLiteral("ERROR")).isEmpty());
}

TEST_F(BuilderTest, CompactionIsRefusedAndChangesNothingWhenItCannotBeSafe)
{
    ASSERT_TRUE(startBuilder());
    run(QStringLiteral("INSERT INTO Vondrel (ID, Title) VALUES (1, 'Kept')"));
    writeFile(QStringLiteral("Vondrel.bak"), kOldBackup);
    const QByteArray before = readFile(QStringLiteral("Vondrel.mdb"));
    const QStringList beforeDump = dump(mdb());

    struct Case {
        const char *name;
        std::function<void()> during;  // runs with the obstacle in place
        const char *logged;
        bool untouched;  // refused before anything was done: the file is the same to the byte
    };
    const auto compact = [] { EXPECT_FALSE(CFormat().CompactRepair()); };
    const Case cases[] = {
        {"a window holds a connection",
         [&] {
             DbConnection browser(mdb(), DbOpenMode::ReadOnly, QStringLiteral("frmViewListing"));
             compact();
         },
         "in use (frmViewListing)", true},
        {"another program is writing",
         [&] {
             QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other-program"));
             other.setDatabaseName(mdb());
             ASSERT_TRUE(other.open());
             ASSERT_TRUE(QSqlQuery(other).exec(QStringLiteral("BEGIN IMMEDIATE")));
             ASSERT_TRUE(QSqlQuery(other).exec(QStringLiteral("INSERT INTO Vondrel (ID, Title) VALUES (2, 'Pending')")));
             compact();
             QSqlQuery(other).exec(QStringLiteral("ROLLBACK"));
             other.close();
             other = QSqlDatabase();
             QSqlDatabase::removeDatabase(QStringLiteral("other-program"));
         },
         "in use by another program", true},
        {"the last rename fails",
         [&] {
             vnbuilder::SetRenameFunction([&](const QString &from, const QString &to, QString *error) {
                 if (to == mdb()) {
                     *error = QStringLiteral("refused for the test");
                     return false;
                 }
                 return vnbuilder::SystemRename(from, to, error);
             });
             compact();
             vnbuilder::SetRenameFunction({});
         },
         "refused for the test", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype logged = logLines().size();
        c.during();
        const QStringList added = logLines().mid(logged);
        ASSERT_EQ(added.size(), 1) << added.join('\n').toStdString();
        EXPECT_TRUE(added.first().startsWith(QStringLiteral("ERROR: mdlMain::Compact/Repair:"))) << added.first().toStdString();
        EXPECT_TRUE(added.first().contains(QLatin1String(c.logged))) << added.first().toStdString();
        if (c.untouched) {
            EXPECT_EQ(readFile(QStringLiteral("Vondrel.mdb")), before);
        }
        EXPECT_EQ(dump(mdb()), beforeDump);
        EXPECT_FALSE(QFileInfo::exists(mdb() + QStringLiteral("-journal")));
        EXPECT_EQ(readFile(QStringLiteral("Vondrel.bak")), kOldBackup);
        EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("Vondrel.cr"))));
        EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("Vondrel.bak.new"))));
    }
    EXPECT_EQ(column(QStringLiteral("SELECT Title FROM Vondrel")), QStringList{QStringLiteral("Kept")});
}

TEST_F(BuilderTest, CompactingAMissingCatalogueReportsItAndCreatesNothing)
{
    EXPECT_FALSE(CFormat().CompactRepair());
    EXPECT_FALSE(QFileInfo::exists(mdb()));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("Vondrel.cr"))));
    const QStringList errors = logLines(QStringLiteral("ERROR"));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().startsWith(QStringLiteral("ERROR: mdlMain::Compact/Repair:")));
    EXPECT_TRUE(errors.first().contains(QStringLiteral("does not exist")));
}

// Once the compacted copy is the catalogue, the compaction has succeeded: a backup that
// cannot take its name is a warning, and its second name is not left lying about.
TEST_F(BuilderTest, CompactionSucceedsWhenOnlyTheBackupCannotBeKept)
{
    ASSERT_TRUE(startBuilder());
    run(QStringLiteral("INSERT INTO Vondrel (ID, Title) VALUES (1, 'Kept')"));
    writeFile(QStringLiteral("Vondrel.bak"), kOldBackup);
    vnbuilder::SetRenameFunction([&](const QString &from, const QString &to, QString *error) {
        if (to.endsWith(QLatin1String("Vondrel.bak"))) {
            *error = QStringLiteral("refused for the test");
            return false;
        }
        return vnbuilder::SystemRename(from, to, error);
    });

    EXPECT_TRUE(CFormat().CompactRepair());
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("Vondrel.bak.new"))));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("Vondrel.cr"))));
    EXPECT_EQ(readFile(QStringLiteral("Vondrel.bak")), kOldBackup);
    EXPECT_EQ(column(QStringLiteral("SELECT Title FROM Vondrel")), QStringList{QStringLiteral("Kept")});
    const QStringList lines = logLines();
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines.at(lines.size() - 2).startsWith(QStringLiteral("WARNING: mdlMain::Compact/Repair:")))
        << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.at(lines.size() - 2).contains(QStringLiteral("refused for the test")));
    EXPECT_EQ(lines.last(), QStringLiteral("INFO: Successful Compact/Repair"));
    EXPECT_TRUE(logLines(QStringLiteral("ERROR")).isEmpty());
}
