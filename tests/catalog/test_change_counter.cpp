// The catalogue's own change counter: every insert, update and delete on the movie, cast
// and crew tables moves it, whichever connection or program makes the change.
#include "catalog/ChangeCounter.h"
#include "catalog/MovieStore.h"
#include "catalog/SqlUtil.h"
#include "tests/catalog/CatalogFixture.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>

namespace {

using namespace catalog;

class ChangeCounterTest : public CatalogTest {
protected:
    ChangeMark mark()
    {
        const Outcome<ChangeMark> m = ReadChangeMark(mdb());
        EXPECT_TRUE(m.ok()) << m.error.toStdString();
        return m.value;
    }
};

TEST_F(ChangeCounterTest, EveryInsertUpdateAndDeleteOnTheThreeTablesMovesIt)
{
    run(QStringLiteral("INSERT INTO Vondrel (ID, Title, Status) VALUES (1, 'One', 1)"));
    run(QStringLiteral("INSERT INTO ActorCharacterList (ActorName, Title, ID) VALUES ('Kept', 'One', 1)"));
    run(QStringLiteral("INSERT INTO PeopleList (Name, Position, Title, TID) VALUES ('Kept', 'Director', 'One', 1)"));
    struct Change {
        const char *what;
        const char *sql;
    };
    const Change changes[] = {
        {"movie inserted", "INSERT INTO Vondrel (ID, Title) VALUES (2, 'Two')"},
        {"movie updated", "UPDATE Vondrel SET Title = 'Deux' WHERE ID = 2"},
        {"movie status changed", "UPDATE Vondrel SET Status = 0 WHERE ID = 1"},
        {"movie deleted", "DELETE FROM Vondrel WHERE ID = 2"},
        {"cast inserted", "INSERT INTO ActorCharacterList (ActorName, Title, ID) VALUES ('Ann', 'One', 1)"},
        {"cast updated", "UPDATE ActorCharacterList SET CharacterName = 'Boss' WHERE ActorName = 'Ann'"},
        {"cast deleted", "DELETE FROM ActorCharacterList WHERE ActorName = 'Ann'"},
        {"crew inserted", "INSERT INTO PeopleList (Name, Position, Title, TID) VALUES ('Bo', 'Writer', 'One', 1)"},
        {"crew updated", "UPDATE PeopleList SET Position = 'Producer' WHERE Name = 'Bo'"},
        {"crew deleted", "DELETE FROM PeopleList WHERE Name = 'Bo'"},
    };
    for (const Change &c : changes) {
        const ChangeMark before = mark();
        run(QString::fromLatin1(c.sql));
        const ChangeMark after = mark();
        EXPECT_EQ(after.generation, before.generation) << c.what;
        EXPECT_GT(after.changes, before.changes) << c.what;
    }
    // Reading, and changes to other tables, leave it as it is.
    const ChangeMark before = mark();
    EXPECT_TRUE(ReadStatusCounts(mdb()).ok());
    run(QStringLiteral("INSERT INTO StudioList (StudioName, UseDefault) VALUES ('Acme', 0)"));
    run(QStringLiteral("INSERT INTO VondrelCopy (ID, Title) VALUES (1, 'One')"));
    EXPECT_EQ(mark().text(), before.text());
}

TEST_F(ChangeCounterTest, AChangeThroughAnotherConnectionIsSeenByAnOpenOne)
{
    run(QStringLiteral("INSERT INTO Vondrel (ID, Title) VALUES (1, 'One')"));
    DbConnection reader(mdb(), DbOpenMode::ReadOnly, QStringLiteral("reader"));
    ASSERT_TRUE(reader.isOpen());
    const ChangeMark before = ReadChangeMark(reader.db());
    {
        // As another program would: a plain connection, none of our settings.
        vntest::PlainConnection other(mdb(), QStringLiteral("other-program"));
        ASSERT_TRUE(other.isOpen());
        EXPECT_EQ(other.exec(QStringLiteral("DELETE FROM Vondrel WHERE ID = 1")), QString());
    }
    EXPECT_EQ(ReadChangeMark(reader.db()).changes, before.changes + 1);
}

// A backup put back and changed as often as the catalogue was since the backup reaches the
// same count; its mark still differs, so what was made from the newer state is not taken
// for current. A whole copy of one state (a compaction, a backup not changed since) keeps it.
TEST_F(ChangeCounterTest, ACopyPutBackAndChangedAsOftenSinceHasAnotherMark)
{
    run(QStringLiteral("INSERT INTO Vondrel (ID, Title) VALUES (1, 'One')"));
    const QString backup = path(QStringLiteral("backup.mdb"));
    run(QStringLiteral("VACUUM INTO ?"), {backup});
    const ChangeMark atBackup = mark();
    EXPECT_EQ(atBackup.token.size(), 16);
    const Outcome<ChangeMark> copied = ReadChangeMark(backup);
    ASSERT_TRUE(copied.ok()) << copied.error.toStdString();
    EXPECT_EQ(copied.value.text(), atBackup.text());

    for (int i = 0; i < 5; ++i)
        run(QStringLiteral("INSERT INTO Vondrel (ID, Title) VALUES (?, 'Newer')"), {10 + i});
    const ChangeMark newer = mark();

    for (const QString &f : QStringList{mdb(), mdb() + QStringLiteral("-wal"), mdb() + QStringLiteral("-shm")})
        QFile::remove(f);
    ASSERT_TRUE(QFile::copy(backup, mdb()));
    EXPECT_EQ(mark().text(), atBackup.text());
    for (int i = 0; i < 5; ++i)
        run(QStringLiteral("UPDATE Vondrel SET Title = ? WHERE ID = 1"), {QStringLiteral("Other %1").arg(i)});
    const ChangeMark other = mark();
    EXPECT_EQ(other.generation, newer.generation);
    EXPECT_EQ(other.changes, newer.changes);
    EXPECT_NE(other.token, newer.token);
    EXPECT_NE(other.text(), newer.text());
}

TEST_F(ChangeCounterTest, ACatalogueWithoutAWholeCounterCannotBeRead)
{
    EXPECT_TRUE(mark().changes >= 0);
    run(QStringLiteral("DROP TRIGGER trgPeopleListDelete"));
    const Outcome<ChangeMark> m = ReadChangeMark(mdb());
    EXPECT_FALSE(m.ok());
    EXPECT_TRUE(m.error.contains(QStringLiteral("change counter"))) << m.error.toStdString();
}

// A counted table renamed takes its triggers along: the live table's changes go uncounted,
// so the counter is not whole, and each misplaced or changed trigger is named.
TEST_F(ChangeCounterTest, TriggersOnARenamedTableOrChangedMakeNoWholeCounter)
{
    run(QStringLiteral("ALTER TABLE PeopleList RENAME TO OldCrew"));
    run(QStringLiteral("CREATE TABLE PeopleList AS SELECT * FROM OldCrew"));
    run(QStringLiteral("DROP TRIGGER trgVondrelInsert"));
    run(QStringLiteral("CREATE TRIGGER trgVondrelInsert AFTER INSERT ON Vondrel BEGIN SELECT 1; END"));
    EXPECT_FALSE(ReadChangeMark(mdb()).ok());
    DbConnection c(mdb(), DbOpenMode::ReadOnly, QStringLiteral("test"));
    ASSERT_TRUE(c.isOpen());
    EXPECT_EQ(ChangeCounterFindings(c.db()),
              (QStringList{QStringLiteral("the trigger trgVondrelInsert is not as made"),
                           QStringLiteral("the trigger trgPeopleListInsert is on the table \"OldCrew\" instead of PeopleList"),
                           QStringLiteral("the trigger trgPeopleListUpdate is on the table \"OldCrew\" instead of PeopleList"),
                           QStringLiteral("the trigger trgPeopleListDelete is on the table \"OldCrew\" instead of PeopleList")}));
    EXPECT_TRUE(StatusCountFindings(c.db()).isEmpty());
}

} // namespace

