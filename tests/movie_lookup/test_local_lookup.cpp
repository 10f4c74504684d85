// The lookup in the local reference database "lvndb.mdb".
#include "tests/movie_lookup/LookupFixture.h"

#include "bench/ReferenceGenerator.h"
#include "catalog/Schema.h"
#include "core/Database.h"
#include "core/ForeignFile.h"
#include "movie_lookup/CopyProgressWindow.h"
#include "movie_lookup/frmLookupProgress.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QListWidget>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>

using namespace vntest;

namespace {

// Local lookups run against a small SQLite file that each test builds with makeReferenceDb,
// usually adding its own movies or altering rows by SQL. importRow arms the answer to the choice
// window and must come before the SearchLocal call it is meant for; without it the window is
// cancelled and the result is blank. What the window offered is kept in `offered` and `found` for
// checks after the lookup. Messages go to the scripted answerer, so an empty asked() means the
// user was told nothing.
class LocalLookupTest : public LookupTest {
protected:
    // Imports entry `row` of the choice window and remembers what it offered.
    void importRow(int row)
    {
        // The callback stays armed for later windows too: TitleAndUpcMustBelongToOneMovie sets it
        // once and imports twice.
        onChoice([this, row](frmSelectMovie &w) {
            // Cleared per window, so a second lookup in the same test does not add to the first
            // one's titles. If no window opens, the old titles stay.
            offered.clear();
            for (int i = 0; i < w.lstMovies->count(); ++i)
                offered << w.lstMovies->item(i)->text();
            // Taken while the window is still open, since the static list belongs to the running
            // lookup and a cancelled one leaves it empty.
            found = CSearch::FoundMovies();
            w.lstMovies->setCurrentRow(row);
            w.cmdImport->click();
        });
    }

    // The titles as listed, and the full records behind them in the same order.
    QStringList offered;
    QVector<MovieData> found;
};

// Starts from a full record, so the fields not passed in are set as well and a column lost on the
// way shows up in a whole-record comparison. Roles and crew are derived from the names: "Ann"
// plays "as Ann". Two records of one title differ in UPC and cast but share the crew entry.
MovieData movie(const QString &title, const QString &upc, const QStringList &cast)
{
    MovieData m = fullRecord();
    m.theTitle = title;
    m.theUPC = upc;
    m.theActors.clear();
    for (const QString &a : cast)
        m.theActors.append({a, QStringLiteral("as ") + a});
    m.thePeople = {{QStringLiteral("Crew of ") + title, QStringLiteral("Director")}};
    return m;
}

// ASSERT_TRUE returns from this helper only; a caller goes on after a failed insert, though the
// test is marked as failed.
void add(QSqlDatabase &db, qint64 id, const MovieData &m)
{
    QString error;
    ASSERT_TRUE(AddReferenceMovie(db, id, m, &error)) << error.toStdString();
}

} // namespace

// The check for an empty title and UPC comes before the check for the file: with neither text
// given, the message is the same whether the database exists or not. Only a lookup that has
// something to search for mentions the download.
TEST_F(LocalLookupTest, MissingTextsAndAMissingDatabaseAreSaidInThatOrder)
{
    struct Case {
        QString title, upc;
        bool database;
        QString messageTitle, messageText;
    };
    const QString missing = QStringLiteral("I'm sorry... but you must at least enter a title (recommended) or a UPC");
    const QString download = QStringLiteral("You need to download the local copy!");
    const Case cases[] = {
        {QString(), QString(), false, QStringLiteral("Vondrel - Missing Info"), missing},
        {QString(), QString(), true, QStringLiteral("Vondrel - Missing Info"), missing},
        {QStringLiteral("Alien"), QString(), false, QStringLiteral("Vondrel - Download"), download},
        {QString(), QStringLiteral("123"), false, QStringLiteral("Vondrel - Download"), download},
    };
    for (const Case &c : cases) {
        // The second case creates the file, so it is removed each round to let the later cases
        // really run without one.
        QFile::remove(path(QStringLiteral("lvndb.mdb")));
        if (c.database)
            makeReferenceDb(3);
        // Forgets the earlier rounds' messages, so that the count of one below speaks for this
        // case alone.
        answers->clear();
        EXPECT_EQ(CSearch(referenceFile()).SearchLocal(c.title, c.upc), MovieData::blank());
        ASSERT_EQ(answers->asked().size(), 1u);
        EXPECT_EQ(answers->asked()[0].title, c.messageTitle);
        EXPECT_EQ(answers->asked()[0].text, c.messageText);
        EXPECT_EQ(answers->asked()[0].icon, platform::MsgIcon::Information);
    }
    // All four cases end before a choice window is opened.
    EXPECT_EQ(choiceWindowsShown, 0);
}

