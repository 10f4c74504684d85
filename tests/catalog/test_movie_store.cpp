// Loading and storing movies with their cast and crew on a real catalogue.
#include "catalog/MovieStore.h"
#include "catalog/Schema.h"
#include "tests/catalog/CatalogFixture.h"

using namespace catalog;

// Runs the store's load, save, delete, status and copy calls against a catalogue file and also
// reads the tables back with plain SQL, so that a mistake shared by load and save still shows. The
// tests typically store the fixture's full movie, which has 10 cast and 5 crew rows, take the
// returned ID, change something and compare whole records. The failing cases check that a call
// that breaks off leaves the tables as they were.
class MovieStoreTest : public CatalogTest {};

TEST_F(MovieStoreTest, EveryFieldCastAndCrewRoundTrip)
{
    const MovieRecord m = fullMovie();
    // One second of slack: a change time kept in whole seconds can lie a fraction before the
    // present moment, and the check against this bound would then fail.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    const Outcome<qint32> stored = StoreMovie(mdb(), m);
    ASSERT_TRUE(stored.ok()) << stored.error.toStdString();
    EXPECT_GT(stored.value, 0);

    const Outcome<std::optional<MovieRecord>> loaded = LoadMovie(mdb(), stored.value);
    ASSERT_TRUE(loaded.ok()) << loaded.error.toStdString();
    ASSERT_TRUE(loaded.value.has_value());
    const MovieRecord &l = *loaded.value;

    // The store stamps the change time and marks the movie as not uploaded.
    ASSERT_TRUE(l.Modified.has_value());
    EXPECT_GE(*l.Modified, before);
    EXPECT_LE(*l.Modified, QDateTime::currentDateTime());
    EXPECT_FALSE(l.Uploaded);

    // Only the values the store sets itself are replaced, so the comparison covers all other
    // fields, cast and crew included.
    MovieRecord expected = m;
    expected.ID = stored.value;
    expected.Modified = l.Modified;
    expected.Uploaded = false;
    EXPECT_EQ(l, expected);
    EXPECT_EQ(l.AdditionalInfo, std::optional<QString>(QString()));  // empty stays empty, not Null
    // The record comparison cannot tell how SQLite holds the value, so its type is read as well:
    // text for an empty entry, null for a missing one.
    EXPECT_EQ(table(QStringLiteral("SELECT typeof(AdditionalInfo), typeof(BackCoverID) FROM Vondrel")),
              QStringList{QStringLiteral("text|text")});
    // The record covers every column of the table: none was left Null.
    const QVariantList row = rows(QStringLiteral("SELECT * FROM Vondrel")).value(0);
    // A column added to the table but not to the record would stay Null here unless it has a
    // default, and the loop then names it.
    EXPECT_EQ(row.size(), CatalogTable(QStringLiteral("Vondrel"))->Columns.size());
    for (int i = 0; i < row.size(); ++i)
        EXPECT_FALSE(row.at(i).isNull()) << CatalogTable(QStringLiteral("Vondrel"))->Columns.at(i).Name.toStdString();

    // Cast and crew rows carry the title and the movie's number; an empty character is Null.
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM ActorCharacterList WHERE ID = ? AND Title = ?"), {stored.value, *m.Title}),
              10);
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM ActorCharacterList WHERE CharacterName IS NULL")), 4);
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM PeopleList WHERE TID = ? AND Title = ?"), {stored.value, *m.Title}), 5);
}

