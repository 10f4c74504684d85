// The movie popup's actions on a real catalogue: status changes, delete, and the hand-offs
// to the record editor and the loan desk.
#include "catalog/MovieStore.h"
#include "library_browser/frmViewListing.h"
#include "main_window/MovieActions.h"
#include "tests/main_window/MainWindowFixture.h"

#include <QComboBox>
#include <QTabWidget>
#include <QTreeView>

using namespace vntest;
using catalog::MovieStatus;
using platform::MsgAnswer;
using platform::MsgIcon;

namespace {

// Sets up a logged-in main window over a real catalogue and drives the movie popup's handlers as a
// user would. A test stores movies, points the popup at one of them and runs a menu action. It
// then reads the result back through SQL, the status bar, the recorded message boxes and the log.
// Message boxes take their replies from the shared answers queue, so a reply has to be pushed
// before the action that asks for it.
class MoviePopupTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first because the insert and the window below build on it. The
        // owner row goes in before the main window opens, and the movies made by store() carry
        // that same owner, 'Me'.
        MainWindowTest::SetUp();
        exec(QStringLiteral("INSERT INTO OwnerList (OwnerName, UseDefault) VALUES ('Me', -1)"));
        openMain();
        logIn(kLevelAddMovies);
    }
    void TearDown() override
    {
        // The browser is destroyed before the base fixture takes its own parts down. Deleting a
        // null pointer does nothing in C++.
        delete KnownForm(QStringLiteral("frmViewListing"));
        MainWindowTest::TearDown();
    }

    // Saves a movie through the catalogue's own StoreMovie and returns its new ID. By default it
    // gets three cast rows and two crew rows, numbers that the delete tests count on. The quotes
    // in the plot and in the actor names would break any SQL that pastes text in unescaped.
    qint32 store(const QString &title, MovieStatus status, int cast = 3, int crew = 2)
    {
        catalog::MovieRecord m;
        m.Owner = QStringLiteral("Me");
        m.Title = title;
        m.Status = status;
        m.Plot = QStringLiteral("A plot with 'quotes' & ünïcödé.");
        for (int i = 0; i < cast; ++i)
            m.Cast << catalog::CastEntry{QStringLiteral("Actor %1 O'Neil").arg(i), QStringLiteral("Role %1").arg(i)};
        for (int i = 0; i < crew; ++i)
            m.Crew << catalog::CrewEntry{QStringLiteral("Crew %1").arg(i), QStringLiteral("Director")};
        const catalog::Outcome<qint32> id = catalog::StoreMovie(G().CatalogConnectString, m);
        // EXPECT and not ASSERT, because ASSERT returns without a value and so does not compile in
        // a function that returns one. After a failed store the test is marked as failed but runs
        // on with whatever ID came back.
        EXPECT_TRUE(id.ok()) << id.error.toStdString();
        return id.value;
    }

    // The browser's right-click on that movie.
    void popUpOn(const QString &title, qint32 id)
    {
        // The key is built from the ID, so movie 5 gets "K5". The title is passed apart from the
        // stored one, which lets a test give the popup a title that differs from the database.
        win->moviePopup().setMovie(MovieRef{id, QStringLiteral("K%1").arg(id), title, std::nullopt});
    }

    // Reads the raw stored number: -2 for Desired, -1 for Ordered, 1 for InLibrary. If no row has
    // this ID, value(0) yields an empty string and the result is 0, which matches none of the
    // three.
    int status(qint32 id)
    {
        return column(QStringLiteral("SELECT Status FROM Vondrel WHERE ID = %1").arg(id)).value(0).toInt();
    }

    QStringList rowsOf(const QString &select) { return column(select); }
};

} // namespace