namespace {

// The titles per status that the catalogue keeps agree, after every kind of change, with
// a count of the movies themselves.
TEST_F(ChangeCounterTest, KeptStatusCountsFollowEveryChange)
{
    const auto counted = [this] {
        QStringList out;
        for (const QVariantList &r : rows(QStringLiteral("SELECT Status, Count(Title) FROM Vondrel WHERE Status IS NOT NULL "
                                                         "GROUP BY Status HAVING Count(Title) > 0 ORDER BY Status")))
            out << r.at(0).toString() + QLatin1Char('=') + r.at(1).toString();
        return out;
    };
    const auto kept = [this] {
        QStringList out;
        for (const QVariantList &r : rows(QStringLiteral("SELECT Status, Titles FROM StatusCounts WHERE Titles <> 0 ORDER BY Status")))
            out << r.at(0).toString() + QLatin1Char('=') + r.at(1).toString();
        return out;
    };
    const char *const changes[] = {
        "INSERT INTO Vondrel (ID, Title, Status) VALUES (1, 'One', 1), (2, 'Two', 1), (3, 'Three', -2)",
        "INSERT INTO Vondrel (ID, Title, Status) VALUES (4, NULL, 1), (5, 'Five', NULL)",
        "UPDATE Vondrel SET Status = 0 WHERE ID = 1",
        "UPDATE Vondrel SET Title = NULL WHERE ID = 2",
        "UPDATE Vondrel SET Title = 'Four' WHERE ID = 4",
        "UPDATE Vondrel SET Status = -1, Title = 'Drei' WHERE ID = 3",
        "UPDATE Vondrel SET Plot = 'no count' WHERE ID = 3",
        "UPDATE Vondrel SET Status = 1 WHERE ID = 5",
        "DELETE FROM Vondrel WHERE ID = 1",
        "DELETE FROM Vondrel WHERE ID = 2",
    };
    for (const char *sql : changes) {
        run(QString::fromLatin1(sql));
        EXPECT_EQ(kept(), counted()) << sql;
    }
    const Outcome<StatusCounts> n = ReadStatusCounts(mdb());
    ASSERT_TRUE(n.ok()) << n.error.toStdString();
    EXPECT_EQ(n.value.InLibrary, 2);
    EXPECT_EQ(n.value.Ordered, 1);
    EXPECT_EQ(n.value.Borrowed + n.value.Desired, 0);

    // A catalogue that keeps no counts is counted through the status index, alike.
    run(QStringLiteral("DROP TRIGGER trgVondrelUpdateStatus"));
    const Outcome<StatusCounts> again = ReadStatusCounts(mdb());
    EXPECT_EQ(again.value.InLibrary, 2);
    EXPECT_EQ(again.value.Ordered, 1);
}

} // namespace
