// Existing catalogues that differ from the definitions: repairs, the lookup constraints,
// the upgrade of the old crew tables, the format version and steps that fail.
#include "tests/catalog_builder/BuilderFixture.h"
#include "catalog/ChangeCounter.h"

#include <QSqlDatabase>

namespace {

// The create statement of a table, aimed at the fixture's scratch table.
QString fixtureSql(const QString &table)
{
    // A copy, since replace() edits in place. The table must be one that CatalogTable() knows, as
    // the result is used at once. Only the name in the head of the statement changes; columns,
    // defaults and constraints stay as defined, so a test can alter one detail and leave the rest
    // alike.
    QString sql = CatalogTable(table)->CreateSQL;
    return sql.replace(QStringLiteral("CREATE TABLE [%1]").arg(table), QStringLiteral("CREATE TABLE [vn_fixture]"));
}

// The main table as an older catalogue has it: no lookup constraints.
QString mainTableWithoutConstraints()
{
    // Cuts at the first constraint and puts back the closing bracket that the cut took away. This
    // relies on the constraints standing behind the last column: a column defined after them would
    // be lost too.
    const QString sql = fixtureSql(QStringLiteral("Vondrel"));
    return sql.left(sql.indexOf(QStringLiteral(", CONSTRAINT"))) + QLatin1Char(')');
}

} // namespace

TEST_F(BuilderTest, MissingColumnsAreAddedWithTheirDefaults)
{
    ASSERT_TRUE(startBuilder());
    // The row goes in before the columns are dropped, so the repair meets a table with data and
    // not an empty one.
    run(QStringLiteral("INSERT INTO Vondrel (ID, Title, UPC) VALUES (4, 'Kept', '123')"));
    // run() takes several statements parted by ;; which leaves the single semicolon free for
    // trigger bodies.
    run(QStringLiteral("ALTER TABLE Vondrel DROP COLUMN UPC;;ALTER TABLE Vondrel DROP COLUMN Uploaded;;"
                       "ALTER TABLE GenreList DROP COLUMN Description"));

    EXPECT_FALSE(CFormat().CreateDBStruct());
    EXPECT_TRUE(columns(QStringLiteral("Vondrel")).contains(QStringLiteral("UPC TEXT(15)")));
    EXPECT_TRUE(columns(QStringLiteral("Vondrel")).contains(QStringLiteral("Uploaded INTEGER")));
    EXPECT_TRUE(columns(QStringLiteral("GenreList")).contains(QStringLiteral("Description TEXT(50)")));
    // The old UPC '123' went with its column and cannot come back, so the new column reads NULL.
    // Uploaded has a default, and the row that was there before gets it: 0.
    EXPECT_EQ(table(QStringLiteral("SELECT ID, Title, UPC, Uploaded FROM Vondrel")), QStringList{QStringLiteral("4|Kept|NULL|0")});
    // Adding columns must not cost the table its lookups; all 13 are still declared.
    EXPECT_EQ(foreignKeyCount(QStringLiteral("Vondrel")), 13);
    EXPECT_TRUE(logLines(QStringLiteral("ERROR")).isEmpty()) << logLines().join('\n').toStdString();
}

