// The catalogue's own change counter: every insert, update and delete on the movie, cast
// and crew tables moves it, whichever connection or program makes the change.
#include "catalog/ChangeCounter.h"
#include "catalog/MovieStore.h"
#include "catalog/SqlUtil.h"
#include "tests/catalog/CatalogFixture.h"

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
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other-program"));
        other.setDatabaseName(mdb());
        ASSERT_TRUE(other.open());
        QSqlQuery q(other);
        EXPECT_TRUE(q.exec(QStringLiteral("DELETE FROM Vondrel WHERE ID = 1")));
        q = QSqlQuery();
        other.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("other-program"));
    EXPECT_EQ(ReadChangeMark(reader.db()).changes, before.changes + 1);
}

TEST_F(ChangeCounterTest, ACatalogueWithoutAWholeCounterCannotBeRead)
{
    EXPECT_TRUE(mark().changes >= 0);
    run(QStringLiteral("DROP TRIGGER trgPeopleListDelete"));
    const Outcome<ChangeMark> m = ReadChangeMark(mdb());
    EXPECT_FALSE(m.ok());
    EXPECT_TRUE(m.error.contains(QStringLiteral("change counter"))) << m.error.toStdString();
}

} // namespace
