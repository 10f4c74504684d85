// The library tree's bulk read on a real catalogue.
#include "catalog/MovieList.h"
#include "core/ForeignFile.h"
#include "core/TextOrder.h"
#include "tests/catalog/CatalogFixture.h"
#include "tests/support/MovieQueryTestSeam.h"

#include <QFile>
#include <QScopeGuard>

#include <atomic>

using namespace catalog;

class MovieListTest : public CatalogTest {
protected:
    void SetUp() override
    {
        CatalogTest::SetUp();
        run(QStringLiteral("INSERT INTO FormatList (Format, UseDefault) VALUES ('Laser', 0), ('Blu-ray', 0)"));
    }
    void movie(qint32 id, const QVariant &title, const QVariant &format, const QVariant &status)
    {
        run(QStringLiteral("INSERT INTO Vondrel (ID, Title, Format, Status) VALUES (?, ?, ?, ?)"), {id, title, format, status},
            false);
    }
    static QVariant null() { return QVariant(QMetaType(QMetaType::QString)); }
    static QStringList titles(const MovieList &l)
    {
        QStringList out;
        for (const MovieListEntry &e : l.Movies)
            out << e.Title;
        return out;
    }
};

TEST_F(MovieListTest, FormatsAsStoredInTheCataloguesOrderAndMoviesByTitle)
{
    movie(1, QStringLiteral("zebra"), QStringLiteral("VHS"), 1);
    movie(2, QStringLiteral("Alien"), QStringLiteral("DVD"), -2);
    movie(3, QStringLiteral("alien"), QStringLiteral("dvd"), 0);
    movie(4, null(), QStringLiteral("Laser"), null());
    movie(5, QStringLiteral("Ärger"), null(), QStringLiteral("x"));
    movie(6, QStringLiteral("Blue"), QStringLiteral("Blu-ray"), -1);

    const Outcome<MovieList> read = ReadMovieList(mdb());
    ASSERT_TRUE(read.ok()) << read.error.toStdString();
    // "dvd" and "DVD" are two formats; Null sorts first and reads as empty.
    EXPECT_EQ(read.value.Formats, QStringList({"", "Blu-ray", "DVD", "dvd", "Laser", "VHS"}));

    // Title order without regard to case or accents; a Null title lists as empty, first.
    EXPECT_EQ(titles(read.value), QStringList({"", "Alien", "alien", "Ärger", "Blue", "zebra"}));
    const MovieListEntry &nullTitle = read.value.Movies.first();
    EXPECT_EQ(nullTitle.ID, 4);
    EXPECT_EQ(nullTitle.Format, QStringLiteral("Laser"));
    EXPECT_EQ(nullTitle.Status, std::nullopt);
    const auto byId = [&](qint32 id) {
        for (const MovieListEntry &e : read.value.Movies)
            if (e.ID == id)
                return e;
        return MovieListEntry{};
    };
    EXPECT_EQ(byId(2).Status, MovieStatus::Desired);
    EXPECT_EQ(byId(5).Status, std::nullopt);  // not a number
    EXPECT_EQ(byId(5).Format, QString());
    EXPECT_EQ(byId(6).Status, MovieStatus::Ordered);
}

TEST_F(MovieListTest, AStatementWithBoundValuesSelectsTheMoviesButEveryFormatStays)
{
    movie(1, QStringLiteral("O'Brien's & Co"), QStringLiteral("VHS"), 1);
    movie(2, QStringLiteral("Other"), QStringLiteral("DVD"), 1);
    run(QStringLiteral("INSERT INTO ActorCharacterList (ActorName, CharacterName, Title, ID) VALUES ('Ann', NULL, "
                       "'O''Brien''s & Co', 1), ('Ann', 'X', 'O''Brien''s & Co', 1)"));
    const QString search = QStringLiteral(
        "SELECT DISTINCT Vondrel.* FROM (ActorCharacterList INNER JOIN Vondrel ON ActorCharacterList.Title=Vondrel.Title) "
        "WHERE ([ActorCharacterList].[ActorName] LIKE ?)");
    const Outcome<MovieList> read = ReadMovieList(mdb(), QueryOf(search, {QStringLiteral("%an%")}));
    ASSERT_TRUE(read.ok()) << read.error.toStdString();
    EXPECT_EQ(titles(read.value), QStringList{QStringLiteral("O'Brien's & Co")});
    EXPECT_EQ(read.value.Formats, QStringList({"DVD", "VHS"}));

    // The text of the search window's own form works as well.
    const Outcome<MovieList> quoted =
        ReadMovieList(mdb(), QueryOf(QStringLiteral("SELECT DISTINCT Vondrel.* FROM [Vondrel] WHERE ([Vondrel].[Title] LIKE '%Brien''s%')")));
    ASSERT_TRUE(quoted.ok()) << quoted.error.toStdString();
    EXPECT_EQ(titles(quoted.value), QStringList{QStringLiteral("O'Brien's & Co")});
}