TEST_F(BuilderTest, NarrowAndMistypedColumnsAreRebuiltKeepingRowsIdsKeysAndViews)
{
    ASSERT_TRUE(startBuilder());
    // Movie 7 is added and deleted to part two numbers: the highest ID left is 2, the highest ever
    // given out is 7. A rebuild that copied just the rows would go on with 3.
    run(QStringLiteral("INSERT INTO Vondrel (ID, Title, Studio) VALUES (1, 'Ocean''s Eleven', 'Disney'), (2, 'Amélie & Co', NULL), "
                       "(7, 'Gone', NULL);;DELETE FROM Vondrel WHERE ID = 7"));
    // Starting from the present definition keeps the difference down to two columns: a title that
    // is too narrow and a status of the wrong type.
    QString narrow = fixtureSql(QStringLiteral("Vondrel"));
    narrow.replace(QStringLiteral("[Title] TEXT(75)"), QStringLiteral("[Title] TEXT(50)"));
    narrow.replace(QStringLiteral("[Status] NUMERIC DEFAULT 0"), QStringLiteral("[Status] TEXT(5)"));
    reshape(QStringLiteral("Vondrel"), narrow);
    // In a TEXT column the 1 is stored as text. Once the column is NUMERIC again, SQLite turns it
    // into a number while the rows are copied, which typeof() shows below.
    run(QStringLiteral("UPDATE Vondrel SET Status = '1'"));
    // A list whose key is too narrow keeps its key, or the movies could no longer refer to it.
    QString studios = fixtureSql(QStringLiteral("StudioList"));
    reshape(QStringLiteral("StudioList"), studios.replace(QStringLiteral("TEXT(25)"), QStringLiteral("TEXT(20)")));
    // Makes sure the narrow shape is really in place; without it the checks after the repair would
    // pass with nothing repaired.
    ASSERT_TRUE(columns(QStringLiteral("Vondrel")).contains(QStringLiteral("Title TEXT(50)")));

    EXPECT_FALSE(CFormat().CreateDBStruct());
    EXPECT_TRUE(logLines(QStringLiteral("ERROR")).isEmpty()) << logLines().join('\n').toStdString();
    EXPECT_TRUE(columns(QStringLiteral("Vondrel")).contains(QStringLiteral("Title TEXT(75)")));
    EXPECT_TRUE(columns(QStringLiteral("Vondrel")).contains(QStringLiteral("Status NUMERIC")));
    EXPECT_TRUE(columns(QStringLiteral("StudioList")).contains(QStringLiteral("StudioName TEXT(25)")));
    EXPECT_EQ(table(QStringLiteral("SELECT ID, Title, typeof(Status) FROM Vondrel ORDER BY ID")),
              QStringList({"1|Ocean's Eleven|integer", "2|Amélie & Co|integer"}));
    // The 40 seeded studios come through the rebuild of their own table.
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM StudioList")).toInt(), 40);
    EXPECT_EQ(foreignKeyCount(QStringLiteral("Vondrel")), 13);
    // Three checks that the rebuilt keys still work: a lookup finds 'Disney' for 'disney', an
    // unknown studio is refused, and the list refuses a second spelling of an entry it has.
    EXPECT_TRUE(exec(QStringLiteral("INSERT INTO Vondrel (Title, Studio) VALUES ('New', 'disney')")));
    EXPECT_FALSE(exec(QStringLiteral("INSERT INTO Vondrel (Title, Studio) VALUES ('Bad', 'Nobody')")));
    EXPECT_FALSE(exec(QStringLiteral("INSERT INTO StudioList (StudioName) VALUES ('DISNEY')")));
    // The number of the deleted movie is not handed out again.
    EXPECT_EQ(value(QStringLiteral("SELECT ID FROM Vondrel WHERE Title = 'New'")).toInt(), 8);
    // SQLite drops a table's indexes together with the table, so a rebuild has to make them again.
    // The views are counted as well, since they read from the tables that were replaced.
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'idxVondrelTitle'")).toInt(), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'view'")).toInt(), 9);
    // Texts still compare without case after the rebuild.
    EXPECT_EQ(value(QStringLiteral("SELECT ID FROM Vondrel WHERE Title = 'OCEAN''S ELEVEN'")).toInt(), 1);
}

TEST_F(BuilderTest, AMissingTableIsCreatedAndExistingConstraintsStayQuiet)
{
    ASSERT_TRUE(startBuilder());
    run(QStringLiteral("INSERT INTO Vondrel (ID, Title) VALUES (3, 'Kept');;DROP TABLE BorrowedHistory"));
    // True tells that a table of the definitions had to be created. The cases here that only
    // repair columns, indexes or the change counter get false.
    EXPECT_TRUE(CFormat().CreateDBStruct());
    EXPECT_EQ(columns(QStringLiteral("BorrowedHistory")).size(), 9);
    EXPECT_EQ(foreignKeyCount(QStringLiteral("Vondrel")), 13);
    EXPECT_EQ(column(QStringLiteral("SELECT Title FROM Vondrel")), QStringList{QStringLiteral("Kept")});
    // The one line dates from the first start in startBuilder(). Creating the missing table, with
    // the 13 constraints already there, adds nothing to the log.
    EXPECT_EQ(logLines(), QStringList{QStringLiteral("INFO: Creating Database")});
}

