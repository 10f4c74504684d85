// The search statement: conditions and summary texts, the statement run on a catalogue, its
// match count and the running-time choices.
#include "catalog/MovieList.h"
#include "catalog/SearchStatement.h"
#include "tests/catalog/SearchFixture.h"
#include "tests/support/MovieQueryTestSeam.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <atomic>
#include <random>
#include <thread>

using catalog::SearchCategory;
using catalog::SearchKey;

namespace {

// The tests here first check the statement's text, values and summary, then run it on a small
// catalogue and compare the movies found with expected IDs or with a slower reference. The LIKE
// function that the search installs is tried alone on in-memory databases. This struct holds one
// category with its entries and the three things they must yield: the condition with placeholders,
// the values to bind in the same order, and the text for the summary.
struct CriteriaCase {
    const char *name;
    SearchKey key;
    QStringList entries;
    QString condition;
    QVariantList values;
    QString display;
};

} // namespace

// Every typed or chosen text is a bound value: the condition holds placeholders only.
TEST(SearchCriteria, ConditionValuesAndSummaryPerCategory)
{
    // Each entry becomes one LIKE test with % around it, joined by OR, and typed characters stay
    // as they are. Crew categories put the names in parentheses because AND binds tighter than OR:
    // without them, Alpha in any position would pass the directors search. An empty list yields no
    // condition at all.
    const CriteriaCase cases[] = {
        {"single actor", SearchKey::ActorActress, {QStringLiteral("Alpha")},
         QStringLiteral("[ActorCharacterList].[ActorName] LIKE ?"), {QStringLiteral("%Alpha%")}, QStringLiteral("Alpha")},
        {"several characters", SearchKey::Characters, {QStringLiteral("Kane"), QStringLiteral("Ripley")},
         QStringLiteral("[ActorCharacterList].[CharacterName] LIKE ? OR [ActorCharacterList].[CharacterName] LIKE ?"),
         {QStringLiteral("%Kane%"), QStringLiteral("%Ripley%")}, QStringLiteral("Kane, Ripley")},
        {"quote kept as typed", SearchKey::Titles, {QStringLiteral("Don't")}, QStringLiteral("[Vondrel].[Title] LIKE ?"),
         {QStringLiteral("%Don't%")}, QStringLiteral("Don't")},
        {"blanks and wildcards kept", SearchKey::Titles, {QStringLiteral(" 50% _x ")},
         QStringLiteral("[Vondrel].[Title] LIKE ?"), {QStringLiteral("% 50% _x %")}, QStringLiteral(" 50% _x ")},
        {"directors wrapped with their filter", SearchKey::Directors, {QStringLiteral("Alpha"), QStringLiteral("Beta")},
         QStringLiteral("([PeopleList].[Name] LIKE ? OR [PeopleList].[Name] LIKE ?) AND [Position] Like '%Director%'"),
         {QStringLiteral("%Alpha%"), QStringLiteral("%Beta%")}, QStringLiteral("Alpha, Beta")},
        {"executive producers", SearchKey::ExecProducers, {QStringLiteral("O'Hara")},
         QStringLiteral("([PeopleList].[Name] LIKE ?) AND [Position] Like '%Executive Producer%'"),
         {QStringLiteral("%O'Hara%")}, QStringLiteral("O'Hara")},
        {"producers", SearchKey::Producers, {QStringLiteral("P")},
         QStringLiteral("([PeopleList].[Name] LIKE ?) AND [Position] Like '%Producer%'"), {QStringLiteral("%P%")},
         QStringLiteral("P")},
        {"writers", SearchKey::Writers, {QStringLiteral("W")},
         QStringLiteral("([PeopleList].[Name] LIKE ?) AND [Position] Like '%Writer%'"), {QStringLiteral("%W%")},
         QStringLiteral("W")},
        {"chosen genres", SearchKey::Genres, {QStringLiteral("Drama"), QStringLiteral("Gay & Lesbian")},
         QStringLiteral("[Vondrel].[Genre] LIKE ? OR [Vondrel].[Genre] LIKE ?"),
         {QStringLiteral("%Drama%"), QStringLiteral("%Gay & Lesbian%")}, QStringLiteral("Drama, Gay & Lesbian")},
        {"studio with a quote", SearchKey::Studios, {QStringLiteral("Lions' Gate Films")},
         QStringLiteral("[Vondrel].[Studio] LIKE ?"), {QStringLiteral("%Lions' Gate Films%")},
         QStringLiteral("Lions' Gate Films")},
        {"genre list without a selection", SearchKey::Genres, {}, QString(), {}, QString()},
        {"empty typed list", SearchKey::Directors, {}, QString(), {}, QString()},
    };
    for (const CriteriaCase &c : cases) {
        SCOPED_TRACE(c.name);
        const SearchCategory got = catalog::ListCriteria(c.key, c.entries);
        EXPECT_EQ(got.Condition, c.condition);
        EXPECT_EQ(got.Values, c.values);
        EXPECT_EQ(got.Display, c.display);
    }

    const SearchCategory time = catalog::RunningTimeCriteria(QStringLiteral("1:00"), QStringLiteral("2'30"));
    EXPECT_EQ(time.Condition, QStringLiteral("(RunningTime BETWEEN ? AND ?)"));
    // The range ends are bound exactly as given, quote included; running times get no % around
    // them.
    EXPECT_EQ(time.Values, (QVariantList{QStringLiteral("1:00"), QStringLiteral("2'30")}));
    EXPECT_EQ(time.Display, QStringLiteral("1:00-2'30"));
}

TEST(SearchCriteria, StatementAndSummaryFollowTheCategories)
{
    catalog::SearchStatement s;
    int changes = 0;
    s.setChangeHandler([&] { ++changes; });
    // A rebuild without any category gives an empty statement, not one that selects everything,
    // and still counts as a change.
    s.BuildSearchSQL();
    EXPECT_EQ(s.SearchSQL(), QString());
    EXPECT_EQ(s.ShowSearchParameters(), QString());

    s.BuildListCriteria(SearchKey::Titles, {QStringLiteral("Alien")});
    const QString select =
        QStringLiteral("SELECT Vondrel.ID, Vondrel.Title, Vondrel.Format, Vondrel.Status FROM [Vondrel] WHERE ");
    EXPECT_EQ(s.SearchSQL(), select + QStringLiteral("([Vondrel].[Title] LIKE ?)"));
    EXPECT_EQ(s.SearchValues(), QVariantList{QStringLiteral("%Alien%")});
    // Built in another order than the statement tests them: the values follow the statement.
    s.BuildListCriteria(SearchKey::Writers, {QStringLiteral("Cameron")});
    s.BuildListCriteria(SearchKey::Characters, {QStringLiteral("Ripley")});
    // Actor and character must hold for the same cast row, so both end up inside one test on that
    // table, not in two separate ones.
    s.BuildListCriteria(SearchKey::ActorActress, {QStringLiteral("Weaver")});
    // The first cast or crew test reads its table whole (its rare names matched among the
    // distinct names), the next looks at the movies left.
    EXPECT_EQ(s.SearchSQL(),
              select + QStringLiteral("([Vondrel].[Title] LIKE ?) AND Vondrel.ID IN (SELECT PeopleList.TID FROM "
                                      "PeopleList WHERE ([PeopleList].[Name] IN (WITH RECURSIVE names(n) AS (SELECT "
                                      "MIN([Name]) FROM [PeopleList] UNION ALL SELECT (SELECT MIN([Name]) FROM "
                                      "[PeopleList] WHERE [Name] > names.n) FROM names WHERE names.n IS NOT NULL) "
                                      "SELECT n FROM names WHERE n LIKE ?) AND [Position] Like '%Writer%')) "
                                      "AND EXISTS (SELECT 1 FROM ActorCharacterList WHERE ActorCharacterList.ID = "
                                      "Vondrel.ID AND ([ActorCharacterList].[ActorName] LIKE ?) AND "
                                      "([ActorCharacterList].[CharacterName] LIKE ?))"));
    // One value per placeholder, in the order the placeholders appear in the text; binding is by
    // position, so the order of building must not show through.
    EXPECT_EQ(s.SearchValues(), (QVariantList{QStringLiteral("%Alien%"), QStringLiteral("%Cameron%"),
                                              QStringLiteral("%Weaver%"), QStringLiteral("%Ripley%")}));
    // One call per rebuild: the explicit one and the four categories built since.
    EXPECT_EQ(changes, 5);

    // All of one category empties it; the statement follows at the next rebuild.
    s.ClearCategory(SearchKey::Titles);
    // Clearing a category does not rebuild the statement: until the next rebuild the text and
    // values still describe the old search.
    EXPECT_TRUE(s.SearchValues().contains(QStringLiteral("%Alien%")));
    s.BuildSearchSQL();
    EXPECT_FALSE(s.SearchValues().contains(QStringLiteral("%Alien%")));
    EXPECT_EQ(s.SearchValues().size(), 3);

    s.Clear();
    // Clear, unlike clearing one category, takes effect on the statement at once.
    EXPECT_EQ(s.SearchSQL(), QString());
    EXPECT_EQ(s.SearchValues(), QVariantList());
    EXPECT_EQ(s.Category(SearchKey::ActorActress), SearchCategory{});
}

