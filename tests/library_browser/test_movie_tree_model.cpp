// The library tree's item model: keys, tags, roots, markers and detail nodes, without a window.
#include "library_browser/MovieTreeModel.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QFont>
#include <QLocale>

using catalog::CastEntry;
using catalog::CrewEntry;
using catalog::MovieList;
using catalog::MovieListEntry;
using catalog::MovieRecord;
using catalog::MovieStatus;

namespace {

// 13 h, 5 min and 20 s make 46800 + 300 + 20 = 47120, and the 600 ms round that up to 47121. Keys
// made at this time therefore end in (47121).
const QTime kAt(13, 5, 20, 600);  // second 47121 of the day

// Gives each test a fresh model with a fixed locale, a clock the test controls and a consistency
// checker attached. Tests fill the model through setList and addDetails, then read it back with
// texts, keys and child, which go through the model's public index interface and so see the rows a
// view would see.
class MovieTreeModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Texts such as 2/29/04 are in the short US form, so the default locale is pinned instead
        // of taken from the machine that runs the tests.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // The lambda reads now at each call, so a test can move the time in the middle and the
        // model sees it at its next reading. With the real clock no key could be expected
        // literally.
        model.setClock([this] { return now; });
        // The tester listens to the model's signals and checks rows, parents and indexes on every
        // change. In Fatal mode a broken rule ends the whole run, even when no expectation in the
        // test looks at it.
        tester = std::make_unique<QAbstractItemModelTester>(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    }

    // The defaults give a plain node: format DVD, and a status that brings neither marker nor
    // bold. Pass std::nullopt for a movie that has no status at all.
    static MovieListEntry entry(qint32 id, const QString &title, const QString &format = QStringLiteral("DVD"),
                                std::optional<MovieStatus> status = MovieStatus::InLibrary)
    {
        return MovieListEntry{id, title, format, status};
    }
    // Lists the direct children only, in row order. The default parent is the invalid index, which
    // stands for the top level, so texts() gives the roots.
    QStringList texts(const QModelIndex &parent = QModelIndex()) const
    {
        QStringList out;
        for (int r = 0; r < model.rowCount(parent); ++r)
            out << model.text(model.index(r, 0, parent));
        return out;
    }
    QStringList keys(const QModelIndex &parent) const
    {
        QStringList out;
        for (int r = 0; r < model.rowCount(parent); ++r)
            out << model.key(model.index(r, 0, parent));
        return out;
    }
    // Returns the first row with exactly this text. When there is none, the result is an invalid
    // index, which texts and keys would take for the top level, so a misspelt name shows up as a
    // list of roots and not as an empty list.
    QModelIndex child(const QModelIndex &parent, const QString &text) const
    {
        for (int r = 0; r < model.rowCount(parent); ++r)
            if (model.text(model.index(r, 0, parent)) == text)
                return model.index(r, 0, parent);
        return QModelIndex();
    }

    QTime now = kAt;
    MovieTreeModel model;
    // Declared after the model so that it is destroyed before it: members go in reverse order, and
    // the tester holds a pointer to the model.
    std::unique_ptr<QAbstractItemModelTester> tester;
};

} // namespace

// Cleaning drops spaces, commas, semicolons and full stops but keeps number signs, brackets and
// case. The second of the day follows in brackets, even when nothing is left of the text, as with
// "...".
TEST_F(MovieTreeModelTest, NodeKeysFromTheCleanedTextAndTheRoundedSecond)
{
    struct Case {
        const char *text;
        QTime time;
        const char *key;
    } cases[] = {
        {"Alien, The", kAt, "AlienThe(47121)"},
        {"a; b. c,d", QTime(0, 0, 0, 499), "abcd(0)"},
        {"...", kAt, "(47121)"},
        {"Half", QTime(0, 0, 20, 500), "Half(20)"},  // a half goes to the even second
        {"Half", QTime(0, 0, 21, 500), "Half(22)"},
        {"Late", QTime(23, 59, 59, 999), "Late(86400)"},
        {"#ACTOR#Ann Example ()", QTime(0, 0, 1), "#ACTOR#AnnExample()(1)"},
    };
    // The limits of the rounding: 499 ms after midnight is still second 0, while 23:59:59.999
    // gives 86400, one more than the last whole second of a day.
    for (const Case &c : cases)
        EXPECT_EQ(MovieTreeModel::MakeNodeKey(QString::fromUtf8(c.text), c.time), QString::fromUtf8(c.key)) << c.text;
    // Called with the text alone, the method takes the time from the model's clock, here kAt.
    EXPECT_EQ(model.MakeNodeKey(QStringLiteral("x")), QStringLiteral("x(47121)"));
}