TEST_F(MovieStoreTest, NullColumnsLoadAsNulloptAndANewMovieTakesTheDefaults)
{
    // With only a title set, the other columns must be left out of the INSERT: SQLite applies a
    // default to an omitted column, but an explicit Null would be stored as Null.
    MovieRecord m;
    m.Title = QStringLiteral("Defaults");
    const Outcome<qint32> stored = StoreMovie(mdb(), m);
    ASSERT_TRUE(stored.ok()) << stored.error.toStdString();
    const MovieRecord l = *LoadMovie(mdb(), stored.value).value;
    EXPECT_EQ(l.MovieType, std::optional<QString>(QStringLiteral("Movie")));
    EXPECT_EQ(l.Format, std::optional<QString>(QStringLiteral("DVD")));
    EXPECT_EQ(l.Language, std::optional<QString>(QStringLiteral("English")));
    EXPECT_EQ(l.Edition, std::optional<QString>(QStringLiteral("Standard")));
    EXPECT_EQ(l.Region, std::optional<qint32>(1));
    EXPECT_EQ(l.Status, std::optional<MovieStatus>(MovieStatus::Borrowed));  // the column's default is 0
    EXPECT_FALSE(l.Owner.has_value());
    EXPECT_FALSE(l.YearReleased.has_value());
    EXPECT_FALSE(l.PurchaseDate.has_value());
    EXPECT_FALSE(l.PurchasePrice.has_value());
    EXPECT_FALSE(l.FrontCoverID.has_value());
    EXPECT_TRUE(l.Color);
    EXPECT_TRUE(l.Cast.isEmpty());
}

TEST_F(MovieStoreTest, EditReplacesCastAndCrewAndKeepsUnwrittenColumns)
{
    const qint32 id = StoreMovie(mdb(), fullMovie()).value;
    ASSERT_GT(id, 0);
    // Same title, cast and crew as the first movie, so replacing rows by title instead of by ID
    // would damage this one and show below.
    const qint32 other = StoreMovie(mdb(), fullMovie()).value;
    MovieRecord m = *LoadMovie(mdb(), id).value;
    m.Title = QStringLiteral("Renamed");
    // An entry without an actor name is dropped even if it has a character, so these two entries
    // leave one cast row.
    m.Cast = {CastEntry{QStringLiteral("Only Actor"), QStringLiteral("Hero")}, CastEntry{QString(), QStringLiteral("skipped")}};
    m.Crew = {CrewEntry{QString(), QStringLiteral("Writer")}};  // a crew entry without a name is kept
    m.PurchasePrice.reset();  // not written: the stored price stays
    m.Status.reset();
    const Outcome<qint32> stored = StoreMovie(mdb(), m);
    ASSERT_TRUE(stored.ok()) << stored.error.toStdString();
    EXPECT_EQ(stored.value, id);

    const MovieRecord l = *LoadMovie(mdb(), id).value;
    EXPECT_EQ(l.Title, m.Title);
    // For price and status an empty optional means leave the column alone, not write Null; the
    // values from the first store are still there.
    EXPECT_EQ(l.PurchasePrice, std::optional<double>(12.5));
    EXPECT_EQ(l.Status, std::optional<MovieStatus>(MovieStatus::Ordered));
    EXPECT_EQ(l.Cast, (QVector<CastEntry>{CastEntry{QStringLiteral("Only Actor"), QStringLiteral("Hero")}}));
    EXPECT_EQ(l.Crew, (QVector<CrewEntry>{CrewEntry{QString(), QStringLiteral("Writer")}}));
    EXPECT_EQ(column(QStringLiteral("SELECT DISTINCT Title FROM ActorCharacterList WHERE ID = ?"), {id}), QStringList{"Renamed"});
    // The other movie's rows are untouched.
    EXPECT_EQ(LoadMovie(mdb(), other).value->Cast.size(), 10);
    EXPECT_EQ(LoadMovie(mdb(), other).value->Crew.size(), 5);
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM Vondrel")), 2);
}

TEST_F(MovieStoreTest, LoadingAMissingOrRenamedMovieFindsNothing)
{
    // Finding no movie is a successful load with an empty value; a catalogue that cannot be opened
    // is an error, as the last case shows.
    const auto loaded = LoadMovie(mdb(), 4711);
    EXPECT_TRUE(loaded.ok());
    EXPECT_FALSE(loaded.value.has_value());

    // With a title, the row must carry it too; letters compare without regard to case.
    MovieRecord m;
    m.Title = QStringLiteral("Don't Look Back");
    const qint32 id = StoreMovie(mdb(), m).value;
    EXPECT_TRUE(LoadMovie(mdb(), id, QStringLiteral("DON'T look back")).value.has_value());
    EXPECT_FALSE(LoadMovie(mdb(), id, QStringLiteral("Don't Look Back 2")).value.has_value());
    // A null title that is passed still has to match and so finds nothing; leaving the argument
    // out is what turns the title check off.
    EXPECT_FALSE(LoadMovie(mdb(), id, QString()).value.has_value());
    EXPECT_TRUE(LoadMovie(mdb(), id, QLatin1String("Don't Look Back")).ok());

    const auto broken = LoadMovie(path(QStringLiteral("nowhere/Vondrel.mdb")), 1);
    EXPECT_FALSE(broken.ok());
    EXPECT_FALSE(broken.value.has_value());
}