TEST_F(MovieListTest, FailuresGiveTheErrorAndKeepWhatWasRead)
{
    movie(1, QStringLiteral("A"), QStringLiteral("DVD"), 1);
    struct Case {
        const char *statement;
        const char *error;  // part of the error text
    } cases[] = {
        {"SELECT ID, Title, Format FROM Vondrel", "Status"},
        {"SELECT ID, Title, Format, Status FROM NoSuchTable", "NoSuchTable"},
        {"DELETE FROM Vondrel", "SELECT"},
        {"SELECTION", "SELECT"},
        {"SELECT ID, Title, Format, Status FROM Vondrel; DELETE FROM Vondrel", ""},
    };
    for (const Case &c : cases) {
        const Outcome<MovieList> read = ReadMovieList(mdb(), QueryOf(QString::fromLatin1(c.statement)));
        EXPECT_FALSE(read.ok()) << c.statement;
        EXPECT_TRUE(read.error.contains(QLatin1String(c.error))) << read.error.toStdString();
        EXPECT_EQ(read.value.Formats, QStringList{QStringLiteral("DVD")}) << c.statement;
        EXPECT_TRUE(read.value.Movies.isEmpty());
    }
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM Vondrel")), 1);

    const Outcome<MovieList> missing = ReadMovieList(path(QStringLiteral("none.mdb")));
    EXPECT_FALSE(missing.ok());
    EXPECT_TRUE(missing.value.Formats.isEmpty());
}

TEST_F(MovieListTest, ProgressIsReportedWhileRowsAreRead)
{
    QString values;
    for (int i = 1; i <= 1000; ++i)
        values += QStringLiteral("%1(%2, 'T%2')").arg(i == 1 ? "" : ",").arg(i);
    run(QStringLiteral("INSERT INTO Vondrel (ID, Title) VALUES ") + values);
    int calls = 0;
    const Outcome<MovieList> read = ReadMovieList(mdb(), {}, [&] { ++calls; });
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read.value.Movies.size(), 1000);
    EXPECT_GE(calls, 3);
    EXPECT_LE(calls, 10);
}

// A search reads every cast row before its first movie comes: the window's events still run.
TEST_F(MovieListTest, ProgressIsReportedWhileASearchReadsBeforeItsFirstMovie)
{
    run(QStringLiteral("INSERT INTO Vondrel (ID, Title) VALUES (1, 'Heat'), (2, 'Ronin')"));
    QString values;
    for (int i = 0; i < 20000; ++i)
        values += QStringLiteral("%1('Actor %2', %3)").arg(i == 0 ? "" : ",").arg(i).arg(i == 7 ? 2 : 3);
    run(QStringLiteral("INSERT INTO ActorCharacterList (ActorName, ID) VALUES ") + values);
    int calls = 0;
    const Outcome<MovieList> read = ReadMovieList(
        mdb(),
        QueryOf(QStringLiteral("SELECT ID, Title, Format, Status FROM Vondrel WHERE Vondrel.ID IN "
                               "(SELECT ActorCharacterList.ID FROM ActorCharacterList WHERE ActorName LIKE '%actor 7')")),
        [&] { ++calls; });
    ASSERT_TRUE(read.ok()) << read.error.toStdString();
    ASSERT_EQ(read.value.Movies.size(), 1);
    EXPECT_EQ(read.value.Movies.at(0).Title, QStringLiteral("Ronin"));
    EXPECT_GE(calls, 2);
}