// The closing sign is required: "#7" without one gives no id, and neither does a text between the
// signs that is not a number.
TEST_F(MovieTreeModelTest, TheIdOfATagIsBetweenItsFirstTwoNumberSigns)
{
    EXPECT_EQ(MovieTreeModel::IdFromTag(QStringLiteral("Loaded KEY:#42#")), 42);
    // The marker after the id brings number signs of its own. Reading stops at the second sign, so
    // "#7##ISBORROWED#" still gives 7.
    EXPECT_EQ(MovieTreeModel::IdFromTag(QStringLiteral("LoadSubs KEY:#7##ISBORROWED#")), 7);
    EXPECT_EQ(MovieTreeModel::IdFromTag(QStringLiteral("LoadSubs KEY:#7")), std::nullopt);
    EXPECT_EQ(MovieTreeModel::IdFromTag(QString()), std::nullopt);
    EXPECT_EQ(MovieTreeModel::IdFromTag(QStringLiteral("#x#")), std::nullopt);
}

// A root appears where the first format that needs it stands in the list; any format other than
// exactly DVD or VHS needs Other(s). With "", DVD, dvd, vhs the empty format makes Other(s), DVD
// makes its own root, and the last two fall under the Other(s) already there.
TEST_F(MovieTreeModelTest, RootsInTheOrderTheSortedFormatsCallForThem)
{
    struct Case {
        QStringList formats;
        QStringList roots;
    } cases[] = {
        {{"DVD", "Laser", "VHS"}, {"DVD(s)", "Other(s)", "VHS(s)"}},
        {{"Blu-ray", "DVD"}, {"Other(s)", "DVD(s)"}},
        {{"dvd"}, {"Other(s)"}},  // the comparison is case-sensitive
        {{"", "DVD", "dvd", "vhs"}, {"Other(s)", "DVD(s)"}},
        {{}, {}},
    };
    // The same model is loaded again for each case, so this also shows that setList replaces the
    // earlier roots and does not add to them.
    for (const Case &c : cases) {
        MovieList list;
        list.Formats = c.formats;
        model.setList(list);
        EXPECT_EQ(texts(), c.roots) << c.formats.join(QLatin1Char(',')).toStdString();
    }
    // A movie whose format was not among the formats still gets its root.
    MovieList late;
    late.Formats = {QStringLiteral("DVD")};
    // VHS is missing from Formats on purpose: its root has to be made when the movie is added, and
    // so comes after DVD(s), which stays although no movie is under it.
    late.Movies = {entry(1, QStringLiteral("A"), QStringLiteral("VHS"))};
    model.setList(late);
    EXPECT_EQ(texts(), QStringList({"DVD(s)", "VHS(s)"}));
    EXPECT_EQ(texts(model.indexOfKey(QStringLiteral("VHSRoot"))), QStringList{QStringLiteral("A")});
}

