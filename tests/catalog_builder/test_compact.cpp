// Creating the empty file, and compaction with its backup.
#include "tests/catalog_builder/BuilderFixture.h"
#include "tests/catalog_builder/FullDisk.h"

#include "bench/CatalogGenerator.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSqlDatabase>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// Plain text and no database, so a test that finds these exact bytes in Vondrel.bak afterwards
// knows the earlier backup was left alone.
const QByteArray kOldBackup("an earlier backup");

// The schema and every movie of a catalogue file, read-only.
QStringList dump(const QString &file)
{
    QStringList out;
    DbConnection c(file, DbOpenMode::ReadOnly, QStringLiteral("test"));
    // EXPECT and not ASSERT, because a fatal GoogleTest assertion can only stand in a function
    // that returns void. If opening fails, the test is marked as failed and goes on.
    EXPECT_TRUE(c.isOpen()) << c.errorText().toStdString();
    QSqlQuery q(c.db());
    // The indexes SQLite makes by itself for UNIQUE and PRIMARY KEY have no SQL text and are left
    // out. Sorting by name makes the list independent of the order in which objects were created.
    q.exec(QStringLiteral("SELECT sql FROM sqlite_master WHERE sql IS NOT NULL ORDER BY name"));
    while (q.next())
        out << q.value(0).toString();
    // A NULL Studio turns into empty text, so row 2 of the compaction test reads "2|Zoë & <Luc>|".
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
    // SQLite also takes a file of zero bytes for an empty database, so the count above would pass
    // without a header. This shows that one was written. The header string is 16 bytes long with
    // its closing zero byte; the 15 compared are its text.
    EXPECT_EQ(readFile(QStringLiteral("Vondrel.mdb")).left(15), QByteArray("SQLite format 3"));
    ASSERT_TRUE(f.CreateDBStruct());
    const QByteArray full = readFile(QStringLiteral("Vondrel.mdb"));

    // Without the request to replace, an existing catalogue is refused and keeps every byte.
    EXPECT_FALSE(CFormat().CreateDB(false));
    EXPECT_EQ(readFile(QStringLiteral("Vondrel.mdb")), full);

    {
        // Never deleted under a connection that uses it.
        DbConnection open(mdb(), DbOpenMode::ReadOnly, QStringLiteral("browser"));
        EXPECT_FALSE(CFormat().CreateDB(true));
        EXPECT_EQ(readFile(QStringLiteral("Vondrel.mdb")), full);
        const QStringList errors = logLines(QStringLiteral("ERROR"));
        // One line for two refusals: the CreateDB(false) above, which merely found a file, logged
        // no error. Only the request that could not be carried out did, and it names the
        // connection in the way.
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors.first().startsWith(QStringLiteral("ERROR: vnbuilder::CreateDB:")));
        EXPECT_TRUE(errors.first().contains(QStringLiteral("browser")));
    }

    // A journal left by the old file must not be played into the new one.
    writeFile(QStringLiteral("Vondrel.mdb-journal"), QByteArray(512, 'j'));
    // Works now because the block above has ended and closed the "browser" connection.
    EXPECT_TRUE(CFormat().CreateDB(true));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("Vondrel.mdb-journal"))));
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM sqlite_master")).toInt(), 0);
    // Four calls were made and two lines are expected, so a refused call must not announce a
    // creation.
    EXPECT_EQ(logLines(QStringLiteral("INFO")),
              QStringList({"INFO: Creating Database", "INFO: Creating Database"}));
}