// The path given to the constructor decides which file is read. The database is moved to a
// subfolder under the same file name, so a lookup that searched by name in the application folder
// would miss it.
TEST_F(LocalLookupTest, TheLookupReadsTheReferenceFileItIsGiven)
{
    makeReferenceDb(3, [](QSqlDatabase &db) {
        add(db, 1001, movie(QStringLiteral("Kept Elsewhere"), QStringLiteral("111"), {QStringLiteral("Someone")}));
    });
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("other"))));
    const QString elsewhere = path(QStringLiteral("other/lvndb.mdb"));
    // A move rather than a copy: nothing may remain at the usual place, or the lookups further
    // down would find it.
    ASSERT_TRUE(QFile::rename(referenceFile(), elsewhere));

    importRow(0);
    EXPECT_EQ(CSearch(elsewhere).SearchLocal(QStringLiteral("Kept Elsewhere")).theTitle, QStringLiteral("Kept Elsewhere"));
    EXPECT_TRUE(answers->asked().empty());
    // Nothing is looked for in the application folder, given or not.
    EXPECT_EQ(CSearch(referenceFile()).SearchLocal(QStringLiteral("Kept Elsewhere")), MovieData::blank());
    EXPECT_EQ(CSearch().SearchLocal(QStringLiteral("Kept Elsewhere")), MovieData::blank());
    // One message from each of the two failed lookups; the successful one before them added none.
    ASSERT_EQ(answers->asked().size(), 2u);
    EXPECT_EQ(answers->asked()[1].text, QStringLiteral("You need to download the local copy!"));
    // Only the lookup in the moved file got as far as offering a choice.
    EXPECT_EQ(choiceWindowsShown, 1);
}

// A reference database read through a private copy (here: a writer of it stopped mid-way)
// shows how far the copy is once it takes long; Cancel ends the lookup without a message.
TEST_F(LocalLookupTest, ALongCopyOfTheReferenceDatabaseShowsItsProgressAndCancelEndsIt)
{
    makeReferenceDb(20, [](QSqlDatabase &db) {
        add(db, 1001, movie(QStringLiteral("Schindler's List"), QStringLiteral("111"), {QStringLiteral("Liam Neeson")}));
    });
    // The head of a journal whose transaction was never finished.
    writeFile(QStringLiteral("lvndb.mdb-journal"), QByteArray("\xd9\xd5\x05\xf9\x20\xa1\x63\xd7", 8) + QByteArray(504, '\0'));
    // With a threshold of 0 the progress window appears at once, so the test needs no copy that is
    // really slow.
    CopyProgressWindow::setShowAfterForTests(0);
    // Both settings are static and would reach into later tests. The guard also runs when the test
    // leaves early, and it drops the hook that refers to the local counter.
    const auto restore = qScopeGuard([] {
        CopyProgressWindow::setShowAfterForTests(-1);
        CopyProgressWindow::setOnShownForTests({});
    });
    int shown = 0;
    CopyProgressWindow::setOnShownForTests([&](frmLookupProgress *window) {
        ++shown;
        EXPECT_EQ(window->windowModality(), Qt::ApplicationModal);
        // Cancel is pressed from within the shown hook, while the copy is still under way.
        window->cmdCancel->click();
    });
    EXPECT_EQ(CSearch(referenceFile()).SearchLocal(QStringLiteral("Schindler's List")), MovieData::blank());
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(answers->asked().empty()) << answers->texts().join('\n').toStdString();
    EXPECT_EQ(choiceWindowsShown, 0);

    // This hook replaces the first and only counts, so the copy now runs to its end and the choice
    // window follows.
    CopyProgressWindow::setOnShownForTests([&](frmLookupProgress *) { ++shown; });
    importRow(0);
    EXPECT_EQ(CSearch(referenceFile()).SearchLocal(QStringLiteral("Schindler's List")).theUPC, QStringLiteral("111"));
    // One window per lookup: the second lookup made its copy anew after the cancelled one.
    EXPECT_EQ(shown, 2);
    EXPECT_TRUE(answers->asked().empty()) << answers->texts().join('\n').toStdString();
}