TEST(SearchCriteria, SummaryOfAllTenCategoriesInItsOrder)
{
    catalog::SearchStatement s;
    // Built in another order than the summary's.
    s.BuildListCriteria(SearchKey::Writers, {QStringLiteral("W1")});
    s.BuildListCriteria(SearchKey::Titles, {QStringLiteral("T1")});
    s.BuildListCriteria(SearchKey::Studios, {QStringLiteral("S1")});
    s.BuildRunningTimeCriteria(QStringLiteral("1:00"), QStringLiteral("2:45"));
    s.BuildListCriteria(SearchKey::Producers, {QStringLiteral("P1")});
    s.BuildListCriteria(SearchKey::Genres, {QStringLiteral("Drama"), QStringLiteral("Comedy")});
    s.BuildListCriteria(SearchKey::ExecProducers, {QStringLiteral("E1")});
    s.BuildListCriteria(SearchKey::Directors, {QStringLiteral("D1")});
    s.BuildListCriteria(SearchKey::Characters, {QStringLiteral("C1")});
    s.BuildListCriteria(SearchKey::ActorActress, {QStringLiteral("A1"), QStringLiteral("A2")});
    // The lines follow the fixed category order, and each starts with a line break, the first one
    // too. Entries are shown as typed, joined by a comma, without the % of the bound values.
    EXPECT_EQ(s.ShowSearchParameters(),
              QStringLiteral("\r\nAcror(s)/Actress(es): A1, A2"
                             "\r\nCharacter(s): C1"
                             "\r\nDirector(s): D1"
                             "\r\nExec Producer(s): E1"
                             "\r\nGenre(s): Drama, Comedy"
                             "\r\nProducer(s): P1"
                             "\r\nRunning Time: 1:00-2:45"
                             "\r\nStudio(s): S1"
                             "\r\nTitle(s): T1"
                             "\r\nWriter(s): W1"));
}

// One cast or crew test reads its table whole: the first with names long enough to be rare
// (the crew before the cast); the others look at the movies left, but for crew tests of rare
// names, which read only their own names' rows.
TEST(SearchCriteria, TheTableReadWholeIsTheOneWithRareNames)
{
    const QString castWhole = QStringLiteral("Vondrel.ID IN (SELECT ActorCharacterList.ID");
    const QString crewWhole = QStringLiteral("Vondrel.ID IN (SELECT PeopleList.TID");
    const struct {
        const char *name;
        // What makes a name rare is its length: Weaver and Scott qualify, while a, ab and %_% do
        // not. One short name spoils its whole category, since it might match almost any row.
        QVector<QPair<SearchKey, QStringList>> criteria;
        QString whole;
        // The usual outcome is one table read whole and one test per remaining movie; a case gives
        // its own numbers only where it differs. Two rare crew names give 2 and 0, as both read
        // their names' rows directly.
        int wholeTests = 1;
        int testsPerMovie = 1;
    } cases[] = {
        {"rare crew and cast names",
         {{SearchKey::ActorActress, {QStringLiteral("Weaver")}}, {SearchKey::Writers, {QStringLiteral("Cameron")}}},
         crewWhole},
        {"a one-letter crew name",
         {{SearchKey::ActorActress, {QStringLiteral("Weaver")}}, {SearchKey::Producers, {QStringLiteral("a")}}},
         castWhole},
        {"one short name among the crew's",
         {{SearchKey::Directors, {QStringLiteral("Scott"), QStringLiteral("%_%")}},
          {SearchKey::Characters, {QStringLiteral("Ripley")}}},
         castWhole},
        {"a short actor, a rare character: one cast row",
         {{SearchKey::ActorActress, {QStringLiteral("W")}}, {SearchKey::Characters, {QStringLiteral("Ripley")}}, {SearchKey::Producers, {QStringLiteral("a")}}},
         castWhole},
        {"no rare name: the first",
         {{SearchKey::Writers, {QStringLiteral("ab")}}, {SearchKey::ActorActress, {QStringLiteral("x")}}},
         crewWhole},
        {"two rare crew names",
         {{SearchKey::Directors, {QStringLiteral("Scott")}}, {SearchKey::Writers, {QStringLiteral("Cameron")}}},
         crewWhole,
         2,
         0},
        {"a rare and a short crew name",
         {{SearchKey::Directors, {QStringLiteral("Scott")}}, {SearchKey::Writers, {QStringLiteral("ab")}}},
         crewWhole},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        catalog::SearchStatement s;
        for (const auto &[key, entries] : c.criteria)
            s.BuildListCriteria(key, entries);
        EXPECT_EQ(s.SearchSQL().count(QLatin1String("Vondrel.ID IN (")), c.wholeTests);
        EXPECT_TRUE(s.SearchSQL().contains(c.whole)) << s.SearchSQL().toStdString();
        EXPECT_EQ(s.SearchSQL().count(QLatin1String("EXISTS (")), c.testsPerMovie);
    }
}

// A search and the IDs of the movies it must select, in the order idsOf returns them; an empty
// list means that nothing may match.
struct StatementCase {
    const char *name;
    QVector<QPair<SearchKey, QStringList>> criteria;
    QList<qint32> ids;
};