TEST_F(BuilderTest, CompactionSwapsInACompactCopyAndKeepsTheOldFileAsBackup)
{
    ASSERT_TRUE(startBuilder());
    // The doubled quote is SQL for a single one. Apostrophe, ampersand, angle brackets and a
    // non-ASCII letter must all come through the copy unchanged, and so must a NULL Studio, which
    // a foreign key accepts.
    run(QStringLiteral("INSERT INTO Vondrel (ID, Title, Studio) VALUES (1, 'Ocean''s Eleven', 'Disney'), (2, 'Zoë & <Luc>', NULL)"));
    // The recursion starts at 1 and adds one while v is below 2000, so it yields 2000 rows.
    // Deleting them next leaves free pages inside the file, and without those the size comparison
    // at the end would prove nothing.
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
    // Records each rename and then really does it. The suffix is added when no catalogue exists
    // just before the rename, so the expected list, which has no suffix, also proves that the old
    // file was not moved away or deleted first.
    vnbuilder::SetRenameFunction([&](const QString &from, const QString &to, QString *error) {
        renames << QFileInfo(from).fileName() + QStringLiteral(" -> ") + QFileInfo(to).fileName() +
                       (QFileInfo::exists(mdb()) ? QString() : QStringLiteral(" (catalogue missing)"));
        return vnbuilder::SystemRename(from, to, error);
    });
    EXPECT_TRUE(CFormat().CompactRepair());

    // The order matters: the copy takes the catalogue's name in a single rename, and only then
    // does the new backup replace the earlier one. Until the swap has worked, the earlier backup
    // is still there under its own name.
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
    // Constraints have to survive as well as rows; a copy that carried over only the data would
    // lose them. The insert below shows that they are also enforced, since no studio is called
    // 'Nobody'.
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
        // Sets up the obstacle, compacts and clears the obstacle again before it returns, so that
        // the checks in the loop see only what compaction left behind.
        std::function<void()> during;  // runs with the obstacle in place
        // Text that the one new log line has to contain.
        const char *logged;
        bool untouched;  // refused before anything was done: the file is the same to the byte
    };
    const auto compact = [] { EXPECT_FALSE(CFormat().CompactRepair()); };
    const Case cases[] = {
        {"a window holds a connection",
         [&] {
             // Compaction knows this connection by its name and reports it, while the plain
             // connection of the next case can only be reported as another program.
             DbConnection browser(mdb(), DbOpenMode::ReadOnly, QStringLiteral("frmViewListing"));
             compact();
         },
         "in use (frmViewListing)", true},
        {"another program is writing",
         [&] {
             vntest::PlainConnection other(mdb(), QStringLiteral("other-program"));
             ASSERT_TRUE(other.isOpen());
             // BEGIN IMMEDIATE takes SQLite's write lock at once, and the transaction stays open
             // while compaction tries. It is rolled back afterwards, so 'Pending' must not turn up
             // in the dump.
             ASSERT_EQ(other.exec(QStringLiteral("BEGIN IMMEDIATE;;INSERT INTO Vondrel (ID, Title) VALUES (2, 'Pending')")),
                       QString());
             compact();
             EXPECT_EQ(other.exec(QStringLiteral("ROLLBACK")), QString());
         },
         "in use by another program", true},
        {"the last rename fails",
         [&] {
             vnbuilder::SetRenameFunction([&](const QString &from, const QString &to, QString *error) {
                 // Refuses only the rename onto the catalogue. By then the copy has been made, so
                 // this case tests the cleaning up, and the catalogue is compared by content
                 // instead of by bytes.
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
        // The log grows from case to case. Skipping the lines already there leaves those of this
        // case, and there must be exactly one, so a refusal may not log a success or a second
        // error.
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
    // SQLite creates a missing file when it opens one for writing, so a compaction that did not
    // look first could leave an empty catalogue here.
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
        // Matches the final name only: "Vondrel.bak.new" does not end this way, and neither does
        // the catalogue, so the swap itself goes through.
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
    // The warning comes directly before the success line. The size check above keeps the index
    // from going below zero.
    EXPECT_TRUE(lines.at(lines.size() - 2).startsWith(QStringLiteral("WARNING: mdlMain::Compact/Repair:")))
        << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.at(lines.size() - 2).contains(QStringLiteral("refused for the test")));
    EXPECT_EQ(lines.last(), QStringLiteral("INFO: Successful Compact/Repair"));
    EXPECT_TRUE(logLines(QStringLiteral("ERROR")).isEmpty());
}

TEST_F(BuilderTest, AFullDiskLeavesNoPartialCopyAndNamesTheCause)
{
    ASSERT_TRUE(startBuilder());
    // 3000 titles of 13 characters plus their number: 39,000 + 10,893 digits = 49,893 bytes of
    // text, before keys, row overhead and the schema.
    run(QStringLiteral("WITH RECURSIVE n(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM n WHERE v < 3000) "
                       "INSERT INTO Vondrel (ID, Title) SELECT v, 'Movie number ' || v FROM n"));
    const QByteArray before = readFile(QStringLiteral("Vondrel.mdb"));
    const QStringList beforeDump = dump(mdb());
    writeFile(QStringLiteral("Vondrel.bak"), kOldBackup);

    // The same object is used for both attempts, because CompactError has to hold the reason after
    // the failure and be empty again after the success.
    CFormat f;
    {
        // Room for a small part of the copy only.
        FullDisk disk(64 * 1024, {QByteArrayLiteral("Vondrel.cr"), QByteArrayLiteral("Vondrel.cr-journal"),
                                  QByteArrayLiteral("Vondrel.cr-wal")});
        EXPECT_FALSE(f.CompactRepair());
        // Shows that the compaction failed for the reason under test: at least one write was
        // really refused.
        EXPECT_GT(disk.refused(), 0);
    }
    for (const char *left : {"Vondrel.cr", "Vondrel.cr-journal", "Vondrel.cr-wal", "Vondrel.cr-shm", "Vondrel.bak.new"})
        EXPECT_FALSE(QFileInfo::exists(path(QLatin1String(left)))) << left;
    EXPECT_EQ(readFile(QStringLiteral("Vondrel.bak")), kOldBackup);
    EXPECT_EQ(dump(mdb()), beforeDump);
    EXPECT_EQ(value(QStringLiteral("PRAGMA quick_check")), QVariant(QStringLiteral("ok")));
    // The user and the log learn why.
    EXPECT_TRUE(f.CompactError().contains(QStringLiteral("database or disk is full"))) << f.CompactError().toStdString();
    EXPECT_TRUE(f.CompactError().contains(QStringLiteral("Make room there and compact again"))) << f.CompactError().toStdString();
    const QStringList errors = logLines(QStringLiteral("ERROR: mdlMain::Compact/Repair:"));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().contains(QStringLiteral("disk is full")));

    // With room again it works.
    EXPECT_TRUE(f.CompactRepair());
    EXPECT_TRUE(f.CompactError().isEmpty());
    EXPECT_EQ(dump(mdb()), beforeDump);
}

// Another instance stores movies while this one compacts again and again: every store it
// was told had succeeded is in the catalogue afterwards; the others failed visibly.
TEST_F(BuilderTest, StoresOfAnotherInstanceDuringCompactionAreNeverLost)
{
    QString error;
    ASSERT_TRUE(GenerateCatalog(home(), 300, 3, &error)) << error.toStdString();
    QProcess other;
    // Keeps error output apart from the "stored" and "failed" lines that are parsed below.
    other.setProcessChannelMode(QProcess::SeparateChannels);
    other.start(QCoreApplication::applicationDirPath() + QStringLiteral("/vn_test_storeloop"),
                {mdb(), QStringLiteral("400"), QStringLiteral("Stored during compaction ")});
    ASSERT_TRUE(other.waitForStarted());
    int compacted = 0;
    // At most 60 rounds. A compaction may well be refused while the other process is writing, so
    // false is no failure here; the count of successes only serves the message at the end.
    for (int i = 0; i < 60 && other.state() == QProcess::Running; ++i)
        compacted += CFormat().CompactRepair() ? 1 : 0;
    ASSERT_TRUE(other.waitForFinished(120000));
    ASSERT_EQ(other.exitCode(), 0) << other.readAllStandardError().toStdString();

    QStringList stored, failed;
    for (const QByteArray &line : other.readAllStandardOutput().split('\n')) {
        const QString l = QString::fromUtf8(line);
        // Both prefixes are 7 characters long, so "stored X" leaves X. The empty piece after the
        // last line break matches neither.
        if (l.startsWith(QLatin1String("stored ")))
            stored << l.mid(7);
        else if (l.startsWith(QLatin1String("failed ")))
            failed << l.mid(7);
    }
    // Each of the 400 attempts must have been reported one way or the other, so a store cannot
    // vanish without a word.
    EXPECT_EQ(stored.size() + failed.size(), 400);
    const QStringList present = column(QStringLiteral("SELECT Title FROM Vondrel WHERE Title LIKE 'Stored during compaction %'"));
    QStringList lost;
    // Checked in one direction only: a title reported as stored must be present.
    for (const QString &t : stored)
        if (!present.contains(t))
            lost << t;
    EXPECT_TRUE(lost.isEmpty()) << lost.size() << " of " << stored.size() << " lost, " << compacted << " compactions, e.g. "
                                << lost.mid(0, 3).join(QStringLiteral(", ")).toStdString();
    EXPECT_EQ(value(QStringLiteral("PRAGMA quick_check")), QVariant(QStringLiteral("ok")));
    // Each failure said why, in words.
    for (const QString &f : failed)
        EXPECT_TRUE(f.contains(QStringLiteral(": "))) << f.toStdString();
}

// A compaction killed while writing its copy leaves it (and its journals) behind; the next
// start removes them, unless another instance is making its copy right now.
TEST_F(BuilderTest, TheCopyOfAKilledCompactionIsRemovedAtTheNextStart)
{
    ASSERT_TRUE(startBuilder());
    run(QStringLiteral("INSERT INTO Vondrel (ID, Title) VALUES (1, 'Kept')"));
    const QStringList leftovers{"Vondrel.cr", "Vondrel.cr-journal", "Vondrel.cr-wal", "Vondrel.cr-shm"};

    // Being made by another instance: it holds the copy's lock.
    for (const QString &f : leftovers)
        writeFile(f, QByteArray(4096, 'x'));
    // An flock lock belongs to the opened file, not to the process, so this descriptor stands in
    // the builder's way just as another instance's would. O_CLOEXEC keeps a child process from
    // inheriting it and holding the lock after the close below.
    const int held = ::open(QFile::encodeName(path(QStringLiteral("Vondrel.cr"))).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    // False as the catalogue is already complete; the first start, which had to create it, gave
    // true. All four files must stay, although the lock is on Vondrel.cr alone.
    EXPECT_FALSE(startBuilder());
    for (const QString &f : leftovers)
        EXPECT_TRUE(QFileInfo::exists(path(f))) << f.toStdString();

    // The instance was killed: nobody holds it any more.
    ::close(held);
    EXPECT_FALSE(startBuilder());
    for (const QString &f : leftovers)
        EXPECT_FALSE(QFileInfo::exists(path(f))) << f.toStdString();
    EXPECT_EQ(column(QStringLiteral("SELECT Title FROM Vondrel")), QStringList{QStringLiteral("Kept")});
    EXPECT_TRUE(logLines(QStringLiteral("ERROR")).isEmpty());
    // And compaction works again.
    EXPECT_TRUE(CFormat().CompactRepair());
}

// The moment the attack found: after compaction left write-ahead logging and before it took
// the writer lock, another instance opened the catalogue (which puts it back into that mode)
// and stored after the swap; its store was reported as done and went to the old file.
TEST_F(BuilderTest, AnInstanceThatOpensTheCatalogueWhileCompactionBeginsLosesNothing)
{
    ASSERT_TRUE(startBuilder());
    run(QStringLiteral("INSERT INTO Vondrel (ID, Title) VALUES (1, 'Kept')"));
    const QString name = QStringLiteral("other-instance");
    {
        // A plain Qt connection, so that compaction does not find it among this program's own
        // named ones and has to notice it through the file.
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        other.setDatabaseName(mdb());
        ASSERT_TRUE(other.open());
        vnbuilder::SetCompactionStepFunction([&] {
            // What the other instance's connection does when it finds the file out of the mode.
            QSqlQuery q(other);
            ASSERT_TRUE(q.exec(QStringLiteral("PRAGMA journal_mode=WAL")) && q.next());
            ASSERT_EQ(q.value(0).toString(), QStringLiteral("wal"));
            ASSERT_TRUE(q.exec(QStringLiteral("SELECT count(*) FROM Vondrel")));
        });
        CFormat f;
        const bool compacted = f.CompactRepair();
        // Taken out before the block ends, because the function refers to the connection declared
        // in it.
        vnbuilder::SetCompactionStepFunction({});
        EXPECT_FALSE(compacted);
        EXPECT_TRUE(f.CompactError().contains(QStringLiteral("in use by another program"))) << f.CompactError().toStdString();
        // Its store, reported as done, is in the catalogue.
        QSqlQuery q(other);
        // Uses the connection opened before the compaction. Had the files been swapped, this
        // insert would succeed in the old file and be missing from the catalogue.
        ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO Vondrel (ID, Title) VALUES (2, 'Stored by the other instance')")))
            << q.lastError().text().toStdString();
        // Qt wants queries and connection objects gone before removeDatabase, so the query is
        // emptied, the connection closed, and the name removed only after the block.
        q = QSqlQuery();
        other.close();
    }
    QSqlDatabase::removeDatabase(name);
    EXPECT_EQ(column(QStringLiteral("SELECT Title FROM Vondrel ORDER BY ID")),
              QStringList({"Kept", "Stored by the other instance"}));
    EXPECT_EQ(value(QStringLiteral("PRAGMA quick_check")), QVariant(QStringLiteral("ok")));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("Vondrel.cr"))));
}