TEST_F(MoviePopupTest, InLibraryAndOrderedChangeTheStatusAndTheCounts)
{
    const qint32 id = store(QStringLiteral("Ocean's Eleven"), MovieStatus::Desired);
    // The second movie stays Desired throughout, so the counts show that just the chosen one
    // moved: two Desired become one Desired and one Ordered, then one In Library and one Desired.
    store(QStringLiteral("Other"), MovieStatus::Desired);
    popUpOn(QStringLiteral("Ocean's Eleven"), id);

    win->moviePopup().menuMovieEditOrdered_Click();
    EXPECT_EQ(status(id), -1);
    // A status with no movies is left out of the text. With nothing in the library the text starts
    // with the blank that would otherwise separate the parts.
    EXPECT_EQ(win->statusText(1), QStringLiteral(" Desired: 1 Ordered: 1"));
    win->moviePopup().menuMovieEditInLibrary_Click();
    EXPECT_EQ(status(id), 1);
    EXPECT_EQ(win->statusText(1), QStringLiteral("In Library: 1 Desired: 1"));
    // Nothing to tell on success, and no editor opened in its place.
    EXPECT_TRUE(answers->asked().empty());
    EXPECT_FALSE(formOpen(QStringLiteral("frmAddMovie")));
    EXPECT_TRUE(logLines().filter(QStringLiteral("ERROR")).isEmpty());

    // An empty title does nothing at all.
    popUpOn(QString(), id);
    // The ID is still valid here, so it is the empty title alone that stops the action. Had it
    // run, the status would have gone from 1 back to -1.
    win->moviePopup().menuMovieEditOrdered_Click();
    EXPECT_EQ(status(id), 1);
    EXPECT_FALSE(formOpen(QStringLiteral("frmAddMovie")));
}

TEST_F(MoviePopupTest, TheStatusItemsFindTheMovieByItsIdAlone)
{
    // Stored with a blank at its end, shown trimmed; or renamed in another window after the popup.
    const qint32 padded = store(QStringLiteral("Heat "), MovieStatus::Desired);
    const qint32 renamed = store(QStringLiteral("Renamed Later"), MovieStatus::Desired);
    // The row is renamed behind the popup's back; the popup below is still given the old title.
    exec(QStringLiteral("UPDATE Vondrel SET Title = 'Renamed' WHERE ID = %1").arg(renamed));
    popUpOn(QStringLiteral("Heat"), padded);
    win->moviePopup().menuMovieEditOrdered_Click();
    EXPECT_EQ(status(padded), -1);
    popUpOn(QStringLiteral("Renamed Later"), renamed);
    win->moviePopup().menuMovieEditInLibrary_Click();
    EXPECT_EQ(status(renamed), 1);
    EXPECT_TRUE(answers->asked().empty()) << answers->texts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(logLines().filter(QStringLiteral("ERROR")).isEmpty());
    EXPECT_FALSE(formOpen(QStringLiteral("frmAddMovie")));
}

TEST_F(MoviePopupTest, AStatusChangeThatFindsNoRowIsAFailureNotASuccess)
{
    const qint32 id = store(QStringLiteral("Gone Later"), MovieStatus::Desired);
    // The movie was deleted in another window after the popup.
    struct Case {
        // One row for each status action: what the popup is set to, the handler to call, and the
        // procedure name expected in the log line.
        QString title;
        qint32 id;
        void (MovieActions::*action)();
        const char *procedure;
    };
    // Only one movie is stored, so id + 1 belongs to no row. Both handlers have to notice that
    // their update touched nothing.
    const Case cases[] = {
        {QStringLiteral("Gone"), id + 1, &MovieActions::menuMovieEditOrdered_Click, "menuMovieEditOrdered"},
        {QStringLiteral("Gone"), id + 1, &MovieActions::menuMovieEditInLibrary_Click, "menuMovieEditInLibrary"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.procedure);
        // The first case leaves the editor open. Closing it and then flushing the deferred
        // deletes, which otherwise wait for the event loop, makes the formOpen check at the end
        // speak for the current case.
        ASSERT_TRUE(win->closeOtherWindows());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        answers->clear();
        // The log grows from case to case, so its length is noted here and just the lines added
        // after it are checked.
        const qsizetype logBefore = logLines().size();
        popUpOn(c.title, c.id);
        (win->moviePopup().*c.action)();
        // The movie that does exist must still be Desired (-2), which shows that the failed update
        // did not land on a neighbouring row.
        EXPECT_EQ(status(id), -2);
        // Shown and logged, and the editor opens on the movie so that the user sees where it stands;
        // a movie that is gone altogether also gets the editor's own question.
        ASSERT_EQ(answers->asked().size(), 2u);
        EXPECT_EQ(answers->asked()[0].title, QStringLiteral("Vondrel - Logged Incident Report"));
        const QStringList added = logLines().mid(logBefore);
        ASSERT_EQ(added.size(), 1);
        EXPECT_TRUE(added[0].contains(QStringLiteral("ERROR: MDIMain::%1:").arg(QLatin1String(c.procedure))))
            << added[0].toStdString();
        EXPECT_TRUE(formOpen(QStringLiteral("frmAddMovie")));
    }
}