TEST_F(BuilderTest, LookupConstraintsJoinAnOlderCatalogueAfterItsValuesJoinTheLists)
{
    ASSERT_TRUE(startBuilder());
    reshape(QStringLiteral("Vondrel"), mainTableWithoutConstraints());
    // The starting point has to be free of constraints, or the inserts below with unknown studios
    // and genres would be refused.
    ASSERT_EQ(foreignKeyCount(QStringLiteral("Vondrel")), 0);
    // Row 1 brings a studio and an owner the lists lack. Row 2 has missing values, an unknown
    // genre and an unknown region. Row 3 differs from known entries only in case and has an empty
    // owner. Row 5 lifts the highest number to 5 and goes again before row 4 is added. The dropped
    // table gives the pass something to create, hence the true it returns.
    run(QStringLiteral("INSERT INTO Vondrel (ID, Title, Studio, Owner, Genre, Region) VALUES "
                       "(1, 'A', 'Obscure Films', 'Jo', 'Action', 1), (2, 'B', NULL, NULL, 'Noir', 9), "
                       "(3, 'C', 'disney', '', 'noir', 1), (5, 'D''s', 'Obscure Films', 'Jo', NULL, 2);;"
                       "DELETE FROM Vondrel WHERE ID = 5;;INSERT INTO Vondrel (ID, Title, Studio) VALUES (4, 'E', 'Obscure Films');;"
                       "DROP TABLE BorrowedHistory"));

    EXPECT_TRUE(CFormat().CreateDBStruct());
    EXPECT_TRUE(logLines(QStringLiteral("ERROR")).isEmpty()) << logLines().join('\n').toStdString();
    EXPECT_EQ(foreignKeyCount(QStringLiteral("Vondrel")), 13);
    // Missing values take the first entry of their list: row 2 gets 'Anchor Bay', rows 2 and 4 get
    // 'Jo', who joined the owners from row 1, and row 4 gets the genre 'Action'. The region of row
    // 4 was not missing: the column default 1 had filled it at the insert. Spellings such as
    // 'disney' and 'noir' stay as the movie has them.
    EXPECT_EQ(table(QStringLiteral("SELECT ID, Studio, Owner, Genre, Region FROM Vondrel ORDER BY ID")),
              QStringList({"1|Obscure Films|Jo|Action|1", "2|Anchor Bay|Jo|Noir|9", "3|disney||noir|1",
                           "4|Obscure Films|Jo|Action|1"}));
    // 'disney' in row 3 counts as the entry 'Disney', so no second spelling is added; 'Obscure
    // Films', used by two movies, joins once.
    EXPECT_EQ(column(QStringLiteral("SELECT StudioName FROM StudioList WHERE StudioName LIKE 'obscure%' OR StudioName LIKE 'disney' "
                                    "ORDER BY StudioName")),
              QStringList({"Disney", "Obscure Films"}));
    // An empty text is a value of its own: it joins the list and stays; only a missing
    // value takes the list's first entry.
    EXPECT_EQ(column(QStringLiteral("SELECT OwnerName FROM OwnerList ORDER BY rowid")), QStringList({"Jo", ""}));
    // The comparison ignores case, so a count of 1 also rules out a separate entry for the 'noir'
    // of row 3.
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM GenreList WHERE Genre = 'Noir'")).toInt(), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM EncodingList WHERE Region = 9")).toInt(), 1);
    EXPECT_FALSE(exec(QStringLiteral("INSERT INTO Vondrel (Title, Studio) VALUES ('x', 'Nobody')")));
    // Rows and numbers survive the rebuild; a new movie continues after the highest ever used.
    run(QStringLiteral("INSERT INTO Vondrel (Title) VALUES ('New')"));
    // Movies 1 to 4 are left and 5 was deleted; 6 shows that the rebuild carried over the highest
    // number and did not work it out from the rows.
    EXPECT_EQ(value(QStringLiteral("SELECT ID FROM Vondrel WHERE Title = 'New'")).toInt(), 6);
}

