// The library browser window on fixture catalogues: the tree, the click, the popup, the
// refresh of one movie and the details pane.
#include "tests/library_browser/BrowserFixture.h"

#include "catalog/MovieList.h"
#include "core/Globals.h"
#include "report_generator/CXMLReport.h"
#include "tests/support/MovieQueryTestSeam.h"
#include "platform/Twips.h"
#include "widgets/WindowRoutines.h"

#include <QDir>
#include <QGuiApplication>
#include <QAbstractItemModelTester>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTest>
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

using namespace vntest;
using catalog::CastEntry;
using catalog::CrewEntry;
using catalog::MovieRecord;
using catalog::MovieStatus;

namespace {

MovieRecord record(const QString &title, MovieStatus status = MovieStatus::InLibrary)
{
    MovieRecord m;
    m.Title = title;
    m.Status = status;
    return m;
}

} // namespace

TEST_F(BrowserTest, LoadShowsTheCatalogueByFormatAndTheEmptyPane)
{
    loadEnglishCaptions();
    addMovie(1, QStringLiteral("Laser One"), QStringLiteral("Laser"));
    addMovie(2, QStringLiteral("b tape"), QStringLiteral("VHS"));
    addMovie(3, QStringLiteral("A disc"), QStringLiteral("DVD"));
    addMovie(4, QStringLiteral("lower"), QStringLiteral("dvd"));
    addMovie(5, null(), QStringLiteral("DVD"), null());
    frmViewListing *f = openBrowser();
    QAbstractItemModelTester tester(model(), QAbstractItemModelTester::FailureReportingMode::Fatal);

    EXPECT_TRUE(formOpen(QStringLiteral("frmViewListing")));
    EXPECT_EQ(f->windowTitle(), G().FormCaptions[16]);
    EXPECT_FALSE(f->windowTitle().isEmpty());
    EXPECT_EQ(texts(), QStringList({"DVD(s)", "Other(s)", "VHS(s)"}));
    // A Null title lists as an empty one (first in title order); "dvd" is no DVD.
    EXPECT_EQ(texts(model()->index(0, 0)), QStringList({"", "A disc"}));
    EXPECT_EQ(texts(model()->index(1, 0)), QStringList({"Laser One", "lower"}));
    EXPECT_TRUE(f->tree()->isExpanded(model()->index(0, 0)));
    EXPECT_FALSE(f->tree()->isExpanded(model()->index(1, 0)));
    EXPECT_TRUE(f->tree()->uniformRowHeights());
    EXPECT_EQ(f->pane()->currentTarget(), QStringLiteral("about:blank"));
    EXPECT_EQ(f->theConnection(), G().CatalogConnectString);
    EXPECT_TRUE(f->theConditions().isEveryMovie());
    ASSERT_TRUE(ChildWindowOf(f));
    EXPECT_EQ(ChildWindowOf(f)->minimumSize(),
              QSize(platform::twipsToPixels(8625, f), platform::twipsToPixels(6135, f)));
    EXPECT_FALSE(f->tree()->accessibleName().isEmpty());
    EXPECT_FALSE(f->pane()->accessibleName().isEmpty());

    // The main window's View Existing brings the loaded window to the front.
    act("menuMoviesViewExisting")->trigger();
    EXPECT_EQ(ViewListingForm(), f);
    EXPECT_EQ(texts(), QStringList({"DVD(s)", "Other(s)", "VHS(s)"}));
}

TEST_F(BrowserTest, AnEmptyCatalogueGivesAnEmptyTree)
{
    frmViewListing *f = openBrowser();
    EXPECT_EQ(model()->rowCount(), 0);
    EXPECT_TRUE(f->theConditions().isEveryMovie());
    EXPECT_TRUE(answers->asked().empty());
}