TEST_F(MovieStoreTest, AStoreThatFailsHalfWayChangesNothing)
{
    // A new movie whose last crew row names a position the list lacks.
    MovieRecord bad = fullMovie();
    // The five valid crew rows come before this one, so the failure arrives when part of the movie
    // has already been written and must be rolled back.
    bad.Crew << CrewEntry{QStringLiteral("Someone"), QStringLiteral("Best Boy")};
    Outcome<qint32> stored = StoreMovie(mdb(), bad);
    EXPECT_FALSE(stored.ok());
    EXPECT_TRUE(stored.error.contains(QStringLiteral("FOREIGN KEY"))) << stored.error.toStdString();
    EXPECT_EQ(stored.value, 0);
    for (const char *t : {"Vondrel", "ActorCharacterList", "PeopleList"})
        EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(t))), 0) << t;

    // An edit that fails the same way leaves the stored movie, its cast and crew as they were.
    const qint32 id = StoreMovie(mdb(), fullMovie()).value;
    ASSERT_GT(id, 0);
    const MovieRecord before = *LoadMovie(mdb(), id).value;
    MovieRecord edit = before;
    edit.Title = QStringLiteral("Changed");
    edit.Cast = {CastEntry{QStringLiteral("New Actor"), QString()}};
    edit.Crew = {CrewEntry{QStringLiteral("New Director"), QStringLiteral("Director")},
                 CrewEntry{QStringLiteral("Someone"), QStringLiteral("Best Boy")}};
    stored = StoreMovie(mdb(), edit);
    EXPECT_FALSE(stored.ok());
    // The comparison includes the change time, so even that stamp must be undone with the rest.
    EXPECT_EQ(*LoadMovie(mdb(), id).value, before);

    // So does a lookup value that is not in its list.
    edit = before;
    edit.Studio = QStringLiteral("No Such Studio");
    EXPECT_FALSE(StoreMovie(mdb(), edit).ok());
    EXPECT_EQ(*LoadMovie(mdb(), id).value, before);

    // Storing over a movie that is gone fails and adds nothing.
    edit = before;
    // A record with an ID is an edit. When no row has that ID the store must fail, not insert the
    // movie under a new number.
    edit.ID = id + 100;
    stored = StoreMovie(mdb(), edit);
    EXPECT_FALSE(stored.ok());
    EXPECT_TRUE(stored.error.contains(QString::number(id + 100))) << stored.error.toStdString();
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM Vondrel")), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM ActorCharacterList")), 10);

    // A catalogue that cannot be opened.
    EXPECT_FALSE(StoreMovie(path(QStringLiteral("nowhere/Vondrel.mdb")), before).ok());
    // Failed calls must release their connections too, hence the count after all the failures
    // above.
    EXPECT_EQ(DbConnection::openCount(), 0);
}