TEST_F(BuilderTest, AnEmptyOwnerListLeavesOnlyItsConstraintOut)
{
    ASSERT_TRUE(startBuilder());
    // Without the constraints, the pass has to decide for each lookup whether it can be declared.
    reshape(QStringLiteral("Vondrel"), mainTableWithoutConstraints());
    // The first studio left is one with an apostrophe.
    run(QStringLiteral("DELETE FROM StudioList WHERE rowid < (SELECT rowid FROM StudioList WHERE StudioName = ?)"),
        {QStringLiteral("Lions' Gate Films")});
    // Both values are missing, but only the studios have a first entry to offer; a new catalogue
    // has no owners. Dropping Security is again what makes the pass return true.
    run(QStringLiteral("INSERT INTO Vondrel (ID, Title, Studio, Owner) VALUES (1, 'A', NULL, NULL);;DROP TABLE Security"));

    EXPECT_TRUE(CFormat().CreateDBStruct());
    EXPECT_TRUE(logLines(QStringLiteral("ERROR")).isEmpty()) << logLines().join('\n').toStdString();
    EXPECT_EQ(foreignKeyCount(QStringLiteral("Vondrel")), 12);
    // Confirms that the one lookup missing from the 13 is the owner's. The column is called from,
    // an SQL keyword, hence the brackets.
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM pragma_foreign_key_list('Vondrel') WHERE [from] = 'Owner'")).toInt(), 0);
    // The studio arrives with its apostrophe whole, so the fill-in copes with quotes in a value.
    // The owner stays NULL, since there was no entry to take.
    EXPECT_EQ(table(QStringLiteral("SELECT Studio, Owner FROM Vondrel")), QStringList{QStringLiteral("Lions' Gate Films|NULL")});
}

TEST_F(BuilderTest, OldCrewTablesMoveIntoPeopleListOnce)
{
    ASSERT_TRUE(startBuilder());
    // Without vndbver the catalogue counts as old. Ann Lee directs two movies, which must stay two
    // rows, and Bo O'Hara brings a quote. The view is made again over DirectorList, as an old
    // catalogue has it, and would stop working once that table is gone.
    run(QStringLiteral(
        "DROP TABLE vndbver;;"
        "CREATE TABLE DirectorList (DirectorName TEXT(50), Title TEXT(75), ID NUMERIC);;"
        "INSERT INTO DirectorList VALUES ('Ann Lee', 'A', 1), ('Bo O''Hara', 'B', 2), ('Ann Lee', 'C', 3);;"
        "CREATE TABLE ExecProducerList (ExecProducerName TEXT(50), Title TEXT(75), ID NUMERIC);;"
        "INSERT INTO ExecProducerList VALUES ('Cy', 'A', 1);;"
        "DROP VIEW DirectorCounts;;"
        "CREATE VIEW DirectorCounts AS SELECT DirectorName, count(*) AS theCount FROM DirectorList GROUP BY DirectorName"));

    CFormat f;
    EXPECT_EQ(f.DBVersion(), QStringLiteral("1.0c"));
    EXPECT_FALSE(f.CreateDBStruct());
    EXPECT_TRUE(logLines(QStringLiteral("ERROR")).isEmpty()) << logLines().join('\n').toStdString();
    // LID follows the order of insertion: the directors move first, then the executive producers.
    // The position text depends on the table a row came from, and the old ID becomes TID.
    EXPECT_EQ(table(QStringLiteral("SELECT Name, Position, Title, TID FROM PeopleList ORDER BY LID")),
              QStringList({"Ann Lee|Director|A|1", "Bo O'Hara|Director|B|2", "Ann Lee|Director|C|3",
                           "Cy|Executive Producer|A|1"}));
    // The old tables go once their rows have moved, which leaves a later start nothing to move
    // twice.
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name IN ('DirectorList', 'ExecProducerList')")).toInt(), 0);
    // The view now reads PeopleList and still sorts by rising count, so Bo O'Hara with 1 comes
    // before Ann Lee with 2.
    EXPECT_EQ(table(QStringLiteral("SELECT * FROM DirectorCounts")), QStringList({"Bo O'Hara|1", "Ann Lee|2"}));
    EXPECT_EQ(column(QStringLiteral("SELECT Version FROM vndbver")), QStringList{QStringLiteral("1.0")});

    // A second start on the upgraded file: it reads version 1.0, and the crew rows remain 4 and do
    // not become 8.
    CFormat next;
    EXPECT_EQ(next.DBVersion(), QStringLiteral("1.0"));
    EXPECT_FALSE(next.CreateDBStruct());
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM PeopleList")).toInt(), 4);
}