TEST_F(BrowserTest, ClickLoadsTheDetailsOnceAndShowsTheMovie)
{
    MovieRecord m = record(QStringLiteral("Tom & Jerry's \"Day\""));
    m.Studio = QStringLiteral("Lions' Gate Films");
    m.Cast = {CastEntry{QStringLiteral("Ann Example"), QString()}, CastEntry{QStringLiteral("Bob"), QStringLiteral("Ripley")}};
    m.Crew = {CrewEntry{QStringLiteral("Carl"), QStringLiteral("Director")}, CrewEntry{QStringLiteral("amy"), QStringLiteral("Director")},
              CrewEntry{QStringLiteral("Bo"), QStringLiteral("Director")}, CrewEntry{QStringLiteral("Wes"), QStringLiteral("Writer")},
              CrewEntry{QStringLiteral("Tess"), QStringLiteral("Teleplay by")}};
    const qint32 id = store(m);
    // A cast row without an actor (written by some other program) gives no node.
    exec(QStringLiteral("INSERT INTO ActorCharacterList (ActorName, CharacterName, Title, ID) VALUES (NULL, 'Ghost', 'x', %1)").arg(id));
    frmViewListing *f = openBrowser();
    QAbstractItemModelTester tester(model(), QAbstractItemModelTester::FailureReportingMode::Fatal);

    // Roots and detail-less nodes do nothing.
    click(model()->index(0, 0));
    EXPECT_EQ(f->pane()->currentTarget(), QStringLiteral("about:blank"));

    const QModelIndex node = movie(id);
    EXPECT_EQ(model()->tag(node), QStringLiteral("LoadSubs KEY:#%1#").arg(id));
    // A real click of the mouse on the node.
    f->tree()->scrollTo(node);
    QTest::mouseClick(f->tree()->viewport(), Qt::LeftButton, {}, f->tree()->visualRect(node).center());
    EXPECT_EQ(f->tree()->currentIndex(), node);
    EXPECT_EQ(model()->tag(node), QStringLiteral("Loaded KEY:#%1#").arg(id));
    EXPECT_TRUE(f->tree()->isExpanded(node));
    EXPECT_EQ(f->ID(), id);
    EXPECT_EQ(texts(node).mid(0, 3), QStringList({"Actors & Characters", "Directors", "Writers"}));
    EXPECT_EQ(texts(model()->index(0, 0, node)), QStringList({"Ann Example ()", "Bob (Ripley)"}));
    EXPECT_TRUE(texts(node).contains(QStringLiteral("Studio: Lions' Gate Films")));

    // The pane shows the report of this movie, directors in name order.
    EXPECT_EQ(f->pane()->currentTarget(), path(QStringLiteral("Reports/report.xml")));
    EXPECT_EQ(f->lastShownTitle(), *m.Title);
    const QString xml = report();
    EXPECT_TRUE(xml.contains(QStringLiteral("<title>Tom &amp; Jerry's \"Day\"</title>"))) << xml.toStdString();
    EXPECT_LT(xml.indexOf(QStringLiteral("<directors>amy")), xml.indexOf(QStringLiteral("<directors>Bo")));
    EXPECT_LT(xml.indexOf(QStringLiteral("<directors>Bo")), xml.indexOf(QStringLiteral("<directors>Carl")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<miscdata>Tess</miscdata>")));
    EXPECT_FALSE(xml.contains(QStringLiteral("<link")));
    EXPECT_TRUE(pane().contains(QStringLiteral("Lions' Gate Films"))) << pane().toStdString();

    // A second click adds nothing and does not write the page again.
    const int rows = model()->rowCount(node);
    QFile::remove(path(QStringLiteral("Reports/report.xml")));
    click(node);
    EXPECT_EQ(model()->rowCount(node), rows);
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("Reports/report.xml"))));
    // A detail node does nothing either.
    click(model()->index(0, 0, node));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("Reports/report.xml"))));
}

TEST_F(BrowserTest, TwoMoviesOfOneTitleEachShowTheirOwnDetails)
{
    MovieRecord a = record(QStringLiteral("Twin"));
    a.Studio = QStringLiteral("Alpha");
    a.Cast = {CastEntry{QStringLiteral("Ann"), QStringLiteral("One")}};
    MovieRecord b = record(QStringLiteral("Twin"), MovieStatus::Desired);
    b.Studio = QStringLiteral("Beta");
    b.Cast = {CastEntry{QStringLiteral("Bob"), QStringLiteral("Two")}};
    const qint32 ia = store(a), ib = store(b);
    frmViewListing *f = openBrowser();

    click(movie(ia));
    EXPECT_TRUE(report().contains(QStringLiteral("<studio>Alpha</studio>")));
    click(movie(ib));
    EXPECT_TRUE(report().contains(QStringLiteral("<studio>Beta</studio>")));
    EXPECT_TRUE(report().contains(QStringLiteral("character='Two'>Bob<")));
    EXPECT_FALSE(report().contains(QStringLiteral("Ann")));
    // Each node holds its own movie's columns only.
    EXPECT_TRUE(texts(movie(ib)).contains(QStringLiteral("Studio: Beta")));
    EXPECT_FALSE(texts(movie(ib)).contains(QStringLiteral("Studio: Alpha")));
    EXPECT_TRUE(model()->bold(movie(ib)));
    click(movie(ia));
    EXPECT_TRUE(report().contains(QStringLiteral("<studio>Alpha</studio>")));
    EXPECT_EQ(f->lastShownTitle(), QStringLiteral("Twin"));
}