TEST_F(MoviePopupTest, TheNodeLookAfterAStatusChange)
{
    // The movie's node in the real browser, after each popup item, as the user then sees it.
    const qint32 id = store(QStringLiteral("Heat"), MovieStatus::Desired);
    frmViewListing *browser = ViewListingForm();
    // Replaces the display of the menu with a function that does nothing, so a right click
    // prepares the popup and returns at once.
    browser->popupMenu = [](QMenu *, const QPoint &) {};
    ShowViewListing();
    MovieTreeModel *tree = browser->model();
    // Looked up afresh at each use, since a QModelIndex is not meant to be kept across changes to
    // the model.
    const auto node = [&] { return tree->indexOfMovie(id); };
    // Selects the node, clicks it and then releases the right button, so the handlers run in the
    // order a user would cause.
    const auto rightClick = [&] {
        browser->tree()->setCurrentIndex(node());
        browser->tv_Click();
        browser->tv_MouseUp(Qt::RightButton, QPoint(5, 5));
    };
    const auto offered = [this](const char *item) { return act(item)->isVisible(); };
    // A popup action and what should be seen after it: the node's weight, its marker, and whether
    // the In Library and Ordered items are still offered.
    struct Step {
        void (MovieActions::*action)();
        bool bold;
        // Compared with everything from the third '#'-separated field of the node's tag onwards:
        // from "a#b#c" that is "c". Empty stands for a movie in the library.
        std::optional<MovieStatus> marker;
        bool inLibrary, ordered;
    };
    // The steps build on each other: the movie starts as Desired, becomes Ordered and then
    // InLibrary. A status the movie already has is not offered again, and once it is in the
    // library neither item is.
    const Step steps[] = {
        {&MovieActions::menuMovieEditOrdered_Click, true, MovieStatus::Ordered, true, false},
        {&MovieActions::menuMovieEditInLibrary_Click, false, std::nullopt, false, false},
    };
    rightClick();
    EXPECT_TRUE(offered("menuMovieEditOrdered"));
    for (const Step &s : steps) {
        (win->moviePopup().*s.action)();
        ASSERT_TRUE(node().isValid());
        EXPECT_EQ(tree->text(node()), QStringLiteral("Heat"));
        EXPECT_EQ(tree->bold(node()), s.bold);
        // The marker is all the tag holds after the ID.
        EXPECT_EQ(tree->tag(node()).section(QLatin1Char('#'), 2), catalog::StatusMarker(s.marker))
            << tree->tag(node()).toStdString();
        // The change must leave the selection on the movie's node.
        EXPECT_EQ(browser->tree()->currentIndex(), node());
        // A fresh right click comes before the items are read, so their visibility reflects the
        // new status.
        rightClick();
        EXPECT_TRUE(offered("menuMovieEditBorrowed"));
        EXPECT_FALSE(offered("menuMovieEditReturned"));
        EXPECT_EQ(offered("menuMovieEditInLibrary"), s.inLibrary);
        EXPECT_EQ(offered("menuMovieEditOrdered"), s.ordered);
    }
    EXPECT_TRUE(answers->asked().empty()) << answers->texts().join(QLatin1Char('|')).toStdString();
}