// The tag is a load state, the id between number signs and a marker for the status. Only Desired
// and Ordered are bold here. No status, InLibrary and the unknown code 7 all give a tag without a
// marker.
TEST_F(MovieTreeModelTest, MovieNodesCarryTagMarkerAndBoldByStatus)
{
    MovieList list;
    list.Formats = {QStringLiteral("DVD")};
    list.Movies = {entry(1, QStringLiteral("Borrowed"), QStringLiteral("DVD"), MovieStatus::Borrowed),
                   entry(2, QStringLiteral("Desired"), QStringLiteral("DVD"), MovieStatus::Desired),
                   entry(3, QStringLiteral("Ordered"), QStringLiteral("DVD"), MovieStatus::Ordered),
                   entry(4, QStringLiteral("InLibrary"), QStringLiteral("DVD"), MovieStatus::InLibrary),
                   entry(5, QStringLiteral("Null"), QStringLiteral("DVD"), std::nullopt),
                   entry(6, QStringLiteral("Seven"), QStringLiteral("DVD"), static_cast<MovieStatus>(7))};
    model.setList(list);
    struct Expect {
        qint32 id;
        const char *tag;
        bool bold;
    } expected[] = {
        {1, "LoadSubs KEY:#1##ISBORROWED#", false}, {2, "LoadSubs KEY:#2##ISDESIRED#", true},
        {3, "LoadSubs KEY:#3##ISORDERED", true},    {4, "LoadSubs KEY:#4#", false},
        {5, "LoadSubs KEY:#5#", false},             {6, "LoadSubs KEY:#6#", false},
    };
    for (const Expect &e : expected) {
        const QModelIndex m = model.indexOfMovie(e.id);
        ASSERT_TRUE(m.isValid());
        EXPECT_EQ(model.data(m, MovieTreeModel::TagRole).toString(), QLatin1String(e.tag));
        EXPECT_EQ(model.bold(m), e.bold) << e.id;
        // Bold is read a second time through FontRole, the way a view gets it, so that the flag
        // and the font cannot drift apart.
        EXPECT_EQ(qvariant_cast<QFont>(model.data(m, Qt::FontRole)).bold(), e.bold) << e.id;
        EXPECT_EQ(model.kind(m), MovieTreeModel::Kind::Movie);
    }
    // The status itself, as listed (an unknown code included), for the decisions made on it.
    for (const catalog::MovieListEntry &e : list.Movies) {
        const QModelIndex n = model.indexOfMovie(e.ID);
        EXPECT_EQ(model.status(n), e.Status) << e.ID;
        const QVariant code = model.data(n, MovieTreeModel::StatusRole);
        // A movie without a status gives an invalid QVariant and not a number, so that a missing
        // status cannot be confused with any code.
        EXPECT_EQ(code.isValid(), e.Status.has_value()) << e.ID;
        if (e.Status) {
            // The number is compared, not the name, so that code 7 has to come back as 7 although
            // no marker belongs to it.
            EXPECT_EQ(code.toInt(), static_cast<qint32>(*e.Status)) << e.ID;
        }
    }
    const QModelIndex m = model.indexOfMovie(1);
    // Load state and marker change independently: the first call turns LoadSubs into Loaded, the
    // second takes #ISBORROWED# away, and the id between them stays.
    model.setLoaded(m, true);
    model.setMarker(m, QString());
    EXPECT_EQ(model.tag(m), QStringLiteral("Loaded KEY:#1#"));
    // A new status brings its marker and bold with it.
    model.setStatus(m, MovieStatus::Ordered);
    // The change of status rewrites the marker but leaves the Loaded prefix, so the node does not
    // go back to LoadSubs.
    EXPECT_EQ(model.tag(m), QStringLiteral("Loaded KEY:#1##ISORDERED"));
    EXPECT_TRUE(model.bold(m));
    EXPECT_EQ(model.status(m), MovieStatus::Ordered);
    model.setStatus(m, std::nullopt);
    EXPECT_EQ(model.tag(m), QStringLiteral("Loaded KEY:#1#"));
    EXPECT_FALSE(model.bold(m));
    EXPECT_EQ(model.status(m), std::nullopt);
}