TEST_F(MovieStoreTest, DeleteArchivesTheMovieWithItsCrewAndCast)
{
    const qint32 id = StoreMovie(mdb(), fullMovie()).value;
    const qint32 other = StoreMovie(mdb(), fullMovie()).value;
    MovieRecord bare;
    bare.Title = QStringLiteral("No cast, no crew");
    const qint32 bareId = StoreMovie(mdb(), bare).value;
    ASSERT_GT(bareId, 0);
    run(QStringLiteral("INSERT INTO BorrowedList (ID, Title) VALUES (?, 'On loan')"), {id});

    const QString movieColumns = QStringLiteral("ID, Owner, Title, YearReleased, Status, PurchaseDate, PurchasePrice, "
                                                "FrontCoverID, BackCoverID, AdditionalInfo, Modified, Uploaded, Color");
    // The rows are read before the delete, because afterwards the archive tables are the only
    // place left that holds them.
    const QStringList movieRow = table(QStringLiteral("SELECT %1 FROM Vondrel WHERE ID = ?").arg(movieColumns), {id});
    const QStringList crewRows = table(QStringLiteral("SELECT LID, Name, Position, Title, TID FROM PeopleList WHERE TID = ? ORDER BY LID"), {id});
    // Read in rowid order on both sides, so the archive must also receive the cast in its original
    // order.
    const QStringList castRows =
        table(QStringLiteral("SELECT ActorName, CharacterName, Title, ID FROM ActorCharacterList WHERE ID = ? ORDER BY rowid"), {id});

    const QString error = DeleteMovie(mdb(), id).error;
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(table(QStringLiteral("SELECT %1 FROM DeletedMovies").arg(movieColumns)), movieRow);
    EXPECT_EQ(table(QStringLiteral("SELECT LID, Name, Position, Title, TID FROM DeletedPeopleList ORDER BY LID")), crewRows);
    EXPECT_EQ(table(QStringLiteral("SELECT ActorName, CharacterName, Title, ID FROM DeletedActorCharacterList ORDER BY rowid")),
              castRows);
    // Two empty lists would compare equal as well; the sizes prove that there was something to
    // archive.
    EXPECT_EQ(crewRows.size(), 5);
    EXPECT_EQ(castRows.size(), 10);
    EXPECT_FALSE(LoadMovie(mdb(), id).value.has_value());
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM PeopleList WHERE TID = ?"), {id}), 0);
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM ActorCharacterList WHERE ID = ?"), {id}), 0);
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM BorrowedList")), 1);  // loans stay
    EXPECT_EQ(LoadMovie(mdb(), other).value->Cast.size(), 10);

    // A movie without cast or crew is deleted too; one that is gone is a failure that archives nothing.
    EXPECT_TRUE(DeleteMovie(mdb(), bareId).error.isEmpty());
    EXPECT_FALSE(DeleteMovie(mdb(), id).error.isEmpty());
    // The two archived movies are the full one and the bare one; the repeated delete of the first
    // added neither a movie nor crew.
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM DeletedMovies")), 2);
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM DeletedPeopleList")), 5);
}

TEST_F(MovieStoreTest, ADeleteThatFailsHalfWayChangesNothing)
{
    const qint32 id = StoreMovie(mdb(), fullMovie()).value;
    // The trigger refuses the removal of a cast row. ABORT undoes only the statement that hit it,
    // so anything the delete did in earlier statements comes back only through the transaction's
    // rollback.
    run(QStringLiteral("CREATE TRIGGER keep_cast BEFORE DELETE ON ActorCharacterList BEGIN SELECT RAISE(ABORT, 'cast locked'); END"));
    const QString error = DeleteMovie(mdb(), id).error;
    EXPECT_TRUE(error.contains(QStringLiteral("cast locked"))) << error.toStdString();
    EXPECT_TRUE(LoadMovie(mdb(), id).value.has_value());
    EXPECT_EQ(LoadMovie(mdb(), id).value->Crew.size(), 5);
    for (const char *t : {"DeletedMovies", "DeletedPeopleList", "DeletedActorCharacterList"})
        EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(t))), 0) << t;
}

TEST_F(MovieStoreTest, SetStatusChangesOnlyTheStatusAndFailsForAMissingMovie)
{
    MovieRecord m = fullMovie();
    m.Status = MovieStatus::Desired;
    const qint32 id = StoreMovie(mdb(), m).value;
    const MovieRecord before = *LoadMovie(mdb(), id).value;
    // The first round sets Desired, which the row already has; an update that changes no value
    // must still count as a success.
    for (const MovieStatus s : kStatusListOrder) {
        EXPECT_TRUE(SetMovieStatus(mdb(), id, s).error.isEmpty());
        // Copying the earlier record also pins the change time: setting the status must not stamp
        // the movie as modified.
        MovieRecord expected = before;
        expected.Status = s;
        EXPECT_EQ(*LoadMovie(mdb(), id).value, expected);
    }
    const QString error = SetMovieStatus(mdb(), id + 1, MovieStatus::Ordered).error;
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM Vondrel WHERE Status = -1")), 0);
}

