// The upload's read of the pending movies and the mark that they were sent.
#include "catalog/MovieStore.h"
#include "catalog/Uploads.h"
#include "tests/catalog/CatalogFixture.h"

using namespace catalog;

namespace {

// Stores movies in a catalogue, reads the pending ones back through PendingUploads and marks them
// as sent through MarkUploaded. A row is pending while Uploaded is 0, and a mark sets it to -1.
// The read hands out each movie's ID and Modified value, the two make up an UploadMark, and the
// mark takes only while the row still holds that Modified value. The tests cover the order and
// content of the read, stores made while it is open, and marks that miss or fail.
class UploadsTest : public CatalogTest {
protected:
    // The check is EXPECT_GT because the ASSERT macros return without a value and cannot be used
    // in a function that returns one, so a failed store is reported but the test goes on.
    qint32 store(const QString &title, bool uploaded = false)
    {
        MovieRecord m = fullMovie();
        m.Title = title;
        const qint32 id = StoreMovie(mdb(), m).value;
        EXPECT_GT(id, 0);
        if (uploaded)
            run(QStringLiteral("UPDATE Vondrel SET Uploaded = -1 WHERE ID = ?"), {id});
        return id;
    }

    // next() returns false at the end and also for a read that failed, so only error() tells the
    // two apart afterwards.
    QVector<UploadMovie> readAll(PendingUploads &read)
    {
        QVector<UploadMovie> out;
        UploadMovie m;
        while (read.next(m))
            out << m;
        return out;
    }

    // Looks at the table directly, so the tests of marking do not depend on what PendingUploads
    // would return.
    QStringList pendingTitles() { return column(QStringLiteral("SELECT Title FROM Vondrel WHERE Uploaded = 0 ORDER BY Title")); }
};

} // namespace

TEST_F(UploadsTest, ReadsThePendingMoviesInTitleOrderWithCastAndCrew)
{
    // The movies are stored in another order than their titles sort. Comparing bytes would put "C"
    // before "b", so the expected order A, b, C also shows that case is ignored.
    const qint32 full = store(QStringLiteral("b: the full one"));
    store(QStringLiteral("a: already sent"), true);
    // A bare movie: Null genre, plot, UPC and year, no cast, no crew.
    MovieRecord bare;
    bare.Title = QStringLiteral("C: O'Neil's bare one");
    const qint32 bareId = StoreMovie(mdb(), bare).value;
    ASSERT_GT(bareId, 0);
    // Setting the columns by SQL makes them Null whatever StoreMovie writes for fields left unset.
    run(QStringLiteral("UPDATE Vondrel SET Genre = NULL, Plot = NULL, UPC = NULL, YearReleased = NULL, Studio = NULL "
                       "WHERE ID = ?"),
        {bareId});
    store(QStringLiteral("A: first"));

    PendingUploads read(mdb());
    ASSERT_TRUE(read.error().isEmpty()) << read.error().toStdString();
    // Four movies are stored and one is already sent, which leaves three. The count is known
    // before the first next().
    EXPECT_EQ(read.count(), 3);
    const QVector<UploadMovie> movies = readAll(read);
    EXPECT_TRUE(read.error().isEmpty());
    ASSERT_EQ(movies.size(), 3);
    EXPECT_EQ(movies[0].Title, QStringLiteral("A: first"));
    EXPECT_EQ(movies[1].ID, full);
    EXPECT_EQ(movies[2].ID, bareId);

    const MovieRecord expected = fullMovie();
    const UploadMovie &m = movies[1];
    EXPECT_EQ(m.Title, QStringLiteral("b: the full one"));
    EXPECT_EQ(m.YearReleased, QStringLiteral("1999"));
    EXPECT_EQ(m.Genre, *expected.Genre);
    EXPECT_EQ(m.Presentation, *expected.Presentation);
    EXPECT_EQ(m.Studio, *expected.Studio);
    EXPECT_EQ(m.Format, *expected.Format);
    EXPECT_EQ(m.RunningTime, *expected.RunningTime);
    EXPECT_EQ(m.Plot, *expected.Plot);
    EXPECT_EQ(m.Rating, *expected.Rating);
    EXPECT_EQ(m.Language, *expected.Language);
    EXPECT_EQ(m.Side, *expected.Side);
    EXPECT_EQ(m.Layer, *expected.Layer);
    EXPECT_EQ(m.SoundCert, *expected.SoundCert);
    EXPECT_EQ(m.UPC, *expected.UPC);
    EXPECT_EQ(m.Color, expected.Color);
    EXPECT_EQ(m.CloseCaptioning, expected.CloseCaptioning);
    EXPECT_EQ(m.SubTitles, expected.SubTitles);
    EXPECT_EQ(m.Cast, expected.Cast);  // a Null character reads as empty
    EXPECT_EQ(m.Crew, expected.Crew);
    // The stamp has to come through unaltered, because MarkUploaded later compares it with the
    // column.
    EXPECT_EQ(m.Modified, value(QStringLiteral("SELECT Modified FROM Vondrel WHERE ID = ?"), {full}));

    const UploadMovie &b = movies[2];
    // QString tells a null string from an empty one. A Null column has to arrive as empty but not
    // null.
    for (const QString *t : {&b.Genre, &b.Plot, &b.UPC, &b.YearReleased, &b.Studio}) {
        EXPECT_TRUE(t->isEmpty());
        EXPECT_FALSE(t->isNull());
    }
    EXPECT_TRUE(b.Cast.isEmpty());
    EXPECT_TRUE(b.Crew.isEmpty());
}

