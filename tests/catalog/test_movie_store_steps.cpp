// Storing a movie with steps that read the stored row and the new ID, in one transaction.
#include "catalog/MovieStore.h"
#include "catalog/MovieStoreSteps.h"
#include "catalog/SqlUtil.h"
#include "tests/catalog/CatalogFixture.h"

using namespace catalog;

// Stores movies with steps that run inside the store's own transaction: beforeWrite sees the
// columns already stored and may change the record, and covers gets the movie's ID and sets the
// cover paths. The tests check what each step is given, what the caller gets back, and that an
// error at different points leaves the three tables as they were.
class MovieStoreStepsTest : public CatalogTest {
protected:
    // Counts movies, cast and crew together, so one comparison shows whether a failed store left a
    // row in any of the three tables.
    int rowCount()
    {
        return value(QStringLiteral("SELECT (SELECT count(*) FROM Vondrel) + (SELECT count(*) FROM ActorCharacterList) + "
                                    "(SELECT count(*) FROM PeopleList)"))
            .toInt();
    }
};

TEST_F(MovieStoreStepsTest, StepsSeeTheStoredRowAndTheNewId)
{
    MovieRecord m = fullMovie();
    m.Status = MovieStatus::Borrowed;
    const qint32 id = StoreMovie(mdb(), m).value;
    ASSERT_GT(id, 0);

    MovieRecord edit = *LoadMovie(mdb(), id).value;
    edit.Status = MovieStatus::InLibrary;
    StoredColumns seen;
    qint32 coverId = 0;
    StoreSteps steps;
    steps.beforeWrite = [&](const StoredColumns &stored, MovieRecord &r) {
        seen = stored;
        r.Status.reset();  // the stored status stays
    };
    steps.covers = [&](qint32 newId, const StoredColumns &, std::optional<QString> &front, std::optional<QString> &back) {
        coverId = newId;
        // The path contains the ID, which a new movie has only once its row exists; that is why
        // the covers are set in a step of their own.
        front = QStringLiteral("/p/tid%1_f.jpg").arg(newId);
        back.reset();
    };
    const auto out = StoreMovieWithSteps(mdb(), edit, steps);
    ASSERT_TRUE(out.ok()) << out.error.toStdString();
    EXPECT_TRUE(seen.Exists);
    EXPECT_EQ(seen.Status, std::optional<MovieStatus>(MovieStatus::Borrowed));
    EXPECT_EQ(seen.FrontCoverID, m.FrontCoverID);
    EXPECT_EQ(seen.BackCoverID, std::optional<QString>(QString()));
    EXPECT_EQ(coverId, id);
    EXPECT_EQ(out.value.ID, id);
    // The returned record shows what the row now holds, not what was passed: the edit asked for In
    // Library, but the step withdrew it.
    EXPECT_EQ(out.value.Status, std::optional<MovieStatus>(MovieStatus::Borrowed));
    EXPECT_EQ(out.value.Title, m.Title);
    EXPECT_EQ(table(QStringLiteral("SELECT Status, FrontCoverID, BackCoverID FROM Vondrel WHERE ID = ?"), {id}),
              QStringList{QStringLiteral("0|/p/tid%1_f.jpg|").arg(id)});

    // A new movie: the cover step gets the ID the row was given.
    MovieRecord fresh = fullMovie();
    // Starts with Exists set, so the false checked below can only come from the step.
    StoredColumns freshSeen{true, MovieStatus::Borrowed, {}, {}};
    steps.beforeWrite = [&](const StoredColumns &stored, MovieRecord &) { freshSeen = stored; };
    const auto added = StoreMovieWithSteps(mdb(), fresh, steps);
    ASSERT_TRUE(added.ok()) << added.error.toStdString();
    EXPECT_FALSE(freshSeen.Exists);
    EXPECT_EQ(coverId, added.value.ID);
    EXPECT_NE(added.value.ID, id);
    EXPECT_EQ(value(QStringLiteral("SELECT FrontCoverID FROM Vondrel WHERE ID = ?"), {added.value.ID}).toString(),
              QStringLiteral("/p/tid%1_f.jpg").arg(added.value.ID));
}

TEST_F(MovieStoreStepsTest, AFailureInAnyPartLeavesNothingBehind)
{
    const int before = rowCount();
    StoreSteps steps;
    // Calling Fail is how a step stops the store; its two texts come back joined as the error
    // message.
    steps.covers = [](qint32, const StoredColumns &, std::optional<QString> &, std::optional<QString> &) {
        Fail(QStringLiteral("storing the covers"), QStringLiteral("disk full"));
    };
    const auto failed = StoreMovieWithSteps(mdb(), fullMovie(), steps);
    EXPECT_FALSE(failed.ok());
    EXPECT_EQ(failed.error, QStringLiteral("storing the covers: disk full"));
    EXPECT_EQ(rowCount(), before);

    // A crew position the list lacks fails the store after the movie row was written.
    MovieRecord m = fullMovie();
    m.Crew << CrewEntry{QStringLiteral("Someone"), QStringLiteral("Caterer")};
    EXPECT_FALSE(StoreMovieWithSteps(mdb(), m, {}).ok());
    EXPECT_EQ(rowCount(), before);

    // Over an ID no row has.
    m = fullMovie();
    m.ID = 999;
    const auto missing = StoreMovieWithSteps(mdb(), m, {});
    EXPECT_FALSE(missing.ok());
    EXPECT_EQ(rowCount(), before);
}