TEST_F(MoviePopupTest, LoanDeskPresets)
{
    // Input ID and title, followed by the initial and the movie entry that the check-out preset
    // should derive from them.
    struct Case {
        qint32 id;
        QString title;
        QString startsWith;
        QString movie;
    };
    // The ID is padded to at least three digits, so 7 gives "007" while 1234 stays whole. The
    // initial is an upper-case base letter: "van" gives V and "Ō" gives O. "𝔄" takes two UTF-16
    // units, so reading just the first QChar would not yield A. A leading apostrophe is kept as it
    // is.
    const Case cases[] = {
        {7, QStringLiteral("Heat"), QStringLiteral("H"), QStringLiteral("007 Heat")},
        {1234, QStringLiteral("Heat"), QStringLiteral("H"), QStringLiteral("1234 Heat")},
        {42, QStringLiteral("'Round Midnight"), QStringLiteral("'"), QStringLiteral("042 'Round Midnight")},
        {5, QStringLiteral("𝔄lpha"), QStringLiteral("A"), QStringLiteral("005 𝔄lpha")},  // sorted as "Alpha"
        {8, QStringLiteral("\u014ckami"), QStringLiteral("O"), QStringLiteral("008 \u014ckami")},
        {6, QStringLiteral("van der Berg's River"), QStringLiteral("V"), QStringLiteral("006 van der Berg's River")},
    };
    for (const Case &c : cases) {
        const LoanDeskPreset p = CheckOutPreset(QStringLiteral("K"), c.id, c.title);
        EXPECT_EQ(p.key, QStringLiteral("K"));
        EXPECT_TRUE(p.reloadMovie);
        EXPECT_EQ(p.tab, 0);
        EXPECT_EQ(p.startsWith, c.startsWith);
        EXPECT_EQ(p.movie, c.movie);
        EXPECT_EQ(p.movieId, c.id);
        EXPECT_TRUE(p.movieCheckin.isEmpty());
    }
    // Check-in uses the other page and carries the plain title without the padded number. The
    // check-out fields stay empty, just as the check-in title is empty in the check-out presets
    // above.
    const LoanDeskPreset in = CheckInPreset(QStringLiteral("K9"), 9, QStringLiteral("Heat"));
    EXPECT_EQ(in.key, QStringLiteral("K9"));
    EXPECT_TRUE(in.reloadMovie);
    EXPECT_EQ(in.tab, 1);
    EXPECT_EQ(in.movieCheckin, QStringLiteral("Heat"));
    EXPECT_EQ(in.movieId, 9);
    EXPECT_TRUE(in.startsWith.isEmpty() && in.movie.isEmpty());
}