TEST_F(SearchTest, StatementsSelectTheRightMovies)
{
    // Positions are matched by pattern, so a co-director counts for directors and an executive
    // producer for producers, but a plain producer does not count for executive producers. Movies
    // 1 and 2 share a title: a search that names the crew of one and the cast of the other must
    // find nothing, which a join by title would get wrong.
    const StatementCase cases[] = {
        {"actor and character on the same cast row",
         {{SearchKey::ActorActress, {QStringLiteral("Weaver")}}, {SearchKey::Characters, {QStringLiteral("Ripley")}}},
         {1, 4}},
        {"actor and character of different rows",
         {{SearchKey::ActorActress, {QStringLiteral("Weaver")}}, {SearchKey::Characters, {QStringLiteral("Dallas")}}},
         {}},
        {"two directors: either name in a directing role",
         {{SearchKey::Directors, {QStringLiteral("Scott"), QStringLiteral("Cameron")}}},
         {1, 4}},
        {"a co-director counts as director", {{SearchKey::Directors, {QStringLiteral("Pat")}}}, {2}},
        {"director and writer",
         {{SearchKey::Directors, {QStringLiteral("Cameron")}}, {SearchKey::Writers, {QStringLiteral("Cameron")}}},
         {4}},
        {"director and writer, a quote in the name",
         {{SearchKey::Directors, {QStringLiteral("Scott")}}, {SearchKey::Writers, {QStringLiteral("O'Bannon")}}},
         {1}},
        {"director and writer of different movies",
         {{SearchKey::Directors, {QStringLiteral("Roeg")}}, {SearchKey::Writers, {QStringLiteral("O'Bannon")}}},
         {}},
        {"producers include executive producers",
         {{SearchKey::Producers, {QStringLiteral("a")}}},
         {1, 3, 4}},
        {"executive producers only", {{SearchKey::ExecProducers, {QStringLiteral("Katz")}}}, {3}},
        {"titles only", {{SearchKey::Titles, {QStringLiteral("Alien")}}}, {1, 2, 4}},
        {"title with a quote", {{SearchKey::Titles, {QStringLiteral("Don't")}}}, {3}},
        {"typed wildcard keeps its meaning", {{SearchKey::Titles, {QStringLiteral("Al_en")}}}, {1, 2, 4}},
        {"placeholder characters are text", {{SearchKey::Titles, {QStringLiteral("?:x @y $z")}}}, {}},
        {"same-titled movie: its own cast only", {{SearchKey::ActorActress, {QStringLiteral("Hurt")}}}, {2}},
        {"same-titled movie: its own crew only", {{SearchKey::Directors, {QStringLiteral("Ridley")}}}, {1}},
        {"crew of one same-titled movie, cast of the other",
         {{SearchKey::Directors, {QStringLiteral("Pat")}}, {SearchKey::ActorActress, {QStringLiteral("Weaver")}}},
         {}},
        {"crew and cast of the same movie",
         {{SearchKey::Directors, {QStringLiteral("Doe")}}, {SearchKey::ActorActress, {QStringLiteral("Hurt")}},
          {SearchKey::Characters, {QStringLiteral("Kane")}}},
         {2}},
        {"producers by one letter and an actor",
         {{SearchKey::Producers, {QStringLiteral("a")}}, {SearchKey::ActorActress, {QStringLiteral("Weaver")}}},
         {1, 4}},
        {"three crew categories and a cast row",
         {{SearchKey::Directors, {QStringLiteral("Cameron")}}, {SearchKey::Writers, {QStringLiteral("Cameron")}},
          {SearchKey::Producers, {QStringLiteral("Hurd")}}, {SearchKey::Characters, {QStringLiteral("Hicks")}}},
         {4}},
        {"genres and studios",
         {{SearchKey::Genres, {QStringLiteral("Drama")}}, {SearchKey::Studios, {QStringLiteral("Lions' Gate Films")}}},
         {3}},
        {"actor, director and genre",
         {{SearchKey::ActorActress, {QStringLiteral("Weaver")}},
          {SearchKey::Directors, {QStringLiteral("Scott"), QStringLiteral("Cameron")}},
          {SearchKey::Genres, {QStringLiteral("Action")}}},
         {4}},
    };
    for (const StatementCase &c : cases) {
        SCOPED_TRACE(c.name);
        catalog::SearchStatement s;
        for (const auto &[key, entries] : c.criteria)
            s.BuildListCriteria(key, entries);
        ASSERT_FALSE(s.SearchSQL().isEmpty());
        EXPECT_EQ(idsOf(s), c.ids);
        // The estimate is the exact count of the same statement.
        EXPECT_EQ(s.CountMatches(mdb()), c.ids.size());
        // The statement in title order on a plain connection, with the columns the browser reads.
        DbConnection db(mdb(), DbOpenMode::ReadOnly, QStringLiteral("test"));
        QSqlQuery q(db.db());
        ASSERT_TRUE(q.prepare(s.SearchSQL() + QStringLiteral(" ORDER BY [Vondrel].Title")));
        // The placeholders are anonymous, so the values have to be added in the statement's own
        // order.
        for (const QVariant &v : s.SearchValues())
            q.addBindValue(v);
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
        for (const char *name : {"ID", "Title", "Format", "Status"})
            EXPECT_GE(q.record().indexOf(QLatin1String(name)), 0) << name;
        QStringList titles;
        while (q.next())
            titles << q.value(QStringLiteral("Title")).toString();
        EXPECT_EQ(titles.size(), c.ids.size());
        // is_sorted compares by character code and ORDER BY by the column's own order; the two
        // agree for the fixture's titles.
        EXPECT_TRUE(std::is_sorted(titles.begin(), titles.end()));
    }
}