TEST_F(BrowserTest, BuyLinkEncodesTheTitle)
{
    EXPECT_EQ(MakeBuyLink(QStringLiteral("https://shop.example/s?k=#MOVIETITLE#&t=1"), QStringLiteral("Tom & Jerry #2")),
              QStringLiteral("https://shop.example/s?k=Tom%20%26%20Jerry%20%232&amp;t=1"));
    EXPECT_EQ(MakeBuyLink(QStringLiteral("#MOVIETITLE#/#MOVIETITLE#"), QStringLiteral("Été")),
              QStringLiteral("%C3%89t%C3%A9/%C3%89t%C3%A9"));
    EXPECT_EQ(MakeBuyLink(QString(), QStringLiteral("x")), QString());

    // Only a desired movie has the link; without a template the document leaves it out.
    G().BuyLinkTemplate = QStringLiteral("https://shop.example/s?k=#MOVIETITLE#&t=1");
    const qint32 desired = store(record(QStringLiteral("Fish & Chips #1"), MovieStatus::Desired));
    const qint32 owned = store(record(QStringLiteral("Owned")));
    openBrowser();
    click(movie(desired));
    EXPECT_TRUE(report().contains(
        QStringLiteral("<link linktext=\"Buy It Now\">https://shop.example/s?k=Fish%20%26%20Chips%20%231&amp;t=1</link>")))
        << report().toStdString();
    click(movie(owned));
    EXPECT_FALSE(report().contains(QStringLiteral("<link")));
}

TEST_F(BrowserTest, PopupItemsFollowTheTagAndTheGates)
{
    const qint32 inLibrary = store(record(QStringLiteral("In Library")));
    const qint32 borrowed = store(record(QStringLiteral("Borrowed"), MovieStatus::Borrowed));
    const qint32 desired = store(record(QStringLiteral("Desired"), MovieStatus::Desired));
    const qint32 ordered = store(record(QStringLiteral("Ordered"), MovieStatus::Ordered));
    frmViewListing *f = openBrowser();
    const auto visible = [this](const char *name) { return act(name)->isVisible(); };

    struct Case {
        qint32 id;
        bool borrowed, returned, inLibrary, ordered;
    } cases[] = {
        {inLibrary, true, false, false, false},
        {borrowed, false, true, false, false},
        {desired, true, false, true, true},
        {ordered, true, false, true, false},
    };
    for (const Case &c : cases) {
        // Not before the movie's details were loaded.
        popups = 0;
        rightClick(movie(c.id));
        EXPECT_EQ(popups, 0);
        click(movie(c.id));
        rightClick(movie(c.id));
        EXPECT_EQ(popups, 1) << c.id;
        EXPECT_EQ(visible("menuMovieEditBorrowed"), c.borrowed) << c.id;
        EXPECT_EQ(visible("menuMovieEditReturned"), c.returned) << c.id;
        EXPECT_EQ(visible("menuMovieEditInLibrary"), c.inLibrary) << c.id;
        EXPECT_EQ(visible("menuMovieEditOrdered"), c.ordered) << c.id;
        EXPECT_TRUE(visible("menuMovieEditEdit"));
        EXPECT_TRUE(visible("menuMovieEditDelete"));
        EXPECT_EQ(win->moviePopup().movie().id, c.id);
        EXPECT_EQ(win->moviePopup().movie().title, model()->text(movie(c.id)));
        EXPECT_EQ(win->moviePopup().movie().key, model()->key(movie(c.id)));
        EXPECT_EQ(win->moviePopup().movie().status, model()->status(movie(c.id)));
    }

    // A detail node three levels down names its movie; the key is the movie node's.
    store(MovieRecord{});
    MovieRecord crew = record(QStringLiteral("Crew"));
    crew.Crew = {CrewEntry{QStringLiteral("Dan"), QStringLiteral("Director")}};
    const qint32 withCrew = store(crew);
    f->Reload();
    click(movie(withCrew));
    const QModelIndex person = model()->index(0, 0, model()->index(0, 0, movie(withCrew)));
    ASSERT_EQ(model()->text(person), QStringLiteral("Dan"));
    popups = 0;
    // Through the mouse: the right button released on the node selects it first.
    f->tree()->scrollTo(person);
    QTest::mouseRelease(f->tree()->viewport(), Qt::RightButton, {}, f->tree()->visualRect(person).center());
    EXPECT_EQ(popups, 1);
    EXPECT_EQ(f->tree()->currentIndex(), person);
    EXPECT_EQ(win->moviePopup().movie().id, withCrew);
    EXPECT_EQ(f->Title(), QStringLiteral("Crew"));
    EXPECT_EQ(win->moviePopup().movie().key, model()->key(movie(withCrew)));

    // The gates: the left button, a view-only user, another catalogue.
    popups = 0;
    f->tv_MouseUp(Qt::LeftButton, QPoint());
    logIn(kLevelViewOnly);
    rightClick(movie(withCrew));
    EXPECT_EQ(popups, 0);
    logIn(kLevelAddMovies);
    rightClick(movie(withCrew));
    EXPECT_EQ(popups, 1);
    // A root has no movie.
    rightClick(model()->index(0, 0));
    EXPECT_EQ(popups, 1);
    EXPECT_TRUE(f->Title().isEmpty());
}