// The number added to a taken key counts the collisions of the whole load, over all titles and
// roots. The second Alien gets 1, the second B gets 2 although it is the first repeat of its
// title, and the third Alien gets 3.
TEST_F(MovieTreeModelTest, TakenKeysGrowByTheCountOfTheLoad)
{
    MovieList list;
    list.Formats = {QStringLiteral("DVD"), QStringLiteral("VHS")};
    list.Movies = {entry(1, QStringLiteral("Alien")), entry(2, QStringLiteral("Alien")), entry(3, QStringLiteral("B")),
                   entry(4, QStringLiteral("B"), QStringLiteral("VHS")), entry(5, QStringLiteral("Alien"))};
    model.setList(list);
    const QStringList expected = {"Alien(47121)", "Alien(47121)1", "B(47121)", "B(47121)2", "Alien(47121)3"};
    for (qint32 id = 1; id <= 5; ++id) {
        EXPECT_EQ(model.key(model.indexOfMovie(id)), expected.at(id - 1));
        // The way back from key to node must agree too: a key that two nodes shared would lead to
        // only one of them.
        EXPECT_EQ(model.indexOfKey(expected.at(id - 1)), model.indexOfMovie(id));
    }
    // Every load counts from the start again.
    model.setList(list);
    EXPECT_EQ(model.key(model.indexOfMovie(2)), QStringLiteral("Alien(47121)1"));
}

// A long list shows before its keys are made; they come out as if made during the load,
// whether asked for at once or made between events, whatever the clock or a title says since.
TEST_F(MovieTreeModelTest, KeysOfALongListAreThoseOfTheLoad)
{
    MovieList list;
    list.Formats = {QStringLiteral("DVD")};
    const int n = 12000;
    // With one title throughout, every movie after the first collides. The number added is then
    // the id less one, so a key made out of turn would show at once.
    for (qint32 id = 1; id <= n; ++id)
        list.Movies.push_back(entry(id, QStringLiteral("Same")));
    const auto expected = [](qint32 id) -> QString {
        return QStringLiteral("Same(47121)") + (id == 1 ? QString() : QString::number(id - 1));
    };
    for (const bool betweenEvents : {false, true}) {
        SCOPED_TRACE(betweenEvents ? "made between events" : "asked for at once");
        // The pass before left the clock at 20:00, and the load has to happen at kAt for the
        // expected keys to hold.
        now = kAt;
        model.setList(list);
        // 20:00 would give second 72000, and movie 3 now has another title. Its key must still be
        // Same(47121)2, so time and title have to be those of the load, not those of the moment
        // when the key is made.
        now = QTime(20, 0);
        model.setText(model.indexOfMovie(3), QStringLiteral("Renamed"));
        if (betweenEvents) {
            // Each round lets work the model has put off run; the other pass asks for the keys
            // without giving it that chance.
            for (int i = 0; i < 100; ++i)
                QCoreApplication::processEvents();
        }
        // Asks by key first, and for the last movie: its number depends on all the collisions
        // before it.
        EXPECT_EQ(model.indexOfKey(expected(n)), model.indexOfMovie(n));
        for (qint32 id : {1, 2, 3, 5000, 5001, n})
            EXPECT_EQ(model.key(model.indexOfMovie(id)), expected(id)) << id;
    }
}