// The apostrophe must reach the query as data, not end a quoted text. The near twin without it has
// to stay out of the offer, and the title is typed in lower case although it is stored with
// capitals.
TEST_F(LocalLookupTest, AnApostropheTitleFindsItsMovie)
{
    makeReferenceDb(20, [](QSqlDatabase &db) {
        add(db, 1001, movie(QStringLiteral("Schindler's List"), QStringLiteral("111"), {QStringLiteral("Liam Neeson")}));
        add(db, 1002, movie(QStringLiteral("Schindlers List"), QStringLiteral("112"), {QStringLiteral("Someone")}));
    });
    importRow(0);
    const MovieData result = CSearch(referenceFile()).SearchLocal(QStringLiteral("schindler's list"));
    EXPECT_EQ(offered, QStringList{QStringLiteral("Schindler's List")});
    // Compares the whole record, so cast, crew and the remaining fields must survive writing to
    // and reading from the database unchanged.
    MovieData expected = movie(QStringLiteral("Schindler's List"), QStringLiteral("111"), {QStringLiteral("Liam Neeson")});
    EXPECT_EQ(result, expected);
    EXPECT_TRUE(answers->asked().empty());
}

TEST_F(LocalLookupTest, TitleAndUpcMustBelongToOneMovie)
{
    makeReferenceDb(20);
    // No answer is armed yet, so the window is cancelled by default and the title is empty
    // although a movie matches.
    const QString title = CSearch(referenceFile()).SearchLocal(QString(), ReferenceUpc(3)).theTitle;  // cancelled: nothing
    EXPECT_TRUE(title.isEmpty());
    importRow(0);
    const MovieData third = CSearch(referenceFile()).SearchLocal(QString(), ReferenceUpc(3));
    ASSERT_FALSE(third.theTitle.isEmpty());
    // Giving both texts of the same movie narrows nothing away and yields the same record as the
    // UPC alone.
    EXPECT_EQ(CSearch(referenceFile()).SearchLocal(third.theTitle, ReferenceUpc(3)), third);

    // The count so far; the two lookups below must not raise it, since a search without matches
    // opens no window.
    const int windows = choiceWindowsShown;
    // The title and the UPC both exist, but in different movies. Joining the two conditions with
    // "or" would offer both.
    EXPECT_EQ(CSearch(referenceFile()).SearchLocal(third.theTitle, ReferenceUpc(4)), MovieData::blank());
    EXPECT_EQ(CSearch(referenceFile()).SearchLocal(QStringLiteral("No Such Movie"), QString()), MovieData::blank());
    EXPECT_EQ(choiceWindowsShown, windows);
    EXPECT_TRUE(answers->asked().empty());
}