TEST_F(BrowserTest, ResetMovieInfoRefreshesTheMovieNodeAndThePane)
{
    MovieRecord m = record(QStringLiteral("Before"));
    m.Studio = QStringLiteral("Alpha");
    m.Cast = {CastEntry{QStringLiteral("Ann"), QStringLiteral("A")}};
    const qint32 id = store(m);
    const qint32 other = store(record(QStringLiteral("Other")));
    frmViewListing *f = openBrowser();
    QAbstractItemModelTester tester(model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    click(movie(id));
    const QString key = model()->key(movie(id));

    // The record changed behind the tree: new title, studio and status; the tree is told.
    m.ID = id;
    m.Title = QStringLiteral("After");
    m.Studio = QStringLiteral("Beta");
    m.Status = MovieStatus::Borrowed;
    store(m);
    f->ResetMovieInfo(MovieRef{id, key, QStringLiteral("After"), MovieStatus::Borrowed});
    QModelIndex node = model()->indexOfKey(key);
    EXPECT_EQ(model()->text(node), QStringLiteral("After"));
    EXPECT_EQ(model()->tag(node), QStringLiteral("Loaded KEY:#%1##ISBORROWED#").arg(id));
    EXPECT_FALSE(model()->bold(node));  // the stored status decides once the details are read
    EXPECT_TRUE(texts(node).contains(QStringLiteral("Studio: Beta")));
    EXPECT_FALSE(texts(node).contains(QStringLiteral("Studio: Alpha")));
    EXPECT_EQ(f->tree()->currentIndex(), node);
    EXPECT_TRUE(report().contains(QStringLiteral("<studio>Beta</studio>")));

    // Same title, new status: the pane is written again all the same.
    ASSERT_TRUE(catalog::SetMovieStatus(G().CatalogConnectString, id, MovieStatus::Ordered).ok());
    QFile::remove(path(QStringLiteral("Reports/report.xml")));
    f->ResetMovieInfo(MovieRef{id, key, QString(), std::nullopt});
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("Reports/report.xml"))));
    EXPECT_TRUE(model()->bold(model()->indexOfKey(key)));
    EXPECT_EQ(model()->tag(model()->indexOfKey(key)), QStringLiteral("Loaded KEY:#%1#").arg(id));

    // The key of a node below the movie names the movie.
    const QString castKey = model()->key(model()->index(0, 0, model()->indexOfKey(key)));
    f->tree()->setCurrentIndex(movie(other));
    ViewListingResetMovieInfo(MovieRef{id, castKey, QStringLiteral("Again"), std::nullopt});
    node = model()->indexOfKey(key);
    EXPECT_EQ(model()->text(node), QStringLiteral("Again"));
    EXPECT_EQ(f->tree()->currentIndex(), node);
    EXPECT_EQ(f->ID(), id);

    // An unknown key rebuilds the whole tree, silently.
    f->ResetMovieInfo(MovieRef{0, QStringLiteral("Nothing(1)"), QString(), std::nullopt});
    EXPECT_EQ(model()->tag(movie(id)), QStringLiteral("LoadSubs KEY:#%1##ISORDERED").arg(id));
    EXPECT_EQ(model()->text(movie(id)), QStringLiteral("After"));
    EXPECT_TRUE(answers->asked().empty());
}

// The refresh after a store, a loan or a status change finds a closed browser closed: it
// builds its tree when it opens again, so the store's wait builds none.
TEST_F(BrowserTest, ARefreshLeavesAClosedBrowserClosed)
{
    const qint32 id = store(record(QStringLiteral("Kept")));
    frmViewListing *f = openBrowser();
    const QString key = model()->key(movie(id));
    CloseChildForm(f);
    ASSERT_FALSE(IsFormLoaded(f));
    ViewListingResetMovieInfo(MovieRef{id, key, QStringLiteral("Kept"), std::nullopt});
    EXPECT_FALSE(IsFormLoaded(f));
    EXPECT_EQ(model()->rowCount(), 0);
    EXPECT_TRUE(answers->asked().empty());
}

TEST_F(BrowserTest, AMovieThatCannotBeReadIsLoggedOnClickAndRebuildsTheTreeOnRefresh)
{
    MovieRecord m = record(QStringLiteral("Stored"));
    m.Cast = {CastEntry{QStringLiteral("Ann"), QStringLiteral("A")}};
    const qint32 id = store(m);
    frmViewListing *f = openBrowser();
    const QString key = model()->key(movie(id));
    // The cast table is gone behind the window: the movie's record cannot be read.
    exec(QStringLiteral("ALTER TABLE ActorCharacterList RENAME TO Gone"));

    click(movie(id));
    EXPECT_FALSE(logLines().filter(QStringLiteral("ERROR: frmViewListing::tv_Click:")).isEmpty())
        << logLines().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(f->pane()->currentTarget(), QStringLiteral("about:blank"));
    EXPECT_TRUE(model()->isLoaded(movie(id)));  // not tried again by clicking
    EXPECT_EQ(model()->rowCount(movie(id)), 0);

    // A refresh that cannot read the record back builds the tree again from the catalogue.
    f->ResetMovieInfo(MovieRef{id, key, QStringLiteral("Renamed"), MovieStatus::Borrowed});
    EXPECT_EQ(model()->text(movie(id)), QStringLiteral("Stored"));
    EXPECT_EQ(model()->tag(movie(id)), QStringLiteral("LoadSubs KEY:#%1#").arg(id));
    EXPECT_EQ(model()->status(movie(id)), MovieStatus::InLibrary);
    EXPECT_TRUE(answers->asked().empty());
}