TEST_F(BuilderTest, TheVersionIsMarkedCurrentOnlyAfterTheUpgradeSucceeded)
{
    ASSERT_TRUE(startBuilder());
    // An old table the upgrade cannot read: it fails, is logged and is tried again next time.
    run(QStringLiteral("DELETE FROM vndbver;;CREATE TABLE WriterList (Scribe TEXT(50), Title TEXT(75), ID NUMERIC);;"
                       "INSERT INTO WriterList VALUES ('Cy', 'A', 1)"));
    CFormat first;
    EXPECT_EQ(first.DBVersion(), QStringLiteral("1.0c"));  // an empty version table is no obstacle
    EXPECT_FALSE(first.CreateDBStruct());
    const QStringList errors = logLines(QStringLiteral("ERROR"));
    ASSERT_EQ(errors.size(), 1) << logLines().join('\n').toStdString();
    EXPECT_TRUE(errors.first().startsWith(QStringLiteral("ERROR: CFormat::VersionChanges:moving WriterList:"))) << errors.first().toStdString();
    // After the failure the version table is still empty, the old row is still in WriterList and
    // nothing has reached PeopleList, so the next start finds the same state and can try the whole
    // move again.
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM vndbver")).toInt(), 0);
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM WriterList")).toInt(), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM PeopleList")).toInt(), 0);

    // The rename gives the column the name the upgrade reads. Nothing else changes, so the success
    // of the second start is due to the retry.
    run(QStringLiteral("ALTER TABLE WriterList RENAME COLUMN Scribe TO WriterName"));
    CFormat second;
    EXPECT_EQ(second.DBVersion(), QStringLiteral("1.0c"));
    second.CreateDBStruct();
    EXPECT_EQ(column(QStringLiteral("SELECT Version FROM vndbver")), QStringList{QStringLiteral("1.0")});
    EXPECT_EQ(table(QStringLiteral("SELECT Name, Position FROM PeopleList")), QStringList{QStringLiteral("Cy|Writer")});

    // Any other version text asks for the upgrade, which then marks the catalogue current.
    run(QStringLiteral("UPDATE vndbver SET Version = '0.9'"));
    CFormat older;
    EXPECT_EQ(older.DBVersion(), QStringLiteral("0.9"));
    older.CreateDBStruct();
    // Asked of a new object, so the answer comes from the file and not from the one that did the
    // upgrade.
    EXPECT_EQ(CFormat().DBVersion(), QStringLiteral("1.0"));
}