// Rare names matched among the distinct names select what testing every row selects: names
// that differ in case or accent only (the columns' own order takes A-Z as a-z, so "ANNABEL
// ANN" is one name with "Annabel Ann" there), wildcards typed or stored, sets, names that share
// their start, empty, Null and byte names, with a character test on the same row and a crew
// position.
TEST_F(SearchTest, DistinctNamesSelectWhatEveryRowSelects)
{
    // The list is numbered by position: name 0 belongs to movie 5, name 14 to movie 19. Adding or
    // moving a name shifts the roles and positions below, but the expected results follow by
    // themselves, since they come from the statement that tests every row.
    const QStringList names = {
        QString::fromUtf8("Zo\u00eb O'Connor"), QString::fromUtf8("ZO\u00cb O'CONNOR"), QStringLiteral("Zoe O'Connor"),
        QString::fromUtf8("Ana\u00efs N\u00fa\u00f1ez"), QString::fromUtf8("ana%\u00eds"), QStringLiteral("Under_Score"),
        QStringLiteral("[Bracket] Man"), QString::fromUtf8("\u00c6r\u00f8 \u00d8sterg\u00e5rd"),
        QString::fromUtf8("\u03a3\u038a\u03a3\u03a5\u03a6\u039f\u03a3"), QString::fromUtf8("Stra\u00dfe"),
        QStringLiteral("Ann"), QStringLiteral("Anna "), QStringLiteral("Annabel Ann"), QStringLiteral("anna"),
        QStringLiteral("ANNABEL ANN")};
    const char *positions[] = {"Director", "Writer", "Executive Producer", "Co-Producer", "Story by"};
    // IDs 5 to 19: one name each, as actor and in a crew position; every third also as the
    // actor of the movie before.
    for (int i = 0; i < names.size(); ++i) {
        // Odd places play Ripley and even ones Kane, so the search that adds the character Ripley
        // keeps some of an actor's rows and drops others.
        QVector<catalog::CastEntry> cast{{names.at(i), i % 2 ? QStringLiteral("Ripley") : QStringLiteral("Kane")}};
        if (i % 3 == 0 && i > 0)
            cast << catalog::CastEntry{names.at(i - 1), QStringLiteral("Dallas")};
        // Five positions in rotation give three names each, so directors, writers and the two
        // kinds of producer all have names to find.
        add(QStringLiteral("Movie %1").arg(i), QStringLiteral("Drama"), QStringLiteral("Paramount"), QStringLiteral("1:30"),
            cast, {{names.at(i), QString::fromLatin1(positions[i % 5])}});
    }
    // These rows sit at the ends of the sort order that the name walk follows: SQLite sorts Null
    // first, then text with the empty string smallest, and byte values after all text. MIN skips
    // Null, so the walk must begin at the empty name and still reach the byte names.
    run(QStringLiteral("INSERT INTO ActorCharacterList (ActorName, CharacterName, ID) VALUES (NULL, 'Kane', 5), "
                       "('', 'Kane', 6), (CAST('Zoe Bytes' AS BLOB), 'Kane', 7);;"
                       "INSERT INTO PeopleList (Name, Position, TID) VALUES (NULL, 'Director', 8), ('', 'Writer', 9), "
                       "(CAST('Ann Bytes' AS BLOB), 'Director', 10)"));

    // Entries as they would be typed; the search adds the % at both ends. They cover case beyond
    // ASCII, wildcards, sets, a trailing blank, the empty entry and one that matches nothing.
    const char *typed[] = {"zo\u00eb o'c", "ZOE", "o'connor", "ana%", "%\u00eds", "under_", "der\\_", "[b]racket",
                           "[!z]o\u00eb", "\u00e6r\u00f8", "\u03c3\u03af\u03c3\u03c5\u03c6\u03bf\u03c2", "stra\u00df",
                           "ann", "Anna ", "bytes", "%_%", "", "a", "no such name"};
    // Seven searches per entry: five single categories, the actor with a character, and the actor
    // beside a second name. With 19 entries that makes 133.
    const QVector<QVector<QPair<SearchKey, QStringList>>> searches = [&] {
        QVector<QVector<QPair<SearchKey, QStringList>>> out;
        for (const char *e : typed) {
            const QStringList entry{QString::fromUtf8(e)};
            for (SearchKey k : {SearchKey::ActorActress, SearchKey::Directors, SearchKey::Writers, SearchKey::Producers,
                                SearchKey::ExecProducers})
                out.append({{k, entry}});
            out.append({{SearchKey::ActorActress, entry}, {SearchKey::Characters, {QStringLiteral("Ripley")}}});
            out.append({{SearchKey::ActorActress, {entry.first(), QStringLiteral("Hurt")}}});
        }
        return out;
    }();
    int found = 0, byNames = 0;
    for (const auto &criteria : searches) {
        std::array<SearchCategory, catalog::kSearchKeyCount> categories;
        QStringList trace;
        for (const auto &[key, entries] : criteria) {
            // The categories are filled by hand rather than through SearchStatement, because the
            // way of looking names up is chosen in the call that builds the text.
            categories.at(static_cast<int>(key)) = catalog::ListCriteria(key, entries);
            trace << QString::fromLatin1(catalog::SearchCategoryOf(key).key) + QLatin1Char('=') + entries.join(QLatin1Char(','));
        }
        SCOPED_TRACE(trace.join(QLatin1Char(' ')).toStdString());
        QVariantList everyValues, namesValues;
        const QString everyRow = catalog::SearchStatementOf(categories, everyValues, catalog::NameLookup::EveryRow);
        // This form walks the names instead of the rows: it starts at the smallest name and asks
        // for the next larger one until there is none. Ten rows with the same name cost one LIKE
        // instead of ten, and the names that pass are then looked up in the table.
        const QString distinct = catalog::SearchStatementOf(categories, namesValues, catalog::NameLookup::DistinctNames);
        EXPECT_EQ(everyValues, namesValues);
        // The two texts are the same when the entry gives no rare name, for example a single
        // letter; counting the differences shows that the short way was really exercised.
        byNames += distinct != everyRow;
        // The row by row form is the reference, so no list of expected IDs is needed.
        const QList<qint32> expected = idsOf(QueryOf(everyRow, everyValues));
        EXPECT_EQ(idsOf(QueryOf(distinct, namesValues)), expected);
        EXPECT_EQ(catalog::CountMatchesOf(mdb(), QueryOf(distinct, namesValues)), expected.size());
        found += !expected.isEmpty();
    }
    // The table finds something most times, by the distinct names most times.
    EXPECT_GT(found, int(searches.size()) / 2);
    // Half of 133 is 66, so at least 67 searches must find a movie and as many must use the
    // distinct names. Without these bounds, equal but empty results would pass unnoticed.
    EXPECT_GT(byNames, int(searches.size()) / 2);
}