// A long list is built while events run: the tree shown meanwhile stays the one before, whole,
// and a list set or cleared meanwhile wins over the one being built.
TEST_F(MovieTreeModelTest, ALongListIsBuiltBesideTheTreeShown)
{
    MovieList before;
    before.Formats = {QStringLiteral("VHS")};
    // Movie 1 is a DVD although only VHS is among the formats, so the roots stand as VHS(s),
    // DVD(s). The long list has them the other way round, which tells the two trees apart during
    // the build.
    before.Movies = {entry(1, QStringLiteral("Before")), entry(2, QStringLiteral("Also Before"), QStringLiteral("VHS"))};
    MovieList longList;
    longList.Formats = {QStringLiteral("DVD"), QStringLiteral("VHS")};
    const int n = 10000;
    for (qint32 id = 1; id <= n; ++id)
        longList.Movies.push_back(entry(id, QStringLiteral("Movie %1").arg(id), id % 3 ? QStringLiteral("DVD") : QStringLiteral("VHS")));

    model.setList(before);
    int calls = 0;
    // The callback runs while the new tree is being built. Count, root order and lookup by id must
    // all still answer from the old one: movie 2 is "Also Before", not "Movie 2".
    model.setList(longList, [&] {
        ++calls;
        EXPECT_EQ(model.movieCount(), 2);
        EXPECT_EQ(texts(), (QStringList{QStringLiteral("VHS(s)"), QStringLiteral("DVD(s)")}));
        EXPECT_EQ(model.text(model.indexOfMovie(2)), QStringLiteral("Also Before"));
    });
    // The callback must have run several times; otherwise the expectations inside it would have
    // proved little or nothing.
    EXPECT_GE(calls, 4);
    EXPECT_EQ(model.movieCount(), n);
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("DVD(s)"), QStringLiteral("VHS(s)")}));
    EXPECT_EQ(model.key(model.indexOfMovie(n)), QStringLiteral("Movie%1(47121)").arg(n));

    // Cleared (the window closed) or given another list while the long one is built.
    for (const bool another : {false, true}) {
        SCOPED_TRACE(another ? "another list" : "cleared");
        // Puts the short tree back, so that each pass starts from the same state before the long
        // build.
        model.setList(before);
        calls = 0;
        model.setList(longList, [&] {
            // Exactly the second call steps in, so the change comes when the build is under way
            // and happens once. The outer setList then has to give up its own tree when control
            // returns to it.
            if (++calls == 2) {
                if (another)
                    model.setList(MovieList{{QStringLiteral("DVD")}, {entry(7, QStringLiteral("Later"))}});
                else
                    model.clear();
            }
        });
        // Shows that the second call, and with it the change, really took place.
        EXPECT_GE(calls, 2);
        EXPECT_EQ(model.movieCount(), another ? 1 : 0);
        if (another) {
            EXPECT_EQ(model.key(model.indexOfMovie(7)), QStringLiteral("Later(47121)"));
            // No key of the abandoned list may lead anywhere, even though its movies were already
            // being built.
            EXPECT_FALSE(model.indexOfKey(QStringLiteral("Movie1(47121)")).isValid());
        }
        // The keys made later belong to the tree shown.
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
        EXPECT_EQ(model.movieCount(), another ? 1 : 0);
    }
}