TEST_F(MoviePopupTest, EditBorrowedAndReturnedOpenTheirWindows)
{
    // A second movie in the library, so that finding Heat selected later is not simply because it
    // is the sole choice.
    store(QStringLiteral("Alien"), MovieStatus::InLibrary);
    const qint32 id = store(QStringLiteral("Heat"), MovieStatus::InLibrary);
    popUpOn(QStringLiteral("Heat"), id);
    win->moviePopup().menuMovieEditEdit_Click();
    EXPECT_TRUE(formOpen(QStringLiteral("frmAddMovie")));
    // The loan desk opens on the check-out page with the movie chosen.
    win->moviePopup().menuMovieEditBorrowed_Click();
    ASSERT_TRUE(formOpen(QStringLiteral("frmBorrowed")));
    QWidget *desk = LoadedForm(QStringLiteral("frmBorrowed"));
    EXPECT_EQ(desk->findChild<QTabWidget *>(QStringLiteral("ts"))->currentIndex(), 0);
    // Builds the same padded entry as the preset does: with ID 2 the text is "002 Heat".
    EXPECT_EQ(desk->findChild<QComboBox *>(QStringLiteral("cboMovie"))->currentText(), QStringLiteral("%1 Heat").arg(id, 3, 10, QLatin1Char('0')));
    win->moviePopup().menuMovieEditReturned_Click();
    // The desk pointer was fetched before this action, so the check-in has to switch the page of
    // the window that is already open.
    EXPECT_EQ(desk->findChild<QTabWidget *>(QStringLiteral("ts"))->currentIndex(), 1);
    EXPECT_TRUE(answers->asked().empty());
}

TEST_F(MoviePopupTest, DeleteArchivesTheMovieItsCrewAndItsCast)
{
    // The apostrophe in the title also puts the delete and archive statements to the test.
    const qint32 id = store(QStringLiteral("Ocean's Eleven"), MovieStatus::InLibrary);
    const qint32 other = store(QStringLiteral("Stays"), MovieStatus::InLibrary);
    const QString movieCols = QStringLiteral("ID, Owner, Title, Status, Plot, Modified, Uploaded");
    // The rows are read before the delete, because afterwards the archive tables are the sole
    // place left to find them. Naming the columns lets one list serve both the live and the
    // archive table.
    const QStringList movie = rowsOf(QStringLiteral("SELECT %1 FROM Vondrel WHERE ID = %2").arg(movieCols).arg(id));
    // The columns are joined into one string per row, so a single comparison covers them all,
    // including the TID that ties a crew row to its movie.
    const QStringList crew =
        rowsOf(QStringLiteral("SELECT LID || Name || Position || Title || TID FROM PeopleList WHERE TID = %1 ORDER BY LID").arg(id));
    const QStringList cast = rowsOf(
        QStringLiteral("SELECT ActorName || CharacterName || Title || ID FROM ActorCharacterList WHERE ID = %1 ORDER BY rowid").arg(id));
    popUpOn(QStringLiteral("Ocean's Eleven"), id);
    // Just the question needs a reply. The closing "Movie Deleted" box is recorded as well, which
    // is why two requests are expected.
    answers->push(MsgAnswer::Yes);
    win->moviePopup().menuMovieEditDelete_Click();

    ASSERT_EQ(answers->asked().size(), 2u);
    const platform::MsgRequest &q = answers->asked()[0];
    EXPECT_EQ(q.text, QStringLiteral("This will DELETE the movie! Are you sure?"));
    EXPECT_EQ(q.title, QStringLiteral("Confirm Movie Delete"));
    EXPECT_EQ(q.icon, MsgIcon::Information);
    EXPECT_EQ(q.buttons, platform::MsgButtons::YesNo);
    EXPECT_EQ(q.defaultButton, 1);  // No
    EXPECT_EQ(answers->asked()[1].text, QStringLiteral("Movie Deleted"));
    EXPECT_EQ(answers->asked()[1].title, QStringLiteral("Movie Deleted"));

    EXPECT_EQ(rowsOf(QStringLiteral("SELECT %1 FROM DeletedMovies").arg(movieCols)), movie);
    EXPECT_EQ(rowsOf(QStringLiteral("SELECT LID || Name || Position || Title || TID FROM DeletedPeopleList ORDER BY LID")), crew);
    EXPECT_EQ(rowsOf(QStringLiteral("SELECT ActorName || CharacterName || Title || ID FROM DeletedActorCharacterList")), cast);
    // Without these sizes, two empty lists would compare as equal and the archive checks above
    // would pass with nothing archived.
    EXPECT_EQ(crew.size(), 2);
    EXPECT_EQ(cast.size(), 3);
    EXPECT_EQ(rowsOf(QStringLiteral("SELECT ID FROM Vondrel")), QStringList{QString::number(other)});
    // Four crew rows were stored, two for each movie, so the two that remain are those of "Stays".
    EXPECT_EQ(rowsOf(QStringLiteral("SELECT count(*) FROM PeopleList")), QStringList{QStringLiteral("2")});
    EXPECT_EQ(win->statusText(1), QStringLiteral("In Library: 1"));

    // A movie without cast or crew goes too.
    const qint32 bare = store(QStringLiteral("Bare"), MovieStatus::Desired, 0, 0);
    popUpOn(QStringLiteral("Bare"), bare);
    answers->clear();
    answers->push(MsgAnswer::Yes);
    win->moviePopup().menuMovieEditDelete_Click();
    EXPECT_EQ(answers->texts(), QStringList({QStringLiteral("This will DELETE the movie! Are you sure?"),
                                             QStringLiteral("Movie Deleted")}));
    // The archive adds up: Ocean's Eleven from the first delete and Bare from this one.
    EXPECT_EQ(rowsOf(QStringLiteral("SELECT count(*) FROM DeletedMovies")), QStringList{QStringLiteral("2")});
}