// An actor, a director, or both with a genre: no table of names is read row by row, and the
// names found are read through the index by name.
TEST_F(SearchTest, RareNamesAreReadThroughTheIndexByName)
{
    const struct {
        const char *name;
        QVector<QPair<SearchKey, QStringList>> criteria;
        const char *index;
    } cases[] = {
        {"an actor", {{SearchKey::ActorActress, {QStringLiteral("Weaver")}}}, "idxActorCharacterListName"},
        {"a director", {{SearchKey::Directors, {QStringLiteral("Scott")}}}, "idxPeopleListName"},
        {"an actor, a director and a genre",
         {{SearchKey::ActorActress, {QStringLiteral("Weaver")}},
          {SearchKey::Directors, {QStringLiteral("Cameron")}},
          {SearchKey::Genres, {QStringLiteral("Action")}}},
         "idxPeopleListName"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        catalog::SearchStatement s;
        for (const auto &[key, entries] : c.criteria)
            s.BuildListCriteria(key, entries);
        QStringList plan;
        // Column 3 of EXPLAIN QUERY PLAN holds the readable description of a step; the columns
        // before it are numbers.
        for (const QVariantList &r : rows(QStringLiteral("EXPLAIN QUERY PLAN ") + s.SearchSQL(), s.SearchValues()))
            plan << r.value(3).toString();
        const QString text = plan.join(QLatin1Char('\n'));
        // SQLite writes SCAN for a step that goes through a whole table, also when it does so
        // along an index, and SEARCH for one that jumps to matching keys.
        EXPECT_FALSE(text.contains(QLatin1String("SCAN ActorCharacterList"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QLatin1String("SCAN PeopleList"))) << text.toStdString();
        // With both an actor and a director, the crew test is the one read by name and the cast is
        // looked up movie by movie, so that case expects the crew index alone.
        EXPECT_TRUE(text.contains(QLatin1String(c.index))) << text.toStdString();
    }
}

// LIKE on a connection that installed the search's own: every letter without regard to
// case, "[...]" a set of characters.
TEST(SearchLike, EveryLetterIgnoresCaseAndBracketsAreASet)
{
    struct Case {
        const char *text, *pattern;
        int match;  // -1: Null
    };
    // Letters fold by case alone, so an accent still makes a different letter. Two signs beyond
    // ASCII fold into it, the Kelvin sign to k and the long s to s, so bytes beyond ASCII in a
    // text can match a plain ASCII word. A bracket opens a set only if it is closed, and [%] is
    // how a literal percent sign is written.
    const Case cases[] = {
        {"Ana\u00efs N\u00fa\u00f1ez", "%ANA\u00cfS N\u00da\u00d1EZ%", 1},
        {"ANA\u00cfS N\u00da\u00d1EZ", "%ana\u00efs n\u00fa\u00f1ez%", 1},
        {"\u00c9t\u00e9", "\u00e9t\u00e9", 1},
        {"\u00c9t\u00e9s", "\u00e9t\u00e9", 0},  // no wildcard: the whole text
        {"\u0418\u0432\u0430\u043d \u041f\u0435\u0442\u0440\u043e\u0432", "%\u0438\u0412\u0410\u041d%", 1},
        {"\u03a3\u03bf\u03c6\u03af\u03b1", "\u03c3\u039f\u03a6\u038a\u0391", 1},
        {"\u03a3\u03bf\u03c6\u03af\u03b1", "\u03c3\u039f\u03a6\u0399\u0391", 0},  // an accent is no case
        {"Zo\u00eb O'Connor", "%o'CONNOR", 1},
        {"Zoe O'Connor", "%zo\u00eb%", 0},  // an ASCII text never holds a letter beyond ASCII
        {"ZOE O'CONNOR", "%zoe o'c%", 1},
        {"\u212aelvin", "kelvin", 1},  // the Kelvin sign folds to an ASCII letter
        {"Ca\u017f\u00e9", "%S\u00c9", 1},  // and so does the long s
        {"ZO\u00cb O'CONNOR", "%zo\u00eb o'connor%", 1},
        {"Zo\u00eb OConnor", "%o'connor", 0},
        {"Zo\u00eb O'Conor", "%o'connor", 0},
        {"Bj\u00f6rn", "b_\u00d6%", 1},
        {"Bj\u00f6rn", "b_o%", 0},
        {"bob", "[A-C]%", 1},
        {"Dob", "[A-C]%", 0},
        {"bob", "[!a-c]%", 0},
        {"Zo\u00eb", "%[xyZ]%", 1},
        {"Zo\u00eb", "%[\u00cb]", 1},
        {"a[b", "a[b", 1},  // no "]": the bracket is itself
        {"50% off", "50[%]%", 1},
        {"50 off", "50[%]%", 0},
        {"", "%", 1},
        {"", "_", 0},
        {"Alien", "Al_en", 1},
        {"Alien", "%lien%%", 1},
        {"Alien", "A%n%e", 0},
        {nullptr, "%", -1},
        // "%word%", the common search, in texts of every kind.
        {"Zo\u00eb O'Connor", "%O'CONNOR%", 1},
        {"ZO\u00cb O'CONNOR", "%o'connor%", 1},
        {"Zo\u00eb O'Conor", "%o'connor%", 0},
        {"The \u212aelvin Scale", "%kelvin%", 1},  // a "k" in the word: the Kelvin sign counts
        {"The \u212aelvin Scale", "%kelvix%", 0},
        {"Ca\u017f\u00e9 Noir", "%as\u00e9%", 1},
        {"Ca\u017f\u00e9 Noir", "%cas%", 1},  // and so does the long s
        {"ab", "%abc%", 0},
        {"", "%a%", 0},
        {"xAb", "%ab%", 1},
        {"aab", "%ab%", 1},
    };
    const QString name = QStringLiteral("search-like");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(QStringLiteral(":memory:"));
        ASSERT_TRUE(db.open());
        // Replaces LIKE on this connection only. SQLite's built-in LIKE folds just the ASCII
        // letters and knows no sets, so without this call the cases that mix É with é or use
        // brackets as a set would fail.
        ASSERT_TRUE(catalog::InstallSearchLike(db));
        for (const Case &c : cases) {
            SCOPED_TRACE(c.pattern);
            QSqlQuery q(db);
            ASSERT_TRUE(q.prepare(QStringLiteral("SELECT ? LIKE ?")));
            // A Null text must give Null, not 0; the variant has a type but no value, so that Null
            // is bound and not an empty text.
            q.addBindValue(c.text ? QVariant(QString::fromUtf8(c.text)) : QVariant(QMetaType(QMetaType::QString)));
            q.addBindValue(QString::fromUtf8(c.pattern));
            ASSERT_TRUE(q.exec() && q.next());
            EXPECT_EQ(q.value(0).isNull() ? -1 : q.value(0).toInt(), c.match) << (c.text ? c.text : "(null)");
        }
    }
    // A connection may only be removed once no database object or query uses it; the inner block
    // ends their lives first.
    QSqlDatabase::removeDatabase(name);
}

// A word in texts of thousands of letters that repeat its start (a word that long made every
// place of the text a start to compare from): the word's own way and the general one (the
// same word with its first letter written as a set) give the same answers, and the right ones.
TEST(SearchLike, LongWordsInLongTextsAgreeWithTheGeneralMatcher)
{
    const auto times = [](const char *piece, int n) {
        QString out;
        for (int i = 0; i < n; ++i)
            out += QString::fromUtf8(piece);
        return out;
    };
    // In 10,000 letters a there are 9,000 places where this word of 1,001 letters could begin, and
    // at each one it fails only at the final b: about 9 million comparisons for a matcher that
    // tries every place.
    const QString a1000b = times("a", 1000) + QLatin1Char('b');
    struct Case {
        const char *name;
        QString text, word;
        bool match;
    };
    // For ababc in a long run of ab, a mismatch at the c must not make the matcher skip a start:
    // the ab just read may already begin the real match.
    const Case cases[] = {
        {"last letter nowhere", times("a", 10000), a1000b, false},
        {"at the very end", times("a", 10000) + QLatin1Char('b'), a1000b, true},
        {"last letter only before", QLatin1Char('b') + times("a", 10000), a1000b, false},
        {"one letter short", times("a", 999) + QLatin1Char('b') + times("a", 5000), a1000b, false},
        {"any case", times("A", 5000) + times("a", 5000) + QLatin1Char('B'), a1000b, true},
        {"the word's start repeats inside it", times("ab", 3000) + QStringLiteral("abc"), QStringLiteral("ababc"), true},
        {"and falls short", times("ab", 3000) + QStringLiteral("ac"), QStringLiteral("ababc"), false},
        {"letters beyond ASCII", times("\u00c9", 3000) + QLatin1Char('x'), times("\u00e9", 500) + QLatin1Char('x'), true},
        {"beyond ASCII, last letter nowhere", times("\u00e9", 3000), times("\u00e9", 500) + QLatin1Char('x'), false},
        {"beyond ASCII, last letter before", QLatin1Char('x') + times("\u00e9", 3000),
         times("\u00e9", 500) + QLatin1Char('x'), false},
        {"the Kelvin sign for k", QStringLiteral("\u212a") + times("a", 5000), QLatin1Char('k') + times("a", 1000), true},
        {"an ASCII text, s in the word", times("S", 3000) + QLatin1Char('t'), times("s", 500) + QLatin1Char('t'), true},
        {"an ASCII text beside one letter beyond", QStringLiteral("\u00e9") + times("a", 10000) + QLatin1Char('b'), a1000b,
         true},
    };
    const QString name = QStringLiteral("search-like-long");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(QStringLiteral(":memory:"));
        ASSERT_TRUE(db.open());
        ASSERT_TRUE(catalog::InstallSearchLike(db));
        // The fatal ASSERT checks return without a value and so cannot stand in a lambda that has
        // a result; failures here are recorded and the call goes on.
        const auto like = [&db](const QString &text, const QString &pattern) {
            QSqlQuery q(db);
            EXPECT_TRUE(q.prepare(QStringLiteral("SELECT ? LIKE ?")));
            q.addBindValue(text);
            q.addBindValue(pattern);
            EXPECT_TRUE(q.exec() && q.next());
            return q.value(0).toInt() == 1;
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            // For ababc this gives %[a]babc%. A set with one letter means the same as the letter,
            // but keeps the pattern from being taken as a plain word.
            const QString asSet = QStringLiteral("%[") + c.word.at(0) + QLatin1Char(']') + c.word.mid(1) + QLatin1Char('%');
            EXPECT_EQ(like(c.text, QLatin1Char('%') + c.word + QLatin1Char('%')), c.match);
            EXPECT_EQ(like(c.text, asSet), c.match);
        }
    }
    QSqlDatabase::removeDatabase(name);
}

namespace {

// One token of a pattern in the reference below, and its text in the pattern.
struct RefToken {
    // The four things a pattern can hold: a given letter, exactly one letter of any kind, a run of
    // any length including none, and a set.
    enum Kind {
        Char,
        One,
        Any,
        Set
    } kind;
    QString chars;  // Char: the letter; Set: its letters (ranges written out)
    // Turns a set into its opposite: [!a] takes any one letter but a.
    bool negated = false;
};

// The plain way: every token against every place, with no shortcut (slow, plainly right).
bool referenceLike(const QString &text, const QVector<RefToken> &p)
{
    // The text is folded once here and the tokens when they are compared. The letters used in
    // these tests fold one to one, so positions in the folded text are those of the original.
    const QString t = text.toLower();
    const auto n = t.size();
    // can[j]: the text's first j letters match the tokens taken so far.
    QVector<bool> can(n + 1, false);
    can[0] = true;
    for (const RefToken &tok : p) {
        QVector<bool> next(n + 1, false);
        for (qsizetype j = 0; j <= n; ++j) {
            if (tok.kind == RefToken::Any) {
                // A run takes nothing (the same j before this token) or one letter more than it
                // already took (j - 1 in this row), so the scan must go upwards in j. For the text
                // ab and the pattern %b, the start row 1 0 0 becomes 1 1 1 after the % and 0 0 1
                // after the b: the whole text matches.
                next[j] = can[j] || (j > 0 && next[j - 1]);
                continue;
            }
            // The other kinds consume exactly one letter, so they need a match one letter shorter;
            // the empty beginning can never be reached this way.
            if (j == 0 || !can[j - 1])
                continue;
            const QChar c = t.at(j - 1);
            if (tok.kind == RefToken::One)
                next[j] = true;
            else if (tok.kind == RefToken::Char)
                next[j] = tok.chars.toLower() == QString(c);
            else
                next[j] = tok.chars.toLower().contains(c) != tok.negated;
        }
        can = next;
    }
    // Only the full length counts: a pattern must cover the whole text, as LIKE demands.
    return can[n];
}

}  // namespace