TEST_F(MovieStoreTest, SetStatusWithATitleNeedsThatTitleOnTheRow)
{
    MovieRecord m = fullMovie();
    m.Title = QStringLiteral("Ocean's Eleven");
    m.Status = MovieStatus::Desired;
    const qint32 id = StoreMovie(mdb(), m).value;
    const auto status = [&] { return value(QStringLiteral("SELECT Status FROM Vondrel WHERE ID = ?"), {id}).toInt(); };
    // The apostrophe is part of the title, and the catalogue compares titles without regard to case.
    EXPECT_TRUE(SetMovieStatus(mdb(), id, MovieStatus::Ordered, QStringLiteral("Ocean's Eleven")).error.isEmpty());
    EXPECT_EQ(status(), -1);
    EXPECT_TRUE(SetMovieStatus(mdb(), id, MovieStatus::InLibrary, QStringLiteral("OCEAN'S ELEVEN")).error.isEmpty());
    EXPECT_EQ(status(), 1);
    // A title changed meanwhile (or another movie's ID) is a failure that changes nothing.
    for (const QString &title : {QStringLiteral("Ocean's Twelve"), QStringLiteral("Ocean''s Eleven"), QString()}) {
        // Each title misses for its own reason: another text, a doubled apostrophe that is two
        // characters in a bound value, and a null title that matches no row. The stored status
        // must stay 1.
        EXPECT_FALSE(SetMovieStatus(mdb(), id, MovieStatus::Desired, title).error.isEmpty()) << title.toStdString();
        EXPECT_EQ(status(), 1);
    }
    EXPECT_FALSE(SetMovieStatus(mdb(), id + 1, MovieStatus::Desired, QStringLiteral("Ocean's Eleven")).error.isEmpty());
}

TEST_F(MovieStoreTest, CopyChangedMoviesAppendsTheRowsModifiedSinceTheStart)
{
    const qint32 old = StoreMovie(mdb(), fullMovie()).value;
    const qint32 changed = StoreMovie(mdb(), fullMovie()).value;
    // This puts the first movie one second before the start used below, while the second keeps the
    // time of its store just now.
    run(QStringLiteral("UPDATE Vondrel SET Modified = '2001-01-01 10:00:00' WHERE ID = ?"), {old});
    // A row left by an earlier copy must stay: the copy appends and does not empty the table
    // first.
    run(QStringLiteral("INSERT INTO VondrelCopy (ID, Title) VALUES (99, 'Earlier run')"));
    const QDateTime start(QDate(2001, 1, 1), QTime(10, 0, 1));

    EXPECT_FALSE(CopyChangedMovies(mdb(), QDateTime()).error.isEmpty());  // no start time: nothing is copied
    const QString error = CopyChangedMovies(mdb(), start).error;
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(column(QStringLiteral("SELECT ID FROM VondrelCopy ORDER BY ID")),
              (QStringList{QString::number(changed), QStringLiteral("99")}));
    // Every column is copied as it stands.
    QStringList names;
    // Taking the names from the table definition makes a new column part of the comparison without
    // a change here.
    for (const ColumnDef &c : CatalogTable(QStringLiteral("Vondrel"))->Columns)
        names << QLatin1Char('[') + c.Name + QLatin1Char(']');
    // arg() fills the lowest marker first: this call replaces %1 with the column list and leaves
    // %2 for the table name.
    const QString select = QStringLiteral("SELECT %1 FROM %2 WHERE ID = ?").arg(names.join(QLatin1Char(',')));
    EXPECT_EQ(table(select.arg(QStringLiteral("VondrelCopy")), {changed}), table(select.arg(QStringLiteral("Vondrel")), {changed}));

    // The same boundary: a row modified exactly at the start is copied.
    EXPECT_TRUE(CopyChangedMovies(mdb(), QDateTime(QDate(2001, 1, 1), QTime(10, 0, 0))).error.isEmpty());
    // Only the first movie is counted, because the second also lies after this earlier start and
    // qualifies again.
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM VondrelCopy WHERE ID = ?"), {old}), 1);
}