// Two movies share a title, so only their ids tell whose cast is whose. Mixing up the people rows
// while reading would show in the comparisons with `one` and `two`.
TEST_F(LocalLookupTest, TwoMatchesCarryTheirOwnCastAndCrew)
{
    const MovieData one = movie(QStringLiteral("Twin Peaks"), QStringLiteral("201"),
                                {QStringLiteral("Kyle"), QStringLiteral("Sheryl"), QStringLiteral("Lara")});
    const MovieData two = movie(QStringLiteral("Twin Peaks"), QStringLiteral("202"),
                                {QStringLiteral("Ray"), QStringLiteral("Joan"), QStringLiteral("Piper")});
    MovieData bare = movie(QStringLiteral("Twin Peaks: Bare"), QStringLiteral("203"), {});
    bare.thePeople.clear();
    // The higher id goes in first, yet 2001 is expected ahead of 2002 below: the offer does not
    // follow the order of insertion.
    makeReferenceDb(20, [&](QSqlDatabase &db) {
        add(db, 2002, two);
        add(db, 2001, one);
        add(db, 2003, bare);
    });
    // Row 1 is the movie with id 2002, which is `two`.
    importRow(1);
    const MovieData result = CSearch(referenceFile()).SearchLocal(QStringLiteral("Twin Peaks"));
    // A title without wildcards must match as a whole, so "Twin Peaks: Bare" is not among the
    // offers.
    EXPECT_EQ(offered, (QStringList{QStringLiteral("Twin Peaks"), QStringLiteral("Twin Peaks")}));
    ASSERT_EQ(found.size(), 2);
    // Rows in the database's order; each record with its own people.
    EXPECT_EQ(found.value(0).theActors, one.theActors);
    EXPECT_EQ(found.value(1).theActors, two.theActors);
    EXPECT_EQ(found.value(1).thePeople, two.thePeople);
    EXPECT_EQ(result, two);

    // A pattern of the user's own; a movie without cast or crew keeps one empty entry each.
    importRow(2);
    // The percent sign stands for any run of characters, so this finds all three, with the bare
    // movie in row 2.
    const MovieData last = CSearch(referenceFile()).SearchLocal(QStringLiteral("Twin%"));
    EXPECT_EQ(offered.size(), 3);
    EXPECT_EQ(last.theTitle, bare.theTitle);
    EXPECT_EQ(last.theActors, QVector<PositionBreakdown>{PositionBreakdown{}});
    EXPECT_EQ(last.thePeople, QVector<PositionBreakdown>{PositionBreakdown{}});
}

// A reference file may hold NULL in the columns set here. Texts must then read as empty and flags
// as false, without an error in the log.
TEST_F(LocalLookupTest, NullColumnsReadAsEmptyOrNo)
{
    makeReferenceDb(5, [](QSqlDatabase &db) {
        add(db, 3001, movie(QStringLiteral("Nulls"), QStringLiteral("301"), {QStringLiteral("Ann")}));
        QSqlQuery q(db);
        // The movie was stored from a full record, so what reads as empty below comes from these
        // NULLs and not from fields that were never filled.
        ASSERT_TRUE(q.exec(QStringLiteral("UPDATE MovieList SET Genre = NULL, Plot = NULL, YearReleased = NULL, "
                                          "InColor = NULL, SubTitles = NULL, UPC = NULL WHERE ID = 3001")));
        ASSERT_TRUE(q.exec(QStringLiteral("UPDATE ActorList SET CharacterName = NULL WHERE ID = 3001")));
    });
    importRow(0);
    const MovieData m = CSearch(referenceFile()).SearchLocal(QStringLiteral("Nulls"));
    EXPECT_EQ(m.theTitle, QStringLiteral("Nulls"));
    EXPECT_TRUE(m.theGenre.isEmpty());
    EXPECT_TRUE(m.thePlot.isEmpty());
    EXPECT_TRUE(m.theYearReleased.isEmpty());
    EXPECT_TRUE(m.theUPC.isEmpty());
    EXPECT_FALSE(m.InColor);
    EXPECT_FALSE(m.SubTitles);
    // A NULL role empties the role only; the cast entry and its name stay.
    EXPECT_EQ(m.theActors, (QVector<PositionBreakdown>{{QStringLiteral("Ann"), QString()}}));
    EXPECT_FALSE(logText().contains(QStringLiteral("ERROR")));
}