// Patterns of "_", "[...]" and "%" in every arrangement, against texts that repeat the
// pattern's letters (short and a few hundred letters long, ASCII and beyond): the search's
// matcher gives what trying every place gives.
TEST(SearchLike, WildcardsAgreeWithTryingEveryPlace)
{
    // The three ASCII letters stand first, so a choice among the first three gives an ASCII text.
    const QString letters = QString::fromUtf8("abA\u00e9\u00c9");
    struct Piece {
        const char *pattern;
        RefToken token;
    };
    // The order matters: the first five pieces are letters and the single wildcard, and long
    // patterns draw mostly from them. The wildcard is listed twice and so comes up more often.
    // Each pattern text has to describe the same thing as its token, or the reference answers
    // another question.
    const Piece pieces[] = {
        {"a", {RefToken::Char, QStringLiteral("a")}},
        {"B", {RefToken::Char, QStringLiteral("b")}},
        {"\u00c9", {RefToken::Char, QString::fromUtf8("\u00e9")}},
        {"_", {RefToken::One, {}}},
        {"_", {RefToken::One, {}}},
        {"%", {RefToken::Any, {}}},
        {"[ab]", {RefToken::Set, QStringLiteral("ab")}},
        {"[!a]", {RefToken::Set, QStringLiteral("a"), true}},
        {"[a-b]", {RefToken::Set, QStringLiteral("ab")}},
        {"[\u00e9]", {RefToken::Set, QString::fromUtf8("\u00e9")}},
    };
    const QString name = QStringLiteral("search-like-wild");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(QStringLiteral(":memory:"));
        ASSERT_TRUE(db.open());
        ASSERT_TRUE(catalog::InstallSearchLike(db));
        QSqlQuery q(db);
        ASSERT_TRUE(q.prepare(QStringLiteral("SELECT ? LIKE ?")));
        // A fixed start value repeats the same cases on each run. The generator's output is
        // defined by the C++ standard, while the library's distributions may differ between
        // implementations, so plain remainders are used.
        std::mt19937 random(20261218);
        const auto below = [&random](int n) { return int(random() % unsigned(n)); };
        int matched = 0, cases = 0;
        for (int round = 0; round < 4000; ++round) {
            // Mostly short; every tenth a long text and a pattern of runs longer than 64 tokens.
            const bool longOne = round % 10 == 0;
            QString text = QStringLiteral("");  // empty, not Null
            // Long texts have 150 to 399 letters before any insertion, short ones 0 to 13, so the
            // empty text can come up too.
            const int textSize = longOne ? 150 + below(250) : below(14);
            const bool asciiOnly = below(2) == 0;
            for (int i = 0; i < textSize; ++i)
                text += letters.at(below(asciiOnly ? 3 : letters.size()));
            QString pattern = QStringLiteral("");
            QVector<RefToken> tokens;
            // A long pattern has 60 to 179 tokens, and on average only one draw in 40 can bring a
            // % or a set; short patterns have 0 to 8 tokens.
            const int tokenCount = longOne ? 60 + below(120) : below(9);
            for (int i = 0; i < tokenCount; ++i) {
                // Long patterns hold few "%", so their runs are long.
                const Piece &p = pieces[below(longOne && below(40) != 0 ? 5 : int(std::size(pieces)))];
                pattern += QString::fromUtf8(p.pattern);
                tokens << p.token;
            }
            // Half of the patterns in the form a search gives them: the entry between "%".
            if (below(2) == 0) {
                // The token list gets the same two runs, since pattern and tokens must stay in
                // step.
                pattern = QLatin1Char('%') + pattern + QLatin1Char('%');
                tokens.prepend(RefToken{RefToken::Any, {}});
                tokens.append(RefToken{RefToken::Any, {}});
            }
            // A long text that holds the pattern at some place, now and then.
            if (longOne && below(2) == 0) {
                // Builds a text the tokens accept: nothing for a run, a for the single wildcard, b
                // for a negated set, otherwise the first listed letter. B[!a]_% gives bba. Random
                // long texts would seldom match without it.
                QString inside;
                for (const RefToken &t : tokens)
                    inside += t.kind == RefToken::Any ? QString() : t.kind == RefToken::Set && t.negated ? QStringLiteral("b")
                                                                : t.kind == RefToken::One                ? QStringLiteral("a")
                                                                                                         : t.chars.left(1);
                // Any place will do, the end included. Patterns with % at both ends then match for
                // certain, the others only if the rest of the text happens to fit.
                text.insert(below(int(text.size()) + 1), inside);
            }
            const bool expected = referenceLike(text, tokens);
            q.addBindValue(text);
            q.addBindValue(pattern);
            ASSERT_TRUE(q.exec() && q.next());
            EXPECT_EQ(q.value(0).toInt() == 1, expected) << "text " << text.toStdString() << "\npattern "
                                                         << pattern.toStdString();
            // The statement is prepared once and run 4,000 times; finishing it lets the next round
            // bind and run again.
            q.finish();
            matched += expected ? 1 : 0;
            ++cases;
        }
        // Both answers were asked for often.
        EXPECT_GT(matched, cases / 10);
        // With 4,000 rounds, between 401 and 3,599 must match; a mix that nearly always gave one
        // answer would prove little.
        EXPECT_LT(matched, cases * 9 / 10);
    }
    QSqlDatabase::removeDatabase(name);
}