// Follows one record from addDetails to its nodes: cast group, crew groups, then one node for each
// column that has a value. The keys, the way from a node up to its movie, and removing and adding
// again are checked on the same tree.
TEST_F(MovieTreeModelTest, DetailNodesCastCrewAndColumns)
{
    MovieList list;
    list.Formats = {QStringLiteral("DVD")};
    list.Movies = {entry(9, QStringLiteral("Alien, The"))};
    model.setList(list);
    const QModelIndex m = model.indexOfMovie(9);

    MovieRecord r;
    r.ID = 9;
    r.Title = QStringLiteral("Alien, The");
    r.Owner = QStringLiteral("Me");
    r.YearReleased = 1979;
    r.Genre = QStringLiteral("   ");  // blank: skipped
    r.Studio = QString();             // empty: skipped
    r.Format = QStringLiteral("DVD");
    // The column shows the number of the status and not its name, hence "Status: -1" below.
    r.Status = MovieStatus::Ordered;
    r.PurchasePrice = 1234.5;
    r.PurchaseDate = QDateTime(QDate(2004, 2, 29), QTime(0, 0));
    r.Color = true;
    r.CloseCaptioning = false;
    // A missing character leaves empty brackets, "Ann Example ()", while an entry without an actor
    // is left out.
    r.Cast = {CastEntry{QStringLiteral("Ann Example"), QString()}, CastEntry{QString(), QStringLiteral("Nobody")},
              CastEntry{QStringLiteral("Bob"), QStringLiteral("Ripley")}};
    // Sorted by name without regard to case, amy comes first and opens Directors, then Bea opens
    // Writers and Exa ExecProducers. Roles must match exactly: Co-Director, Teleplay by and the
    // lower-case executive producer get no node.
    r.Crew = {CrewEntry{QStringLiteral("zed"), QStringLiteral("Writer")},
              CrewEntry{QStringLiteral("Carl"), QStringLiteral("Director")},
              CrewEntry{QStringLiteral("amy"), QStringLiteral("Director")},
              CrewEntry{QStringLiteral("Cody"), QStringLiteral("Co-Director")},
              CrewEntry{QStringLiteral("Tess"), QStringLiteral("Teleplay by")},
              CrewEntry{QStringLiteral("Eve"), QStringLiteral("executive producer")},
              CrewEntry{QStringLiteral("Exa"), QStringLiteral("Executive Producer")},
              CrewEntry{QString(), QStringLiteral("Producer")},
              CrewEntry{QStringLiteral("Bea"), QStringLiteral("Writer")}};
    model.addDetails(m, r);

    // The order is the model's own, not that in which the fields were set: the purchase date comes
    // before the price. SubTitles and Uploaded were not set above and show the record's defaults.
    const QStringList columns = {"Owner: Me",        "YearReleased: 1979",        "Format: DVD",
                                 "Color: True",      "Status: -1",                "CloseCaptioning: False",
                                 "SubTitles: True",  "PurchaseDate: 2/29/04",     "PurchasePrice: 1234.5",
                                 "Uploaded: False"};
    // Crew groups in the order of their first member by name; no Producers (no name).
    EXPECT_EQ(texts(m), QStringList({"Actors & Characters", "Directors", "Writers", "ExecProducers"}) + columns);
    const QModelIndex cast = model.index(0, 0, m);
    EXPECT_EQ(texts(cast), QStringList({"Ann Example ()", "Bob (Ripley)"}));
    EXPECT_EQ(texts(child(m, QStringLiteral("Directors"))), QStringList({"amy", "Carl"}));
    EXPECT_EQ(texts(child(m, QStringLiteral("Writers"))), QStringList({"Bea", "zed"}));
    EXPECT_EQ(texts(child(m, QStringLiteral("ExecProducers"))), QStringList{QStringLiteral("Exa")});

    // The key of a group holds the movie's title after a hyphen, that of a person only the role
    // and the text. The same person in two movies can therefore collide.
    EXPECT_EQ(model.key(cast), QStringLiteral("#ACTOR-AlienThe#(47121)"));
    EXPECT_EQ(keys(cast), QStringList({"#ACTOR#AnnExample()(47121)", "#ACTOR#Bob(Ripley)(47121)"}));
    EXPECT_EQ(model.key(child(m, QStringLiteral("Directors"))), QStringLiteral("#Director-AlienThe#(47121)"));
    // Made of the movie's key, the column name and the second once more. The value "Me" is not
    // part of it.
    EXPECT_EQ(model.key(child(m, QStringLiteral("Owner: Me"))), QStringLiteral("AlienThe(47121)Owner(47121)"));
    EXPECT_EQ(model.key(model.index(0, 0, child(m, QStringLiteral("Writers")))), QStringLiteral("#Writer#Bea(47121)"));
    // Detail nodes have no tag; every node below finds its movie.
    const QModelIndex person = model.index(1, 0, cast);
    EXPECT_TRUE(model.tag(person).isEmpty());
    EXPECT_EQ(model.kind(person), MovieTreeModel::Kind::Person);
    EXPECT_EQ(model.movieOf(person), m);
    EXPECT_EQ(model.movieOf(model.indexOfKey(QStringLiteral("AlienThe(47121)Owner(47121)"))), m);
    // A root lies above the movies, so there is none to find from it.
    EXPECT_FALSE(model.movieOf(model.index(0, 0)).isValid());

    // Removed with their keys; added again without collisions.
    model.removeDetails(m);
    // The keys have to go with the rows. If they stayed taken, the second addDetails would give
    // the cast group a number at its end instead of the plain key.
    EXPECT_EQ(model.rowCount(m), 0);
    EXPECT_FALSE(model.indexOfKey(QStringLiteral("#ACTOR-AlienThe#(47121)")).isValid());
    model.addDetails(m, r);
    EXPECT_EQ(model.key(model.index(0, 0, m)), QStringLiteral("#ACTOR-AlienThe#(47121)"));
}