// The attack of the endless view: a reference database whose MovieList never ends was only
// logged, and the user saw nothing happen. Every failure is logged and said.
TEST_F(LocalLookupTest, AnUnreadableDatabaseIsLoggedSaidAndGivesNothing)
{
    // `make` builds the bad file, `said` is a part of the message to look for, and `title`
    // defaults to a pattern that matches any title, so that the search itself does not rule rows
    // out.
    struct Case {
        const char *name;
        std::function<void()> make;
        QString said;  // what the message holds
        QString title = QStringLiteral("%");
    };
    const Case cases[] = {
        {"not sqlite", [this] { writeFile(QStringLiteral("lvndb.mdb"), "Standard Jet DB\0\0\0 not this one"); },
         QStringLiteral("is not a Vondrel catalogue")},
        {"other tables", [this] {
             // MovieList is left intact, so the trouble lies only in the table that holds the
             // cast.
             makeReferenceDb(2, [](QSqlDatabase &db) { QSqlQuery(db).exec(QStringLiteral("DROP TABLE ActorList")); });
         },
         QStringLiteral("could not be read: no such table: ActorList")},
        {"an endless view", [this] {
             // The recursive query has no end condition, and the title searched for matches none
             // of its rows, so reading it would go on without a result. The expected message shows
             // that the view is turned down for being a view.
             makeReferenceDb(2, [](QSqlDatabase &db) {
                 QSqlQuery q(db);
                 q.exec(QStringLiteral("DROP TABLE MovieList"));
                 q.exec(QStringLiteral("CREATE VIEW MovieList AS WITH RECURSIVE n(v) AS (SELECT 1 UNION ALL SELECT v + 1 "
                                       "FROM n) SELECT v AS ID, 'Movie ' || v AS Title, NULL AS YearReleased, NULL AS "
                                       "Genre, NULL AS Presentation, NULL AS Studio, NULL AS Format, NULL AS RunningTime, "
                                       "NULL AS Plot, NULL AS Rating, NULL AS Language, 0 AS InColor, 0 AS "
                                       "CloseCaptioning, 0 AS SubTitles, NULL AS Sides, NULL AS Layers, NULL AS Sounds, "
                                       "NULL AS UPC FROM n"));
             });
         },
         QStringLiteral("its table MovieList is a view"), QStringLiteral("Nothing like this")},
        // One evaluation of the title (a long LIKE over a 2 MB text) would outlast every limit.
        {"a generated title", [this] {
             // A virtual column is computed when it is read, so merely comparing titles would run
             // the costly LIKE. The Notes text is two million letters "a" without the final "b",
             // which makes the pattern try very many splits before it fails.
             makeReferenceDb(2, [](QSqlDatabase &db) {
                 QSqlQuery q(db);
                 q.exec(QStringLiteral("DROP TABLE MovieList"));
                 q.exec(QStringLiteral("CREATE TABLE MovieList (ID INTEGER, YearReleased, Genre, Presentation, Studio, "
                                       "Format, RunningTime, Plot, Rating, Language, InColor, CloseCaptioning, SubTitles, "
                                       "Sides, Layers, Sounds, UPC, Notes TEXT, Title TEXT GENERATED ALWAYS AS "
                                       "(Notes LIKE '%a%a%a%a%a%a%a%a%b') VIRTUAL)"));
                 q.exec(QStringLiteral("INSERT INTO MovieList (ID, Notes) VALUES (1, printf('%.*c', 2000000, 'a'))"));
             });
         },
         QStringLiteral("its table MovieList is a view, or has columns the file computes itself")},
    };
    // These limits are not tied to one CSearch object; they hold for all the cases and are set to
    // zeros again after the loop.
    SetForeignReadLimits(300, 0, 0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts without a database, a log or earlier messages, so the checks below can
        // only be met by what this case causes.
        QFile::remove(path(QStringLiteral("lvndb.mdb")));
        QFile::remove(path(QStringLiteral("Log.dat")));
        answers->clear();
        c.make();
        EXPECT_EQ(CSearch(referenceFile()).SearchLocal(c.title), MovieData::blank());
        // The log was removed above, so its first characters belong to this case's own entry.
        EXPECT_TRUE(logText().startsWith(QStringLiteral("20")));
        EXPECT_TRUE(logText().contains(QStringLiteral("ERROR: CSearch::SearchLocal:"))) << logText().toStdString();
        ASSERT_EQ(answers->asked().size(), 1u);
        EXPECT_EQ(answers->asked()[0].title, QStringLiteral("Vondrel - Search Local"));
        EXPECT_EQ(answers->asked()[0].icon, platform::MsgIcon::Exclamation);
        // Only a part is compared, because the message holds more text around the reason.
        EXPECT_TRUE(answers->asked()[0].text.contains(c.said)) << answers->asked()[0].text.toStdString();
        // A failed read must not leave half-read movies behind in the static list.
        EXPECT_TRUE(CSearch::FoundMovies().isEmpty());
    }
    SetForeignReadLimits(0, 0, 0);
    EXPECT_EQ(choiceWindowsShown, 0);
}