// Typed in capitals, a name with letters beyond A-Z finds its movies, in the list the browser
// reads and in the estimate.
TEST_F(SearchTest, NamesAndTitlesFoundWhateverTheCaseOfTheirLetters)
{
    add(QString::fromUtf8("\u00c9t\u00e9 \u00e0 Paris"), QStringLiteral("Drama"), QStringLiteral("Paramount"),
        QStringLiteral("1:30"), {{QString::fromUtf8("Ana\u00efs N\u00fa\u00f1ez"), QString::fromUtf8("Zo\u00eb")}},
        {{QString::fromUtf8("\u00c6r\u00f8 \u00d8sterg\u00e5rd"), QStringLiteral("Director")}});
    struct Case {
        const char *name;
        SearchKey key;
        const char *entry;
        QList<qint32> ids;
    };
    // The title begins with a capital É while the last two patterns hold the small one: folding
    // applies inside a set as well, so [!é] rules out the capital too.
    const Case cases[] = {
        {"actor in capitals", SearchKey::ActorActress, "ANA\u00cfS N\u00da\u00d1EZ", {5}},
        {"character in capitals", SearchKey::Characters, "ZO\u00cb", {5}},
        {"director in small letters", SearchKey::Directors, "\u00e6r\u00f8 \u00f8sterg\u00e5rd", {5}},
        {"title word", SearchKey::Titles, "\u00e9t\u00e9", {5}},
        {"a set of letters", SearchKey::Titles, "[\u00e9e]t\u00e9", {5}},
        {"a set that fits no title", SearchKey::Titles, "[!\u00e9]t\u00e9 \u00e0", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        catalog::SearchStatement s;
        s.BuildListCriteria(c.key, {QString::fromUtf8(c.entry)});
        // Reads through the movie list itself, so the list's connection must have the search's
        // LIKE installed; with SQLite's own, É and é would not match.
        const catalog::Outcome<catalog::MovieList> read = catalog::ReadMovieList(mdb(), s.Query());
        ASSERT_TRUE(read.ok()) << read.error.toStdString();
        QList<qint32> ids;
        for (const catalog::MovieListEntry &e : read.value.Movies)
            ids << e.ID;
        EXPECT_EQ(ids, c.ids);
        EXPECT_EQ(s.CountMatches(mdb()), c.ids.size());
    }
}

TEST_F(SearchTest, RunningTimeConditionComparesTheTexts)
{
    catalog::SearchStatement s;
    // The times are compared as text, character by character, not as durations. That suits hours
    // of one digit; 10:30 would sort before 1:00, because 0 comes before the colon.
    s.BuildRunningTimeCriteria(QStringLiteral("1:00"), QStringLiteral("1:59"));
    EXPECT_EQ(idsOf(s), (QList<qint32>{1, 3}));
    s.BuildRunningTimeCriteria(QStringLiteral("0:00"), QStringLiteral("2:45"));
    EXPECT_EQ(s.CountMatches(mdb()), 4);
    // A typed quote is part of the value (taken as SQL, the OR would select every movie).
    s.BuildRunningTimeCriteria(QStringLiteral("3' OR '1'='1"), QStringLiteral("4:00"));
    EXPECT_EQ(s.CountMatches(mdb()), 0);
}

// Texts that would break a quoted literal are values like any other: they find what LIKE
// finds for them, in the list the browser reads and in the estimate alike.
TEST_F(SearchTest, ValuesThatWouldBreakQuotingFindWhatTheyShould)
{
    // ID 5: quote, brackets and an underscore; its director's name ends with a backslash.
    add(QStringLiteral("O'Brien [Director's Cut]"), QStringLiteral("Drama"), QStringLiteral("Paramount"),
        QStringLiteral("1:40"), {{QStringLiteral("Pat O'Brien"), QStringLiteral("Agent_X")}},
        {{QStringLiteral("Kim Lee\\"), QStringLiteral("Director")}});
    // ID 6: a percent sign.
    add(QStringLiteral("100% Pure"), QStringLiteral("Comedy"), QStringLiteral("Paramount"), QStringLiteral("1:20"),
        {{QStringLiteral("Ann Ray"), QStringLiteral("Ray")}}, {});
    // ID 7: a title as long as the column holds.
    const QString longTitle = QStringLiteral("Long ") + QString(70, QLatin1Char('z'));
    add(longTitle, QStringLiteral("Drama"), QStringLiteral("Paramount"), QStringLiteral("1:00"), {}, {});
    const QList<qint32> every = {1, 2, 3, 4, 5, 6, 7};
    // Only %, _ and a closed bracket have a special meaning; quotes, backslashes and comment signs
    // do not. So 0%P finds 100% Pure through the wildcard, while e followed by a backslash finds
    // the director whose name ends that way, as the backslash is no escape character here.
    const struct {
        const char *name;
        SearchKey key;
        QString entry;
        QList<qint32> ids;
    } cases[] = {
        {"apostrophe in a title", SearchKey::Titles, QStringLiteral("O'Brien"), {5}},
        {"apostrophe in a name", SearchKey::ActorActress, QStringLiteral("Pat O'Brien"), {5}},
        {"doubled apostrophes are two", SearchKey::Titles, QStringLiteral("O''Brien"), {}},
        {"percent alone: any title", SearchKey::Titles, QStringLiteral("%"), every},
        {"percent inside", SearchKey::Titles, QStringLiteral("0%P"), {6}},
        {"underscore alone: any title", SearchKey::Titles, QStringLiteral("_"), every},
        {"underscore inside", SearchKey::Characters, QStringLiteral("t_X"), {5}},
        {"open bracket alone is itself", SearchKey::Titles, QStringLiteral("["), {5}},
        {"open bracket before text", SearchKey::Titles, QStringLiteral("[Dir"), {5}},
        {"a set holding the bracket", SearchKey::Titles, QStringLiteral("[[]D"), {5}},
        {"ends with a backslash", SearchKey::Directors, QStringLiteral("e\\"), {5}},
        {"the backslash is needed", SearchKey::Directors, QStringLiteral("e\\x"), {}},
        {"SQL in the value", SearchKey::Titles, QStringLiteral("x' OR '1'='1"), {}},
        {"comment in the value", SearchKey::Studios, QStringLiteral("Paramount' --"), {}},
        {"the whole long title", SearchKey::Titles, longTitle, {7}},
        {"longer than any column", SearchKey::Titles, QString(10000, QLatin1Char('z')), {}},
        {"long run of wildcards", SearchKey::Titles, QString(2000, QLatin1Char('%')) + QStringLiteral("Pure"), {6}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        catalog::SearchStatement s;
        s.BuildListCriteria(c.key, {c.entry});
        EXPECT_EQ(idsOf(s), c.ids);
        EXPECT_EQ(s.CountMatches(mdb()), c.ids.size());
    }
}

TEST_F(SearchTest, EstimateEmptyEveryCategoryAndFailures)
{
    catalog::SearchStatement s;
    // No criterion: every movie.
    EXPECT_EQ(s.CountMatches(mdb()), 4);

    // Every category at once, all met by the second Alien.
    s.BuildListCriteria(SearchKey::ActorActress, {QStringLiteral("Hurt")});
    s.BuildListCriteria(SearchKey::Characters, {QStringLiteral("Kane")});
    s.BuildListCriteria(SearchKey::Directors, {QStringLiteral("Doe")});
    // Entries of one category are alternatives, and the empty one accepts any name. The executive
    // producer added below meets this category only through it, since that name does not contain
    // Nobody.
    s.BuildListCriteria(SearchKey::ExecProducers, {QStringLiteral("Nobody"), QStringLiteral("")});
    s.BuildListCriteria(SearchKey::Titles, {QStringLiteral("Alien")});
    s.BuildListCriteria(SearchKey::Genres, {QStringLiteral("Comedy")});
    s.BuildListCriteria(SearchKey::Studios, {QStringLiteral("Paramount")});
    s.BuildRunningTimeCriteria(QStringLiteral("0:00"), QStringLiteral("0:45"));
    EXPECT_EQ(s.CountMatches(mdb()), 0);  // no executive producer on that movie
    // One row for each position that is searched for. The executive producer row alone would also
    // satisfy the producers category, as its pattern is contained in the longer position.
    run(QStringLiteral("INSERT INTO PeopleList (Name, Position, Title, TID) VALUES "
                       "('Sam Roe', 'Executive Producer', 'Alien', 2), ('Sam Roe', 'Producer', 'Alien', 2), "
                       "('Sam Roe', 'Writer', 'Alien', 2)"));
    s.BuildListCriteria(SearchKey::Producers, {QStringLiteral("Roe")});
    s.BuildListCriteria(SearchKey::Writers, {QStringLiteral("Roe")});
    EXPECT_EQ(s.CountMatches(mdb()), 1);
    EXPECT_EQ(idsOf(s), (QList<qint32>{2}));

    // A catalogue that cannot be read or a statement the database refuses gives 0.
    EXPECT_EQ(s.CountMatches(path(QStringLiteral("missing.mdb"))), 0);
    // CountMatches turns a failure into 0, which looks like a search without results;
    // CountStatementRows keeps the error for callers that must tell the two apart.
    const catalog::Outcome<qint64> refused = catalog::CountStatementRows(mdb(), QueryOf(QStringLiteral("SELECT Nothing FROM Nowhere")));
    EXPECT_FALSE(refused.ok());
    EXPECT_EQ(refused.value, 0);
    // Counting must not change the catalogue: a statement that deletes is turned down, and the
    // rows counted next are all still there.
    EXPECT_FALSE(catalog::CountStatementRows(mdb(), QueryOf(QStringLiteral("DELETE FROM Vondrel"))).ok());
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM Vondrel")).toInt(), 4);
}

// A count that never ends by itself (the rows of an endless sequence) ends once its stop flag
// is set, from another thread while it runs, and fails rather than give a figure; unstopped,
// the same connection's count is right.
TEST_F(SearchTest, AStoppedCountEndsAndGivesNoFigure)
{
    // The sequence gives the four columns a movie search gives, so it can be counted like one; the
    // recursion has no end condition, so only the stop flag can end the count.
    const catalog::MovieQuery endless = QueryOf(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) SELECT i AS ID, '' AS Title, '' AS Format, "
        "0 AS Status FROM n"));
    std::atomic<bool> stop{false};
    catalog::Outcome<qint64> counted;
    // The flag may be set before the thread has started counting or in the middle of it, and both
    // must end in a failure; otherwise join would never return. The thread writes the result, so
    // it is read only after the join.
    std::thread counting([&] { counted = catalog::CountStatementRows(mdb(), endless, &stop); });
    stop.store(true);
    counting.join();
    EXPECT_FALSE(counted.ok());
    // The flag is still set, so this count stops as well; here the failure is turned into the
    // plain figure 0.
    EXPECT_EQ(catalog::CountMatchesOf(mdb(), endless, &stop), 0);

    catalog::SearchStatement s;
    s.BuildListCriteria(SearchKey::Titles, {QStringLiteral("Alien")});
    // A flag that is passed but never set must not disturb the count.
    const std::atomic<bool> go{false};
    EXPECT_EQ(catalog::CountMatchesOf(mdb(), s.Query(), &go), 3);
}