TEST_F(BrowserTest, ADeletedMovieLeavesTheTreeAloneWithoutARebuild)
{
    MovieRecord m = record(QStringLiteral("Beta"));
    m.Cast = {CastEntry{QStringLiteral("Ann"), QStringLiteral("A")}};
    const qint32 alpha = store(record(QStringLiteral("Alpha")));
    const qint32 beta = store(m);
    const qint32 gamma = store(record(QStringLiteral("Gamma")));
    frmViewListing *f = openBrowser();
    QAbstractItemModelTester tester(model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    const QString alphaKey = model()->key(movie(alpha));
    const QString gammaKey = model()->key(movie(gamma));
    click(movie(beta));
    const QString castKey = model()->key(model()->index(0, 0, movie(beta)));

    ASSERT_TRUE(catalog::DeleteMovie(G().CatalogConnectString, beta).error.isEmpty());
    ViewListingRemoveMovie(castKey);  // a detail node's key names its movie
    EXPECT_EQ(model()->movieCount(), 2);
    EXPECT_FALSE(movie(beta).isValid());
    EXPECT_FALSE(model()->indexOfKey(castKey).isValid());
    // The other nodes keep their keys (no rebuild made new ones) and their places.
    EXPECT_EQ(model()->indexOfKey(alphaKey), movie(alpha));
    EXPECT_EQ(model()->indexOfKey(gammaKey), movie(gamma));
    EXPECT_EQ(texts(model()->parent(movie(alpha))), QStringList({"Alpha", "Gamma"}));
    // The movie highlighted in its place is the one the pane shows.
    EXPECT_EQ(f->tree()->currentIndex(), movie(gamma));
    EXPECT_EQ(f->lastShownTitle(), QStringLiteral("Gamma"));
    EXPECT_TRUE(pane().contains(QStringLiteral("Gamma")));

    // The last movie of its format: the one before it is highlighted and shown. A movie
    // highlighted by the right button alone (never shown) goes the same way.
    ASSERT_TRUE(catalog::DeleteMovie(G().CatalogConnectString, gamma).error.isEmpty());
    ViewListingRemoveMovie(gammaKey);
    EXPECT_EQ(f->tree()->currentIndex(), movie(alpha));
    EXPECT_EQ(f->lastShownTitle(), QStringLiteral("Alpha"));
    const qint32 delta = store(record(QStringLiteral("Delta")));
    const qint32 epsilon = store(record(QStringLiteral("Epsilon")));
    f->Reload();
    click(movie(epsilon));
    rightClick(movie(alpha));
    ASSERT_EQ(f->lastShownTitle(), QStringLiteral("Epsilon"));
    ASSERT_TRUE(catalog::DeleteMovie(G().CatalogConnectString, alpha).error.isEmpty());
    ViewListingRemoveMovie(model()->key(movie(alpha)));
    EXPECT_EQ(f->tree()->currentIndex(), movie(delta));
    EXPECT_EQ(f->lastShownTitle(), QStringLiteral("Delta"));
    EXPECT_TRUE(pane().contains(QStringLiteral("Delta")));

    // An unknown key rebuilds the tree.
    f->RemoveMovie(QStringLiteral("Nothing(1)"));
    EXPECT_EQ(model()->movieCount(), 2);
    EXPECT_NE(model()->key(movie(delta)), QString());
    EXPECT_TRUE(answers->asked().empty());
}

TEST_F(BrowserTest, ConditionsListTheMoviesTheyPickAndFailuresAreReported)
{
    addMovie(1, QStringLiteral("Alpha"), QStringLiteral("VHS"));
    addMovie(2, QStringLiteral("O'Brien"), QStringLiteral("DVD"));
    frmViewListing *f = openBrowser();

    SetViewListingConditions(QueryOf(QStringLiteral("SELECT DISTINCT Vondrel.* FROM [Vondrel] WHERE ([Vondrel].[Title] LIKE '%Brien%')")));
    EXPECT_EQ(texts(), QStringList({"DVD(s)", "VHS(s)"}));  // every format keeps its root
    EXPECT_EQ(texts(model()->index(0, 0)), QStringList{QStringLiteral("O'Brien")});
    EXPECT_EQ(model()->rowCount(model()->index(1, 0)), 0);
    SetViewListingConditions(QueryOf(QStringLiteral("SELECT * FROM Vondrel WHERE Title LIKE ?"), {QStringLiteral("Al%")}));
    EXPECT_EQ(texts(model()->index(1, 0)), QStringList{QStringLiteral("Alpha")});
    EXPECT_EQ(model()->rowCount(model()->index(0, 0)), 0);

    // A statement the catalogue rejects: logged and shown; only the roots stay.
    f->setTheConditions(QueryOf(QStringLiteral("SELECT ID, Title, Format, Status FROM Nowhere")));
    ASSERT_EQ(answers->asked().size(), 1u);
    EXPECT_TRUE(answers->asked()[0].text.startsWith(QStringLiteral("Error: ")));
    EXPECT_TRUE(answers->asked()[0].text.contains(QStringLiteral("Nowhere")));
    EXPECT_EQ(answers->asked()[0].title, QStringLiteral("Vondrel - Error"));
    EXPECT_EQ(answers->asked()[0].icon, platform::MsgIcon::Exclamation);
    EXPECT_EQ(texts(), QStringList({"DVD(s)", "VHS(s)"}));
    EXPECT_EQ(model()->movieCount(), 0);
    EXPECT_FALSE(logLines().filter(QStringLiteral("ERROR: frmViewListing::LoadMovieList:")).isEmpty());
    // The caption claims no result that was never read.
    EXPECT_TRUE(f->windowTitle().endsWith(QStringLiteral("Search Failed"))) << f->windowTitle().toStdString();

    // Closing forgets the conditions; the next load lists every movie.
    CloseChildForm(f);
    EXPECT_FALSE(formOpen(QStringLiteral("frmViewListing")));
    ShowViewListing();
    EXPECT_EQ(model()->movieCount(), 2);
}

// A search result says so in the caption; View Existing lists the whole collection again;
// the pane never keeps a movie the list no longer holds.
TEST_F(BrowserTest, ASearchResultIsNamedAndThePaneFollowsTheList)
{
    loadEnglishCaptions();
    const qint32 arrival = store(record(QStringLiteral("Arrival")));
    const qint32 boot = store(record(QStringLiteral("Das Boot")));
    store(record(QStringLiteral("Contact")));
    frmViewListing *f = openBrowser();
    const QString caption = G().FormCaptions[16];
    click(movie(arrival));
    ASSERT_EQ(f->lastShownTitle(), QStringLiteral("Arrival"));

    SetViewListingConditions(QueryOf(QStringLiteral("SELECT * FROM Vondrel WHERE Title LIKE ?"), {QStringLiteral("Das%")}));
    EXPECT_EQ(model()->movieCount(), 1);
    EXPECT_EQ(f->windowTitle(), caption + QStringLiteral(" - Search Result (1 movie)"));
    EXPECT_EQ(f->pane()->currentTarget(), QStringLiteral("about:blank"));
    EXPECT_EQ(pane(), QString());
    EXPECT_EQ(f->lastShownTitle(), QString());

    // A movie of the result stays shown while the next result still holds it.
    click(movie(boot));
    EXPECT_TRUE(pane().contains(QStringLiteral("Das Boot")));
    SetViewListingConditions(QueryOf(QStringLiteral("SELECT * FROM Vondrel WHERE Title LIKE ?"), {QStringLiteral("%o%")}));
    EXPECT_EQ(f->windowTitle(), caption + QStringLiteral(" - Search Result (2 movies)"));
    EXPECT_EQ(f->lastShownTitle(), QStringLiteral("Das Boot"));
    SetViewListingConditions(QueryOf(QStringLiteral("SELECT * FROM Vondrel WHERE Title = 'None'")));
    EXPECT_EQ(f->windowTitle(), caption + QStringLiteral(" - Search Result (0 movies)"));
    EXPECT_EQ(f->pane()->currentTarget(), QStringLiteral("about:blank"));

    // A large result is counted as the reports count, with thousands separators.
    exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1234) "
                        "INSERT INTO Vondrel (ID, Title, Format, Status) SELECT 1000 + i, 'Many ' || i, 'DVD', 1 FROM n"));
    SetViewListingConditions(QueryOf(QStringLiteral("SELECT * FROM Vondrel WHERE Title LIKE ?"), {QStringLiteral("Many %")}));
    EXPECT_EQ(f->windowTitle(), caption + QStringLiteral(" - Search Result (1,234 movies)"));

    act("menuMoviesViewExisting")->trigger();
    EXPECT_EQ(model()->movieCount(), 1237);
    EXPECT_EQ(f->windowTitle(), caption);
    EXPECT_TRUE(f->theConditions().isEveryMovie());
    // Shown again after the pane was emptied, the movie shown before is written anew.
    click(movie(arrival));
    click(movie(boot));
    click(movie(arrival));
    EXPECT_TRUE(pane().contains(QStringLiteral("Arrival")));
}