// Delete from the open library: the popup, raised on a node below the movie, takes the movie's
// node out of the tree it came from, and the rest of the tree stays as the user left it.
TEST_F(MoviePopupTest, DeleteFromTheOpenLibraryTakesItsNodeOut)
{
    const qint32 gone = store(QStringLiteral("Heat"), MovieStatus::InLibrary);
    const qint32 stays = store(QStringLiteral("Ronin"), MovieStatus::InLibrary);
    frmViewListing *browser = ViewListingForm();
    QMenu *shown = nullptr;
    // Catches the menu in place of displaying it, which lets the test confirm that the right click
    // raised one.
    browser->popupMenu = [&shown](QMenu *menu, const QPoint &) { shown = menu; };
    ShowViewListing();
    MovieTreeModel *tree = browser->model();
    const auto clickOn = [&](const QModelIndex &node) {
        browser->tree()->setCurrentIndex(node);
        browser->tv_Click();
    };
    // The order matters. Ronin is clicked first so that its details are loaded, and Heat last so
    // that the details pane is showing the movie about to be deleted.
    clickOn(tree->indexOfMovie(stays));
    clickOn(tree->indexOfMovie(gone));
    const QModelIndex goneNode = tree->indexOfMovie(gone);
    // Clicking must have loaded at least one detail node, since the right click below lands on the
    // first of them.
    ASSERT_GT(tree->rowCount(goneNode), 0);
    // Copied now because the node, and with it goneNode, is no longer usable after the delete.
    const QString goneKey = tree->key(goneNode);
    // The right click on the movie's first detail node.
    browser->tree()->setCurrentIndex(tree->index(0, 0, goneNode));
    browser->tv_MouseUp(Qt::RightButton, QPoint(5, 5));
    ASSERT_NE(shown, nullptr);
    // The click was on a detail node, yet the popup must hold the movie above it, with that
    // movie's own ID and key.
    EXPECT_EQ(win->moviePopup().movie().id, gone);
    EXPECT_EQ(win->moviePopup().movie().key, goneKey);

    answers->push(MsgAnswer::Yes);
    // Triggers the menu's action instead of calling the handler, so the connection between the two
    // is covered too.
    act("menuMovieEditDelete")->trigger();
    EXPECT_EQ(answers->texts(), QStringList({QStringLiteral("This will DELETE the movie! Are you sure?"),
                                             QStringLiteral("Movie Deleted")}));
    EXPECT_EQ(rowsOf(QStringLiteral("SELECT ID FROM Vondrel")), QStringList{QString::number(stays)});
    // The node must be gone from both lookups, by ID and by key, and from the movie count.
    EXPECT_FALSE(tree->indexOfMovie(gone).isValid());
    EXPECT_FALSE(tree->indexOfKey(goneKey).isValid());
    EXPECT_EQ(tree->movieCount(), 1);
    // Not rebuilt: the other movie keeps its loaded details; the pane no longer shows the movie.
    const QModelIndex staysNode = tree->indexOfMovie(stays);
    ASSERT_TRUE(staysNode.isValid());
    EXPECT_TRUE(tree->isLoaded(staysNode));
    EXPECT_GT(tree->rowCount(staysNode), 0);
    EXPECT_EQ(browser->lastShownTitle(), QString());
}