TEST(SearchRunningTimes, ChoicesFromSmallestAndLargest)
{
    // A null pointer becomes an empty variant, which stands for the Null that an empty table gives
    // as its smallest and largest value.
    const auto q = [](const char *s) { return s ? QVariant(QString::fromLatin1(s)) : QVariant(); };
    const QStringList quarter0 = {QStringLiteral("0:00"), QStringLiteral("0:15"), QStringLiteral("0:30"),
                                  QStringLiteral("0:45")};
    struct Case {
        const char *min, *max;
        QStringList first4;
        qsizetype count;
    };
    // Only the hours count: the choices run from the first text's hour to the second's, with four
    // quarters each. 0:45 to 2:10 covers hours 0, 1 and 2, so 12 choices. 250 is cut to 99, which
    // gives 100 hours and 400 choices.
    const Case cases[] = {
        {"0:45", "2:10", quarter0, 12},
        {nullptr, nullptr, quarter0, 4},  // an empty catalogue
        {"10:30", "1:45", {}, 0},         // text order: the first hour is after the last
        {"1:05", "1:05", {QStringLiteral("1:00"), QStringLiteral("1:15"), QStringLiteral("1:30"), QStringLiteral("1:45")}, 4},
        {"", "0:20", quarter0, 4},        // no ":" counts as hour 0
        {"x:10", "0:20", quarter0, 4},    // nor does an hour that is no number
        {"0:00", "250:00", quarter0, 400},  // hours end at 99
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.min ? c.min : "Null") + " .. " + (c.max ? c.max : "Null"));
        const QStringList got = catalog::RunningTimeChoices(q(c.min), q(c.max));
        EXPECT_EQ(got.size(), c.count);
        // mid() gives what there is, so the case without choices compares with an empty list.
        EXPECT_EQ(got.mid(0, 4), c.first4);
    }
    const QStringList full = catalog::RunningTimeChoices(q("0:45"), q("2:10"));
    // The last hour is offered in full, so the list goes past the longest time 2:10 and ends at
    // 2:45.
    EXPECT_EQ(full.last(), QStringLiteral("2:45"));
    EXPECT_EQ(full.at(4), QStringLiteral("1:00"));
}

TEST_F(SearchTest, ChoicesReadFromTheCatalogue)
{
    const catalog::Outcome<QStringList> read = catalog::ReadRunningTimeChoices(mdb());
    ASSERT_TRUE(read.ok()) << read.error.toStdString();
    EXPECT_EQ(read.value.first(), QStringLiteral("0:00"));
    EXPECT_EQ(read.value.last(), QStringLiteral("2:45"));

    run(QStringLiteral("DELETE FROM ActorCharacterList;;DELETE FROM PeopleList;;DELETE FROM Vondrel"));
    // An emptied catalogue gives the four quarters of hour 0, the same as the two Null ends above.
    EXPECT_EQ(catalog::ReadRunningTimeChoices(mdb()).value.size(), 4);
    EXPECT_EQ(catalog::SearchStatement().CountMatches(mdb()), 0);
    EXPECT_FALSE(catalog::ReadRunningTimeChoices(path(QStringLiteral("missing.mdb"))).ok());
}

// Text from outside with a NUL or an unpaired surrogate (a paste, an answer, a file).
TEST_F(SearchTest, BrokenTextIsStoredCleanAndSearchedWithoutAnSqlError)
{
    // The first half of a surrogate pair; without its second half it is not a character, and UTF-8
    // has no valid form for it.
    const QChar lone(char16_t(0xD800));
    const QChar rlo(char16_t(0x202E));
    // The attack: U+D800 U+202E was stored as one character U+1002E, the override lost.
    add(QStringLiteral("Broken ") + lone + rlo + QStringLiteral(" title") + QChar(u'\0') + QStringLiteral("!"),
        QStringLiteral("Drama"), QStringLiteral("Paramount"), QStringLiteral("1:00"),
        {{QStringLiteral("Lone ") + QChar(char16_t(0xDC00)) + QStringLiteral(" low"), QStringLiteral("Nul") + QChar(u'\0')}},
        {});
    // The lone half becomes U+FFFD and the NUL disappears, but the right-to-left override is a
    // valid character and must come through unchanged.
    EXPECT_EQ(value(QStringLiteral("SELECT Title FROM Vondrel WHERE ID = 5")).toString(),
              QStringLiteral("Broken ") + QChar(QChar::ReplacementCharacter) + rlo + QStringLiteral(" title!"));
    // Cast names are treated the same way, here with the second half of a pair standing alone.
    EXPECT_EQ(value(QStringLiteral("SELECT ActorName || '|' || CharacterName FROM ActorCharacterList WHERE ID = 5")).toString(),
              QStringLiteral("Lone ") + QChar(QChar::ReplacementCharacter) + QStringLiteral(" low|Nul"));

    // The typed entry goes through the same replacement as the stored text, otherwise the two
    // would not meet: Ali, NUL, en becomes Alien and finds movies 1, 2 and 4.
    const struct {
        const char *name;
        SearchKey key;
        QString entry;
        QList<qint32> ids;
    } cases[] = {
        {"NUL in a title", SearchKey::Titles, QStringLiteral("Ali") + QChar(u'\0') + QStringLiteral("en"), {1, 2, 4}},
        {"lone surrogate in a title", SearchKey::Titles, QString(lone) + rlo, {5}},
        {"lone surrogate in a name", SearchKey::ActorActress, QStringLiteral("Lone ") + QChar(char16_t(0xDC00)), {5}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        catalog::SearchStatement s;
        s.BuildListCriteria(c.key, {c.entry});
        EXPECT_EQ(idsOf(s), c.ids);
        EXPECT_EQ(s.CountMatches(mdb()), c.ids.size());
    }
}