// A details page that cannot be written says so, naming the movie, instead of leaving the
// page of the movie shown before.
TEST_F(BrowserTest, APageThatCannotBeWrittenIsSaidSoInThePane)
{
    const qint32 arrival = store(record(QStringLiteral("Arrival")));
    const qint32 boot = store(record(QStringLiteral("Das Boot")));
    frmViewListing *f = openBrowser();
    click(movie(arrival));
    ASSERT_TRUE(pane().contains(QStringLiteral("Arrival")));

    // A folder where the page goes stops its writing for any user, the superuser too.
    const QString page = path(QStringLiteral("Reports/report.xml"));
    ASSERT_TRUE(QFile::remove(page));
    ASSERT_TRUE(QDir().mkpath(page + QStringLiteral("/in-the-way")));
    click(movie(boot));
    EXPECT_TRUE(pane().contains(QStringLiteral("\"Das Boot\" cannot be shown"))) << pane().toStdString();
    EXPECT_FALSE(pane().contains(QStringLiteral("Arrival")));
    EXPECT_NE(f->pane()->currentTarget(), page);
    EXPECT_FALSE(logLines().filter(QStringLiteral("Unable to write")).isEmpty());

    // Once it can be written again, the same movie is shown.
    ASSERT_TRUE(QDir(page).removeRecursively());
    click(movie(boot));
    EXPECT_EQ(f->pane()->currentTarget(), page);
    EXPECT_TRUE(pane().contains(QStringLiteral("Das Boot")));
}