// The attack: a reference movie with a 1 MB plot without blanks froze the editor's plot box
// for close to a minute, and one with 100,000 cast and 20,000 crew rows made its Store take
// minutes. The lookup keeps what the online answers may hold, before any window sees it.
TEST_F(LocalLookupTest, AnOversizedReferenceMovieIsBoundedWhileReading)
{
    makeReferenceDb(5, [](QSqlDatabase &db) {
        add(db, 4001, movie(QStringLiteral("Huge"), QStringLiteral("401"), {QStringLiteral("Ann")}));
        QSqlQuery q(db);
        // hex() writes two digits per byte, so 524288 zero bytes become a plot of 1,048,576
        // letters and 1000 bytes a studio of 2000. The counters start at 2 because the movie
        // already has one cast and one crew entry: that gives 100,000 and 20,000 rows in all.
        const char *sql[] = {
            "UPDATE MovieList SET Plot = replace(hex(zeroblob(524288)), '0', 'p'), "
            "Studio = replace(hex(zeroblob(1000)), '0', 's'), UPC = '12345678901234567890' WHERE ID = 4001",
            "INSERT INTO ActorList (ID, ActorName, CharacterName) WITH RECURSIVE n(v) AS (SELECT 2 UNION ALL "
            "SELECT v + 1 FROM n WHERE v < 100000) SELECT 4001, 'Actor ' || v, 'Role ' || v FROM n",
            "INSERT INTO PeopleList (ID, Name, Position) WITH RECURSIVE n(v) AS (SELECT 2 UNION ALL "
            "SELECT v + 1 FROM n WHERE v < 20000) SELECT 4001, 'Crew ' || v, 'Grip ' || v FROM n",
            "UPDATE ActorList SET ActorName = replace(hex(zeroblob(200)), '0', 'a') WHERE ID = 4001 AND ActorName = 'Actor 2'",
        };
        // The order matters: the last statement lengthens the name of "Actor 2", a row that the
        // second one inserts.
        for (const char *s : sql)
            ASSERT_TRUE(q.exec(QString::fromLatin1(s))) << s << ": " << q.lastError().text().toStdString();
    });
    importRow(0);
    const MovieData m = CSearch(referenceFile()).SearchLocal(QStringLiteral("Huge"));
    ASSERT_EQ(m.theTitle, QStringLiteral("Huge"));
    // The plot is cut at 32768 characters, not dropped.
    EXPECT_EQ(m.thePlot, QString(32768, QLatin1Char('p')));
    EXPECT_EQ(m.theStudio, QString(255, QLatin1Char('s')));  // a list value: whole up to 255
    // The first 15 of the 20 digits are kept.
    EXPECT_EQ(m.theUPC, QStringLiteral("123456789012345"));
    ASSERT_EQ(m.theActors.size(), 200);
    EXPECT_EQ(m.theActors.first(), (PositionBreakdown{QStringLiteral("Ann"), QStringLiteral("as Ann")}));
    // The limit is taken from the catalogue's own schema, so this check follows a change of the
    // column's size. The stored name has 400 letters.
    EXPECT_EQ(m.theActors.at(1).theName, QString(TextColumnSize(QStringLiteral("ActorCharacterList"), QStringLiteral("ActorName")), QLatin1Char('a')));
    // Ann is entry 1 and "Actor 2" entry 2, so the 200th and last kept entry is "Actor 200".
    EXPECT_EQ(m.theActors.last().theName, QStringLiteral("Actor 200"));
    ASSERT_EQ(m.thePeople.size(), 200);
    EXPECT_EQ(m.thePeople.last(), (PositionBreakdown{QStringLiteral("Crew 200"), QStringLiteral("Grip 200")}));
    // Said once in the log, with what was left out.
    const QString log = logText();
    // Several limits were exceeded, but they share a single log entry.
    EXPECT_EQ(log.count(QStringLiteral("The reference database held more than a movie may")), 1) << log.toStdString();
    // 100,000 rows less the 200 kept leaves 99800; for the crew, 20,000 less 200 leaves 19800.
    EXPECT_TRUE(log.contains(QStringLiteral("99800 cast entries beyond 200 per movie dropped"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("19800 crew entries beyond 200 per movie dropped"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("plot cut to its length (1x)"))) << log.toStdString();
    // Cutting a record down is not a failure: the import goes through and the user sees no
    // message.
    EXPECT_TRUE(answers->asked().empty());
}

// Letters beyond A-Z are found whatever their case; "[...]" is a set of characters.
TEST_F(LocalLookupTest, TitlesMatchWhateverTheCaseOfTheirLetters)
{
    // SQLite's own LIKE ignores case for ASCII letters only, so these titles need matching that
    // goes further. The second title is the first plus an "s", which shows whether a pattern
    // matches the whole title or just its beginning.
    makeReferenceDb(20, [](QSqlDatabase &db) {
        add(db, 3001, movie(QString::fromUtf8("\u00c9t\u00e9"), QStringLiteral("301"), {QStringLiteral("Someone")}));
        add(db, 3002, movie(QString::fromUtf8("\u00c9t\u00e9s"), QStringLiteral("302"), {QStringLiteral("Someone")}));
        add(db, 3003, movie(QString::fromUtf8("\u0416\u0438\u0437\u043d\u044c"), QStringLiteral("303"), {}));
    });
    struct Case {
        const char *typed;
        QStringList offered;
    };
    // The first pattern has no wildcard and must leave out the longer title, while the second ends
    // in a percent sign and finds both. In the third, the set holds a small accented letter and
    // must still match the capital one.
    const Case cases[] = {
        {"\u00e9t\u00e9", {QString::fromUtf8("\u00c9t\u00e9")}},
        {"\u00c9T\u00c9%", {QString::fromUtf8("\u00c9t\u00e9"), QString::fromUtf8("\u00c9t\u00e9s")}},
        {"[\u00e9e]t\u00e9s", {QString::fromUtf8("\u00c9t\u00e9s")}},
        {"\u0436\u0418\u0417\u041d\u042c", {QString::fromUtf8("\u0416\u0438\u0437\u043d\u044c")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        importRow(0);
        // The typed texts are narrow literals, so reading them as UTF-8 relies on the compiler
        // storing them in that encoding.
        const MovieData result = CSearch(referenceFile()).SearchLocal(QString::fromUtf8(c.typed));
        EXPECT_EQ(offered, c.offered);
        // Row 0 is imported, so the result must be the first title offered.
        EXPECT_EQ(result.theTitle, c.offered.value(0));
    }
    EXPECT_TRUE(answers->asked().empty());
}