TEST_F(UploadsTest, TheReadIsOneSnapshotThatDoesNotHoldUpAStore)
{
    const qint32 first = store(QStringLiteral("First"));
    store(QStringLiteral("Second"));
    PendingUploads read(mdb());
    ASSERT_EQ(read.count(), 2);
    UploadMovie m;
    // Taking one movie leaves the read open halfway, so the stores that follow happen while it is
    // active.
    ASSERT_TRUE(read.next(m));
    // Stores made during the read go through and are not seen by it.
    store(QStringLiteral("Added meanwhile"));
    MovieRecord changed = *LoadMovie(mdb(), first).value;
    changed.Cast.clear();
    ASSERT_TRUE(StoreMovie(mdb(), changed).ok());
    ASSERT_TRUE(read.next(m));
    EXPECT_EQ(m.Title, QStringLiteral("Second"));
    EXPECT_FALSE(read.next(m));
    EXPECT_TRUE(read.error().isEmpty());
    // The table now holds three rows although the read ended after two. The changed movie was
    // updated in place and only the added one is new.
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM Vondrel")), 3);
}

TEST_F(UploadsTest, NothingPendingAndAFileThatIsNoCatalogue)
{
    store(QStringLiteral("Sent"), true);
    PendingUploads none(mdb());
    EXPECT_EQ(none.count(), 0);
    UploadMovie m;
    EXPECT_FALSE(none.next(m));
    EXPECT_TRUE(none.error().isEmpty());

    // Neither a damaged nor a missing file throws: the constructor keeps the failure in error(),
    // and count() and next() can still be called.
    writeFile(QStringLiteral("junk.mdb"), "not a database at all, just some text");
    PendingUploads junk(path(QStringLiteral("junk.mdb")));
    EXPECT_FALSE(junk.error().isEmpty());
    EXPECT_EQ(junk.count(), 0);
    EXPECT_FALSE(junk.next(m));
    PendingUploads missing(path(QStringLiteral("missing.mdb")));
    EXPECT_FALSE(missing.error().isEmpty());
}

TEST_F(UploadsTest, AMarkTakesOnlyWhileModifiedIsTheValueRead)
{
    const qint32 a = store(QStringLiteral("A"));
    const qint32 b = store(QStringLiteral("B"));
    const qint32 c = store(QStringLiteral("C"));
    QVector<UploadMark> marks;
    {
        // The inner scope ends the read before anything is changed, and only the IDs and stamps
        // are carried on.
        PendingUploads read(mdb());
        for (const UploadMovie &m : readAll(read))
            marks << UploadMark{m.ID, m.Modified};
    }
    ASSERT_EQ(marks.size(), 3);
    // B is stored again after the read (another time stamp): it stays pending.
    run(QStringLiteral("UPDATE Vondrel SET Modified = '2099-01-01 00:00:00' WHERE ID = ?"), {b});
    marks << UploadMark{c + 100, marks[0].Modified};  // a movie deleted meanwhile
    const Outcome<qint32> marked = MarkUploaded(mdb(), marks);
    ASSERT_TRUE(marked.ok()) << marked.error.toStdString();
    // Of the four marks, A and C match, B has another stamp and the last ID has no row. The misses
    // are left out of the count and are not errors.
    EXPECT_EQ(marked.value, 2);
    EXPECT_EQ(pendingTitles(), QStringList{QStringLiteral("B")});
    EXPECT_EQ(value(QStringLiteral("SELECT Uploaded FROM Vondrel WHERE ID = ?"), {a}).toInt(), -1);

    // A Null stamp is compared too.
    run(QStringLiteral("UPDATE Vondrel SET Modified = NULL WHERE ID = ?"), {b});
    // In SQL, NULL = NULL is not true, so a plain equality test would mark 0 rows here instead of
    // 1.
    EXPECT_EQ(MarkUploaded(mdb(), {UploadMark{b, QVariant(QMetaType(QMetaType::QString))}}).value, 1);
    EXPECT_TRUE(pendingTitles().isEmpty());
    EXPECT_TRUE(MarkUploaded(mdb(), {}).ok());
}

TEST_F(UploadsTest, AMarkThatFailsMarksNone)
{
    const qint32 a = store(QStringLiteral("A"));
    const qint32 b = store(QStringLiteral("B"));
    // The trigger lets A through and refuses B, which comes second in the list. Both must still be
    // pending afterwards, so an update already made for A has to be undone too.
    run(QStringLiteral("CREATE TRIGGER no_b BEFORE UPDATE OF Uploaded ON Vondrel WHEN OLD.Title = 'B' "
                       "BEGIN SELECT RAISE(ABORT, 'B is locked'); END"));
    QVector<UploadMark> marks;
    for (const qint32 id : {a, b})
        marks << UploadMark{id, value(QStringLiteral("SELECT Modified FROM Vondrel WHERE ID = ?"), {id})};
    const Outcome<qint32> marked = MarkUploaded(mdb(), marks);
    EXPECT_TRUE(marked.error.contains(QStringLiteral("B is locked"))) << marked.error.toStdString();
    EXPECT_EQ(pendingTitles(), QStringList({QStringLiteral("A"), QStringLiteral("B")}));
}