TEST_F(BrowserTest, ARebuildAskedForDuringARebuildRunsAfterIt)
{
    addMovie(1, QStringLiteral("Alpha"));
    addMovie(2, QStringLiteral("Beta"));
    frmViewListing *f = openBrowser();
    int loadsDuringMessage = -1;
    bool busyDuringMessage = true;
    // The error message lets events run; a window that asks for new conditions meanwhile
    // is served after this rebuild, not inside it.
    platform::MessageBox::setAnswerer([&](const platform::MsgRequest &) {
        busyDuringMessage = QGuiApplication::overrideCursor() != nullptr;
        f->setTheConditions(QueryOf(QStringLiteral("SELECT * FROM Vondrel WHERE ID = 2")));
        loadsDuringMessage = model()->movieCount();
        return platform::MsgAnswer::Ok;
    });
    f->setTheConditions(QueryOf(QStringLiteral("SELECT nonsense")));
    platform::MessageBox::setAnswerer({});
    EXPECT_EQ(loadsDuringMessage, 0);  // the failed load's tree, untouched by the request
    // The busy pointer of the read is gone before the message and after both loads.
    EXPECT_FALSE(busyDuringMessage);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(texts(model()->index(0, 0)), QStringList{QStringLiteral("Beta")});
}

// A catalogue long enough to be built in steps, with events between, opens whole with its
// first root open, and so does a rebuild of the shown tree.
TEST_F(BrowserTest, ALongCatalogueOpensWithItsFirstRootOpen)
{
    {
        DbConnection c(G().CatalogConnectString, DbOpenMode::ReadWrite, QStringLiteral("fixture"));
        QSqlQuery q(c.db());
        ASSERT_TRUE(q.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 25000) "
                                          "INSERT INTO Vondrel (ID, Title, Format, Status) "
                                          "SELECT i, 'Movie ' || i, CASE WHEN i % 5 = 0 THEN 'VHS' ELSE 'DVD' END, 1 FROM n")))
            << q.lastError().text().toStdString();
    }
    frmViewListing *f = openBrowser();
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(model()->movieCount(), 25000);
    EXPECT_EQ(texts(), QStringList({"DVD(s)", "VHS(s)"}));
    EXPECT_EQ(model()->rowCount(model()->index(0, 0)), 20000);
    EXPECT_TRUE(f->tree()->isExpanded(model()->index(0, 0)));
    EXPECT_FALSE(f->tree()->isExpanded(model()->index(1, 0)));
    f->Reload();
    EXPECT_TRUE(f->tree()->isExpanded(model()->index(0, 0)));
    EXPECT_EQ(model()->movieCount(), 25000);
}