// The two movies called Same get the same key texts for their details, which forces collisions
// between nodes of different movies.
TEST_F(MovieTreeModelTest, CastWithoutActorsAndRepeatedPeople)
{
    MovieList list;
    list.Formats = {QStringLiteral("DVD")};
    list.Movies = {entry(1, QStringLiteral("Same")), entry(2, QStringLiteral("Same")), entry(3, QStringLiteral("Bare"))};
    model.setList(list);

    // Cast rows without any actor: an empty group.
    MovieRecord noActors;
    // The group depends on there being cast rows, not on their having an actor. Here it appears
    // with no children, while the bare record further down has no cast rows and gets no group.
    noActors.Cast = {CastEntry{QString(), QStringLiteral("X")}};
    model.addDetails(model.indexOfMovie(1), noActors);
    EXPECT_EQ(texts(model.indexOfMovie(1)), QStringList({"Actors & Characters", "Color: True", "CloseCaptioning: True",
                                                         "SubTitles: True", "Uploaded: False"}));
    EXPECT_EQ(model.rowCount(model.index(0, 0, model.indexOfMovie(1))), 0);

    // The other movie of that title, with a crew member listed twice: every node is added,
    // the taken keys made free.
    MovieRecord twice;
    twice.Cast = {CastEntry{QStringLiteral("Ann"), QStringLiteral("A")}};
    twice.Crew = {CrewEntry{QStringLiteral("Dan"), QStringLiteral("Director")},
                  CrewEntry{QStringLiteral("Dan"), QStringLiteral("Director")}};
    model.addDetails(model.indexOfMovie(2), twice);
    const QModelIndex second = model.indexOfMovie(2);
    // The count starts again for the details: the load had already used 1 for the second movie,
    // and the cast group gets 1 once more. The repeated Dan is the next collision of this call and
    // gets 2.
    EXPECT_EQ(model.key(model.index(0, 0, second)), QStringLiteral("#ACTOR-Same#(47121)1"));
    EXPECT_EQ(texts(model.index(1, 0, second)), QStringList({"Dan", "Dan"}));
    EXPECT_EQ(keys(model.index(1, 0, second)), QStringList({"#Director#Dan(47121)", "#Director#Dan(47121)2"}));

    // No cast rows, no crew: only the columns.
    model.addDetails(model.indexOfMovie(3), MovieRecord{});
    EXPECT_EQ(texts(model.indexOfMovie(3)).first(), QStringLiteral("Color: True"));
    // Clearing must empty the lookup by id as well as the rows, or indexOfMovie would lead to a
    // node that is gone.
    model.clear();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_FALSE(model.indexOfMovie(1).isValid());
}

// Text and bold can change on a node in place. Its key is settled by the load, so a key kept
// elsewhere still finds the node after a new title.
TEST_F(MovieTreeModelTest, ChangesOfOneMovieNode)
{
    MovieList list;
    list.Formats = {QStringLiteral("DVD")};
    list.Movies = {entry(1, QStringLiteral("Old"))};
    model.setList(list);
    const QModelIndex m = model.indexOfMovie(1);
    model.setText(m, QStringLiteral("New"));
    model.setBold(m, true);
    EXPECT_EQ(model.data(m).toString(), QStringLiteral("New"));
    EXPECT_TRUE(model.bold(m));
    EXPECT_EQ(model.data(m, MovieTreeModel::KeyRole).toString(), QStringLiteral("Old(47121)"));  // the key stays
    // Compared as a whole, so that a further flag, such as one for editing or dragging, would fail
    // too.
    EXPECT_EQ(model.flags(m), Qt::ItemIsEnabled | Qt::ItemIsSelectable);
}
