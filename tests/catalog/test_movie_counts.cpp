// The status counts and the status-bar routine built on them.
#include "catalog/MovieCounts.h"
#include "catalog/MovieStore.h"
#include "tests/catalog/CatalogFixture.h"
#include "tests/core/FakeStatusBar.h"

using namespace catalog;

// Checks the counts per status and the status-bar text and return value that MovieCounts() makes
// from them. Each test adds rows through addMovies() to a catalogue that starts without movies, so
// the expected numbers are simply the sums of the calls before. The tests of MovieCounts() create
// a FakeStatusBar first and read the written text back from it.
class MovieCountsTest : public CatalogTest {
protected:
    void addMovies(int count, const QVariant &status, const QVariant &title = QStringLiteral("A Movie"))
    {
        for (int i = 0; i < count; ++i)
            run(QStringLiteral("INSERT INTO Vondrel (Title, Status) VALUES (?, ?)"), {title, status});
    }
};

TEST_F(MovieCountsTest, CountsPerStatusSkipNullAndUnknownStatusesAndNullTitles)
{
    EXPECT_EQ(ReadStatusCounts(mdb()).value, StatusCounts{});
    addMovies(12, 1);
    addMovies(3, -2);
    addMovies(2, 0);
    addMovies(1, -1);
    // A typed Null is bound here, so the column receives Null and not 0, which would count as
    // borrowed.
    addMovies(4, QVariant(QMetaType(QMetaType::Int)));  // no status: counts for nothing
    addMovies(5, 7);                                     // an unknown status too
    addMovies(6, 1, QVariant(QMetaType(QMetaType::QString)));  // titles that are missing are not counted
    const Outcome<StatusCounts> counts = ReadStatusCounts(mdb());
    ASSERT_TRUE(counts.ok()) << counts.error.toStdString();
    // In the order in library, desired, borrowed, ordered: 18 of the 33 rows count.
    EXPECT_EQ(counts.value, (StatusCounts{12, 3, 2, 1}));

    const Outcome<StatusCounts> missing = ReadStatusCounts(path(QStringLiteral("nowhere/Vondrel.mdb")));
    EXPECT_FALSE(missing.ok());
    EXPECT_EQ(missing.value, StatusCounts{});
}

TEST_F(MovieCountsTest, MovieCountsWritesThePanel)
{
    FakeStatusBar mw;
    addMovies(12, 1);
    addMovies(3, -2);
    // The result is 12 and not 15: desired movies appear in the text but not in the returned
    // number.
    EXPECT_EQ(MovieCounts(mdb()), 12);
    EXPECT_EQ(mw.statusText(1), QStringLiteral("In Library: 12 Desired: 3"));

    addMovies(2, 0);
    addMovies(1, -1);
    addMovies(4, QVariant(QMetaType(QMetaType::Int)));
    addMovies(5, 7);
    addMovies(6, 1, QVariant(QMetaType(QMetaType::QString)));
    // 12 in the library and 2 borrowed; ordered and desired movies are left out.
    EXPECT_EQ(MovieCounts(mdb()), 14);
    EXPECT_EQ(mw.statusText(1), QStringLiteral("In Library: 12 Desired: 3 Borrowed: 2 Ordered: 1"));
    EXPECT_EQ(mw.statusText(0), QStringLiteral("panel 0"));
}

TEST_F(MovieCountsTest, MovieCountsOnlyOrderedKeepsItsLeadingBlank)
{
    FakeStatusBar mw;
    addMovies(2, -1);
    EXPECT_EQ(MovieCounts(mdb()), 0);
    EXPECT_EQ(mw.statusText(1), QStringLiteral(" Ordered: 2"));
}

TEST_F(MovieCountsTest, MovieCountsClearsThePanelWhenTheCatalogueBecomesEmpty)
{
    FakeStatusBar mw;
    addMovies(2, 1);
    EXPECT_EQ(MovieCounts(mdb()), 2);
    run(QStringLiteral("DELETE FROM Vondrel"));
    EXPECT_EQ(MovieCounts(mdb()), 0);
    // The panel must be emptied, or it would go on showing the two deleted movies.
    EXPECT_EQ(mw.statusText(1), QString());
}

TEST_F(MovieCountsTest, MovieCountsFailureIsLoggedAndLeavesThePanel)
{
    FakeStatusBar mw;
    mw.setStatusText(1, QStringLiteral("In Library: 4"));
    run(QStringLiteral("DROP TABLE Vondrel"), {}, false);
    // -1 marks a failure, as 0 is the proper result for an empty catalogue.
    EXPECT_EQ(MovieCounts(mdb()), -1);
    EXPECT_EQ(mw.statusText(1), QStringLiteral("In Library: 4"));
    EXPECT_EQ(logLines(QStringLiteral("ERROR: MovieCounts:")).size(), 1) << logLines().join('\n').toStdString();

    const QString nowhere = path(QStringLiteral("nowhere/Vondrel.mdb"));  // no catalogue
    EXPECT_EQ(MovieCounts(nowhere), -1);
    EXPECT_EQ(mw.statusText(1), QStringLiteral("In Library: 4"));
    // The failed call must not create a catalogue at the path it was given.
    EXPECT_FALSE(QFileInfo::exists(nowhere));
    EXPECT_EQ(logLines(QStringLiteral("ERROR: MovieCounts:")).size(), 2);
}