TEST_F(MovieListTest, TitlesComeInTheOrderOfTheCataloguesCollation)
{
    const QStringList stored = {"b",  "_x", "A",  "a",   "[1]", "Zulu", "zulu", "émile", "Émile", "Ärger",
                                "ab", "AB", "a b", "😀 smile", "\xEF\xBF\xBD", "{", "~", "", "9", "Z"};
    for (int i = 0; i < stored.size(); ++i)
        movie(i + 1, stored.at(i), QStringLiteral("DVD"), 1);
    const Outcome<MovieList> read = ReadMovieList(mdb());
    ASSERT_TRUE(read.ok()) << read.error.toStdString();
    // As the catalogue's connections sort them; equal titles keep the table's order.
    EXPECT_EQ(titles(read.value),
              column(QStringLiteral("SELECT Title FROM Vondrel ORDER BY Title COLLATE " VN_TEXT_ORDER ", rowid")));
}

// The attack: a listing of another catalogue ran without end, as the list's own watch of
// the engine took the place of the limits of reading another program's file. Both hold.
TEST_F(MovieListTest, AListingOfAnotherCatalogueStopsAtItsLimits)
{
    movie(1, QStringLiteral("Alien"), QStringLiteral("DVD"), 1);
    const QString other = path(QStringLiteral("Other.mdb"));
    ASSERT_TRUE(QFile::copy(mdb(), other));
    SetForeignReadLimits(300, 0, 0);
    const auto restore = qScopeGuard([] { SetForeignReadLimits(0, 0, 0); });
    const std::atomic<bool> stop{false};
    int calls = 0;
    const Outcome<MovieList> endless = ReadMovieList(
        other,
        QueryOf(QStringLiteral("SELECT ID, Title, Format, Status FROM Vondrel WHERE (WITH RECURSIVE n(v) AS (SELECT 1 "
                               "UNION ALL SELECT v + 1 FROM n) SELECT max(v) FROM n) < 0")),
        [&] { ++calls; }, &stop);
    EXPECT_FALSE(endless.ok());
    EXPECT_TRUE(endless.error.contains(QString::fromLatin1(kForeignLimitText))) << endless.error.toStdString();
    EXPECT_GT(calls, 0);
    // The limits stay on after the listing: the same holds for the next one.
    const Outcome<MovieList> read = ReadMovieList(
        other, {}, [&] { ++calls; }, &stop);
    ASSERT_TRUE(read.ok()) << read.error.toStdString();
    EXPECT_EQ(titles(read.value), QStringList{QStringLiteral("Alien")});
}

// The list sorts the order its statement gave into the order of titles: the movies out of
// place are taken apart and merged back, equal titles in the order they came.
TEST(MovieEntriesTest, SortedByTitleWithEqualTitlesInTheirOrder)
{
    struct Case {
        QStringList titles;  // in the order read; the IDs are 1, 2, ...
        QList<qint32> ids;   // in title order
    } cases[] = {
        {{"a", "b", "c"}, {1, 2, 3}},
        {{"c", "b", "a"}, {3, 2, 1}},
        {{"Cafe", "Cafez", "Café", "Zorro", "Été", "ete"}, {1, 3, 2, 6, 5, 4}},
        {{"Same", "Same", "A", "Same", "Zed", "Same"}, {3, 1, 2, 4, 6, 5}},
        {{"Zed", "A", "B", "A"}, {2, 4, 3, 1}},
        {{"", "b", "", "a"}, {1, 3, 4, 2}},
        {{}, {}},
    };
    for (const Case &c : cases) {
        MovieEntries movies;
        for (qsizetype i = 0; i < c.titles.size(); ++i)
            movies.push_back(MovieListEntry{qint32(i + 1), c.titles.at(i), QStringLiteral("DVD"), std::nullopt});
        const MovieEntries before = movies;
        movies.sortByTitle();
        QList<qint32> ids;
        for (const MovieListEntry &e : movies)
            ids << e.ID;
        EXPECT_EQ(ids, c.ids) << c.titles.join(QLatin1Char(',')).toStdString();
        // Each movie keeps its own title, format and status; a copy taken before stays as it was.
        for (qsizetype i = 0; i < movies.size(); ++i)
            EXPECT_EQ(movies.at(i), before.at(movies.id(i) - 1));
        EXPECT_EQ(before.size(), c.titles.size());
        if (!before.isEmpty()) {
            EXPECT_EQ(before.first().ID, 1);
        }
    }
}