TEST_F(BuilderTest, AStepThatCanNeverSucceedIsLoggedOnceWithoutRetries)
{
    ASSERT_TRUE(startBuilder());
    // Tables and views share one set of names in SQLite, so a view called BorrowedHistory blocks
    // the table of that name at each try. The running time ':00' is bait for another step, to show
    // that the pass goes on after the failure.
    run(QStringLiteral("INSERT INTO Vondrel (ID, Title, RunningTime) VALUES (1, 'a', ':00');;"
                       "DROP TABLE BorrowedHistory;;CREATE VIEW BorrowedHistory AS SELECT 1 AS x"));
    EXPECT_FALSE(CFormat().CreateDBStruct());
    // The fixture notes the waits between tries. None here: an error that waiting cannot cure is
    // not repeated, unlike the lock in the next case.
    EXPECT_TRUE(pauses.isEmpty());
    const QStringList errors = logLines(QStringLiteral("ERROR"));
    ASSERT_EQ(errors.size(), 1) << logLines().join('\n').toStdString();
    EXPECT_TRUE(errors.first().startsWith(QStringLiteral("ERROR: CFormat::CreateDBStruct:table BorrowedHistory:"))) << errors.first().toStdString();
    // The other steps still ran.
    EXPECT_EQ(value(QStringLiteral("SELECT RunningTime FROM Vondrel")), QVariant(QStringLiteral("0:00")));
}