TEST_F(MoviePopupTest, DeleteAnsweredNoChangesNothing)
{
    const qint32 id = store(QStringLiteral("Heat"), MovieStatus::InLibrary);
    popUpOn(QStringLiteral("Heat"), id);
    answers->push(MsgAnswer::No);
    win->moviePopup().menuMovieEditDelete_Click();
    // One request means that the question was asked and no "Movie Deleted" followed it.
    EXPECT_EQ(answers->asked().size(), 1u);
    EXPECT_EQ(rowsOf(QStringLiteral("SELECT count(*) FROM Vondrel")), QStringList{QStringLiteral("1")});
    EXPECT_EQ(rowsOf(QStringLiteral("SELECT count(*) FROM ActorCharacterList")), QStringList{QStringLiteral("3")});
    // Empty archives show that nothing is copied ahead of the answer.
    for (const char *t : {"DeletedMovies", "DeletedPeopleList", "DeletedActorCharacterList"})
        EXPECT_EQ(rowsOf(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(t))), QStringList{QStringLiteral("0")}) << t;
}

TEST_F(MoviePopupTest, ADeleteThatFailsPartWayChangesNothingAndSaysSo)
{
    const qint32 id = store(QStringLiteral("Heat"), MovieStatus::InLibrary);
    // The cast is the last to go: its failure must take the movie and crew steps back too.
    exec(QStringLiteral("CREATE TRIGGER keep_cast BEFORE DELETE ON ActorCharacterList "
                        "BEGIN SELECT RAISE(ABORT, 'cast locked'); END"));
    // The trigger above makes any delete of a cast row fail with the text 'cast locked', so the
    // user's Yes leads into a delete that breaks off midway.
    popUpOn(QStringLiteral("Heat"), id);
    answers->push(MsgAnswer::Yes);
    win->moviePopup().menuMovieEditDelete_Click();
    ASSERT_EQ(answers->asked().size(), 2u);
    EXPECT_EQ(answers->asked()[1].text, QStringLiteral("An error occured while attempting to delete the movie."));
    EXPECT_EQ(answers->asked()[1].title, QStringLiteral("Error Deleting"));
    EXPECT_EQ(answers->asked()[1].icon, MsgIcon::Information);
    // The message box gives a general text; the database's own reason has to turn up in the log,
    // in exactly one error line.
    const QStringList errors = logLines().filter(QStringLiteral("ERROR: MDIMain::menuMovieEditDelete:"));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(QStringLiteral("cast locked")));
    // RAISE(ABORT) undoes just the statement that failed and leaves earlier ones in the
    // transaction standing. The movie and its two crew rows are therefore still here only if the
    // whole delete was rolled back.
    EXPECT_EQ(rowsOf(QStringLiteral("SELECT count(*) FROM Vondrel")), QStringList{QStringLiteral("1")});
    EXPECT_EQ(rowsOf(QStringLiteral("SELECT count(*) FROM PeopleList")), QStringList{QStringLiteral("2")});
    // The copies already made into the archive tables must be undone as well, or a later
    // successful delete would archive the movie twice.
    for (const char *t : {"DeletedMovies", "DeletedPeopleList", "DeletedActorCharacterList"})
        EXPECT_EQ(rowsOf(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(t))), QStringList{QStringLiteral("0")}) << t;
}