TEST_F(BrowserTest, OtherCatalogueIsListedReadOnlyWithoutThePopup)
{
    addMovie(1, QStringLiteral("Mine"));
    // A friend's catalogue in a folder nobody may write to.
    QDir().mkpath(path(QStringLiteral("friend")));
    QFile::copy(G().CatalogConnectString, path(QStringLiteral("friend/Friend.mdb")));
    {
        DbConnection c(path(QStringLiteral("friend/Friend.mdb")), DbOpenMode::ReadWrite, QStringLiteral("fixture"));
        sql(c, QStringLiteral("UPDATE Vondrel SET Title = 'Theirs'"));
        sql(c, QStringLiteral("INSERT INTO Vondrel (ID, Title) VALUES (2, 'Also Theirs')"));
    }
    QFile::setPermissions(path(QStringLiteral("friend/Friend.mdb")), QFileDevice::ReadOwner);
    QFile::setPermissions(path(QStringLiteral("friend")), QFileDevice::ReadOwner | QFileDevice::ExeOwner);

    chosenFile = path(QStringLiteral("friend/Friend.mdb"));
    frmViewListing *f = openBrowser();
    act("menuFileOpenOtherDBForViewing")->trigger();
    EXPECT_EQ(f->theConnection(), chosenFile);
    EXPECT_EQ(texts(model()->index(0, 0)), QStringList({"Also Theirs", "Theirs"}));
    click(movie(1));
    EXPECT_TRUE(report().contains(QStringLiteral("<title>Theirs</title>")));
    rightClick(movie(1));
    EXPECT_EQ(popups, 0);
    // A search runs against the file shown.
    SetViewListingConditions(QueryOf(QStringLiteral("SELECT * FROM Vondrel WHERE Title LIKE 'Also%'")));
    EXPECT_EQ(texts(model()->index(0, 0)), QStringList{QStringLiteral("Also Theirs")});
    EXPECT_TRUE(answers->asked().empty());

    // Escape closes the window; reopened, it shows the catalogue itself again.
    QTest::keyClick(f->tree(), Qt::Key_Escape);
    EXPECT_FALSE(formOpen(QStringLiteral("frmViewListing")));
    ShowViewListing();
    EXPECT_EQ(f->theConnection(), G().CatalogConnectString);
    EXPECT_EQ(texts(model()->index(0, 0)), QStringList{QStringLiteral("Mine")});
    QFile::setPermissions(path(QStringLiteral("friend")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST_F(BrowserTest, F1InTheBrowserOpensItsHelp)
{
    openBrowser();
    // Without a help file the user is told; the main window's own topic is not opened.
    QTest::keyClick(ViewListingForm()->tree(), Qt::Key_F1);
    ASSERT_EQ(answers->texts().size(), 1);
    EXPECT_TRUE(answers->texts()[0].startsWith(QStringLiteral("Error opening help file...")));
    EXPECT_TRUE(helpTopics.isEmpty());
}

TEST_F(BrowserTest, DetailLabelsAreNeverBrokenInsideTheLabelColumn)
{
    MovieRecord m = record(QStringLiteral("Labels"));
    m.RunningTime = QStringLiteral("1:57");
    exec(QStringLiteral("INSERT OR IGNORE INTO PresentationList (Presentation, UseDefault) VALUES ('Widescreen (2.35:1)', 0)"));
    exec(QStringLiteral("INSERT OR IGNORE INTO MovieTypeList (MovieType, UseDefault) VALUES ('Feature Film', 0)"));
    m.Presentation = QStringLiteral("Widescreen (2.35:1)");
    m.MovieType = QStringLiteral("Feature Film");
    m.Studio = QStringLiteral("Alpha");
    m.Crew = {CrewEntry{QStringLiteral("Dana Producer-Longname"), QStringLiteral("Executive Producer")}};
    const qint32 id = store(m);
    frmViewListing *f = openBrowser();
    // The window at its smallest: the pane is narrowest there.
    QWidget *frame = ChildWindowOf(f);
    ASSERT_NE(frame, nullptr);
    frame->resize(frame->minimumSize());
    QCoreApplication::processEvents();
    click(movie(id));
    ASSERT_EQ(f->pane()->currentTarget(), path(QStringLiteral("Reports/report.xml")));

    QTextDocument *doc = f->pane()->document();
    doc->setTextWidth(f->pane()->viewport()->width());
    doc->documentLayout()->documentSize();  // lays the whole page out
    const QStringList labels{QStringLiteral("Running time"), QStringLiteral("Presentation"), QStringLiteral("Movie type"),
                             QStringLiteral("Studio"), QStringLiteral("Executive producers")};
    QStringList found;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        const QString text = QString(b.text()).replace(QChar::Nbsp, QLatin1Char(' '));
        if (!labels.contains(text))
            continue;
        found << text;
        ASSERT_NE(b.layout(), nullptr);
        EXPECT_EQ(b.layout()->lineCount(), 1) << text.toStdString() << " at a pane " << f->pane()->viewport()->width()
                                              << " pixels wide";
    }
    EXPECT_EQ(found.size(), labels.size()) << found.join(QLatin1Char('|')).toStdString();
}

TEST_F(BrowserTest, OpensLargeInsideTheMainWindow)
{
    // The designed size left the details pane a narrow strip on any screen larger than 800x600.
    frmViewListing *f = openBrowser();
    QMdiSubWindow *sub = ChildWindowOf(f);
    ASSERT_NE(sub, nullptr);
    const QSize room = win->mdiArea()->viewport()->size();
    EXPECT_TRUE(QRect(QPoint(0, 0), room).contains(sub->geometry()));
    EXPECT_GE(f->width(), int(room.width() * kLargeWindowShare) - 1);
    EXPECT_GE(f->height(), int(room.height() * kLargeWindowShare) - 1);
}