TEST_F(BuilderTest, ALockedCatalogueIsTriedElevenTimesThenLogged)
{
    ASSERT_TRUE(startBuilder());
    run(QStringLiteral("INSERT INTO Vondrel (ID, Title, RunningTime) VALUES (1, 'a', ':00')"));
    {
        // BEGIN IMMEDIATE takes the write lock and holds it, while others may still read. The
        // builder can therefore open the catalogue and look at it, and fails at its first write,
        // which the log names as the stored queries.
        vntest::PlainConnection other(mdb(), QStringLiteral("other-program"));
        // This exec() returns the error text, so an empty string means that the lock is held.
        ASSERT_EQ(other.exec(QStringLiteral("BEGIN IMMEDIATE")), QString());
        EXPECT_FALSE(CFormat().CreateDBStruct());
        // Eleven waits of 50 for the whole call. Together with the single error below this shows
        // that the pass ends at a lock that stays: if later steps had been tried in the same way,
        // there would be 22 waits or more.
        EXPECT_EQ(pauses, QVector<int>(11, 50));
        const QStringList errors = logLines(QStringLiteral("ERROR"));
        ASSERT_EQ(errors.size(), 1) << logLines().join('\n').toStdString();
        EXPECT_TRUE(errors.first().startsWith(QStringLiteral("ERROR: CFormat::CreateDBStruct:stored queries:"))) << errors.first().toStdString();
        // The lock has to go before the second call, which is expected to write at its first try.
        other.exec(QStringLiteral("ROLLBACK"));
    }
    // Leaves only the waits of the next call in the list.
    pauses.clear();
    EXPECT_FALSE(CFormat().CreateDBStruct());
    EXPECT_TRUE(pauses.isEmpty());
    // The log keeps growing over both calls, so 1 is still the error from the locked one; the
    // second added none.
    EXPECT_EQ(logLines(QStringLiteral("ERROR")).size(), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT RunningTime FROM Vondrel")), QVariant(QStringLiteral("0:00")));
}

TEST_F(BuilderTest, AFileThatIsNoCatalogueIsReportedAndLeftAlone)
{
    // The length is passed because the text holds zero bytes, where a plain C string would end: 4
    // bytes and 15 characters make 19. The filler gives the file some size, so it is not taken for
    // an empty one.
    const QByteArray jet = QByteArray("\x00\x01\x00\x00Standard Jet DB", 19) + QByteArray(2048, 'x');
    writeFile(QStringLiteral("Vondrel.mdb"), jet);
    CFormat f;
    // False, as no new file is made where one exists, whatever it holds.
    EXPECT_FALSE(f.CreateDB(false));
    EXPECT_FALSE(f.CreateDBStruct());
    // A file of the wrong kind does not change by waiting, so there are no retries.
    EXPECT_TRUE(pauses.isEmpty());
    const QStringList errors = logLines(QStringLiteral("ERROR"));
    // Two errors from two places: reading the version and opening the catalogue for the repairs.
    // CreateDB() adds none of its own.
    ASSERT_EQ(errors.size(), 2) << logLines().join('\n').toStdString();
    EXPECT_TRUE(errors.at(0).startsWith(QStringLiteral("ERROR: CFormat::AcquireDBVersion:")));
    EXPECT_TRUE(errors.at(1).startsWith(QStringLiteral("ERROR: CFormat::CreateDBStruct:opening the catalogue:")));
    EXPECT_TRUE(errors.at(1).contains(QStringLiteral("not a Vondrel catalogue")));
    // Compared byte for byte, since the file may be somebody's data in another format.
    EXPECT_EQ(readFile(QStringLiteral("Vondrel.mdb")), jet);
}

// The counter as an earlier build made it (no token; triggers that only count) is brought
// up to date at the next start without a warning, keeping its generation and count; until
// then it is not read as whole.
TEST_F(BuilderTest, AnEarlierBuildsCounterGetsItsTokenAtTheNextStart)
{
    ASSERT_TRUE(startBuilder());
    run(QStringLiteral("INSERT INTO Vondrel (ID, Title) VALUES (1, 'Kept')"));
    // Read before the counter is taken apart: value 0 is the generation, value 1 the count.
    const QVariantList before = rows(QStringLiteral("SELECT Generation, Changes FROM ChangeCounter")).value(0);
    // The order matters: the two values wait in a helper table while the counter is dropped and
    // made again without its token column, then they go back and the helper goes.
    QString sql = QStringLiteral("CREATE TABLE OldCounter AS SELECT Generation, Changes FROM ChangeCounter;;DROP TABLE ChangeCounter;;"
                                 "CREATE TABLE [ChangeCounter] ([Generation] TEXT NOT NULL, [Changes] INTEGER NOT NULL DEFAULT 0);;"
                                 "INSERT INTO ChangeCounter SELECT Generation, Changes FROM OldCounter;;DROP TABLE OldCounter");
    // Replaces the three triggers of each counted table with ones that raise the count and leave
    // the token out. For Vondrel and Insert this makes trgVondrelInsert, AFTER INSERT ON
    // [Vondrel].
    for (const QString &t : catalog::CountedTables())
        for (const QString &e : {QStringLiteral("Insert"), QStringLiteral("Update"), QStringLiteral("Delete")})
            sql += QStringLiteral(";;DROP TRIGGER [trg%1%2];;CREATE TRIGGER [trg%1%2] AFTER %3 ON [%1] BEGIN UPDATE [ChangeCounter] "
                                  "SET [Changes] = [Changes] + 1; END")
                       .arg(t, e, e.toUpper());
    run(sql);
    EXPECT_FALSE(catalog::ReadChangeMark(mdb()).ok());

    EXPECT_FALSE(CFormat().CreateDBStruct());
    const auto m = catalog::ReadChangeMark(mdb());
    ASSERT_TRUE(m.ok()) << m.error.toStdString();
    // The generation tells one catalogue's count from another's. A new one here would make a mere
    // upgrade look like a different catalogue.
    EXPECT_EQ(m.value.generation, before.value(0).toString());
    // Kept, and counted on by the repairs that ran after it.
    EXPECT_GE(m.value.changes, before.value(1).toLongLong());
    // The mark gives the token as 16 characters; the column itself holds 8 bytes, as the dump in
    // test_schema.cpp checks.
    EXPECT_EQ(m.value.token.size(), 16);
    run(QStringLiteral("UPDATE Vondrel SET Title = 'Changed'"));
    const auto after = catalog::ReadChangeMark(mdb());
    // One row updated is one change. The token must differ too, which shows that the new triggers
    // have replaced the counting-only ones.
    EXPECT_EQ(after.value.changes, m.value.changes + 1);
    EXPECT_NE(after.value.token, m.value.token);
    for (const QString &l : logLines())
        EXPECT_FALSE(l.startsWith(QStringLiteral("WARNING"))) << l.toStdString();
    // Started again: as made now, left alone.
    EXPECT_FALSE(CFormat().CreateDBStruct());
    // A start that finds nothing to repair changes no counted row, so the mark reads the same
    // before and after.
    EXPECT_EQ(catalog::ReadChangeMark(mdb()).value.text(), after.value.text());
}

// An older catalogue gets the indexes of the start-up reads and the change counter, and
// keeps its rows; a catalogue made anew starts another count.
TEST_F(BuilderTest, AnOlderCatalogueGetsTheNewIndexesAndTheChangeCounter)
{
    ASSERT_TRUE(startBuilder());
    const QString firstGeneration = value(QStringLiteral("SELECT Generation FROM ChangeCounter")).toString();
    EXPECT_EQ(firstGeneration.size(), 16);
    // The missing running time gives the repair one row to write, and so the new counter one
    // change to count.
    run(QStringLiteral("INSERT INTO Vondrel (ID, Title, Status, RunningTime) VALUES (1, 'Kept', 1, NULL)"));
    const QStringList added{QStringLiteral("idxVondrelStatus"), QStringLiteral("idxVondrelRunningTime"),
                            QStringLiteral("idxVondrelList"), QStringLiteral("idxPeopleListName"),
                            QStringLiteral("idxActorCharacterListName")};
    QString drop;
    // A trigger belongs to the table it watches, so dropping ChangeCounter would leave the
    // triggers on the movies in place, writing to a table that is gone. They are looked up by
    // type, which spares the test a list of names.
    for (const QString &t : column(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'trigger'")))
        drop += QStringLiteral("DROP TRIGGER [%1];;").arg(t);
    run(drop + QStringLiteral("DROP TABLE ChangeCounter;;DROP TABLE StatusCounts;;DROP INDEX idxVondrelStatus;;"
                              "DROP INDEX idxVondrelRunningTime;;DROP INDEX idxVondrelList;;DROP INDEX idxPeopleListName;;"
                              "DROP INDEX idxActorCharacterListName"));

    EXPECT_FALSE(CFormat().CreateDBStruct());
    for (const QString &ix : added)
        EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = ?"), {ix}).toInt(), 1)
            << ix.toStdString();
    // All triggers of the catalogue, including those that keep StatusCounts, such as
    // trgVondrelDeleteStatus.
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'trigger'")).toInt(), 12);
    // The movie was there before the table of counts was made again, so this row comes from
    // counting what exists and not from a trigger.
    EXPECT_EQ(table(QStringLiteral("SELECT Status, Titles FROM StatusCounts")), QStringList{QStringLiteral("1|1")});
    EXPECT_EQ(table(QStringLiteral("SELECT Title, RunningTime FROM Vondrel")), QStringList{QStringLiteral("Kept|0:00")});
    // The running-time repair came after the counter, and counted.
    const QVariantList counter = rows(QStringLiteral("SELECT Generation, Changes FROM ChangeCounter")).value(0);
    // A new counter starts at 0, and the repair of one running time makes it 1. The counter
    // therefore has to be in place before the data repairs run.
    EXPECT_EQ(counter.value(1).toLongLong(), 1);
    run(QStringLiteral("UPDATE Vondrel SET Status = 0"));
    EXPECT_EQ(value(QStringLiteral("SELECT Changes FROM ChangeCounter")).toLongLong(), 2);
    // The update moves the movie from status 1 to 0. The row of a status that no movie has any
    // more stays with a count of 0.
    EXPECT_EQ(table(QStringLiteral("SELECT Status, Titles FROM StatusCounts ORDER BY Status")), QStringList({"0|1", "1|0"}));

    // Counts that went wrong while a trigger was gone are made afresh.
    run(QStringLiteral("DROP TRIGGER trgVondrelDeleteStatus;;DELETE FROM Vondrel"));
    // With its trigger gone, the delete left StatusCounts saying that one movie has status 0. The
    // start compares and counts again, and as no movies are left, no rows are left either.
    EXPECT_FALSE(CFormat().CreateDBStruct());
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM StatusCounts")).toInt(), 0);
    // The old counter was dropped, so its count is lost; another generation keeps a reader from
    // comparing the new count with an old mark.
    EXPECT_NE(counter.value(0).toString(), firstGeneration);
    // One row after two repairs: the second start found the counter there and did not add another.
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM ChangeCounter")).toInt(), 1);
    EXPECT_EQ(logLines(), QStringList{QStringLiteral("INFO: Creating Database")});
}
