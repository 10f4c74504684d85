// The upload of the pending movies to vn_lookupserver on a free loopback port: what is sent,
// what is marked, the progress window and the closing message.
#include "catalog/MovieStore.h"
#include "main_window/frmUploadProgress.h"
#include "movie_editor/frmAddMovie.h"
#include "movie_lookup/LookupHttp.h"
#include "movie_lookup/frmLookupProgress.h"
#include "movie_lookup/frmSelectMovie.h"
#include "platform/Settings.h"
#include "tests/main_window/MainWindowFixture.h"
#include "tests/movie_lookup/LookupFixture.h"

#include <QComboBox>
#include <QEventLoop>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

using namespace vntest;
using catalog::MovieStatus;

namespace {

// Calls `onStep` after each movie of an upload, with the progress window's label.
class ProgressWatch : public QObject {
public:
    // Runs inside the upload itself, as the bar's change signal is delivered directly. A callback
    // can therefore change the catalogue, the login or the window between two movies. It may stay
    // empty, as the filter tests it before the call.
    std::function<void(const QString &label)> onStep;
    // One entry for each change of the bar, in order. An empty list after a run means that the bar
    // never moved.
    QStringList labels;
    QStringList waiting;  // what the window said it waited for, during each movie
    int windowsShown = 0;
    QString title;

    // The filter sits on the application because the progress window does not exist yet at this
    // point. Build the watch before the call to UploadMovies, or the Show event is missed and
    // nothing is recorded.
    ProgressWatch() { qApp->installEventFilter(this); }
    ~ProgressWatch() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject *o, QEvent *e) override
    {
        // The name test is what makes the cast valid, as the filter sees the events of all objects
        // in the application.
        if (e->type() == QEvent::Show && o->objectName() == QLatin1String("frmUploadProgress")) {
            auto *w = static_cast<frmUploadProgress *>(o);
            ++windowsShown;
            title = w->windowTitle();
            // The label is still empty when the window appears. It gets its first text with the
            // first finished movie.
            EXPECT_TRUE(w->lblInfo->text().isEmpty());
            // The bar signals a change of value, so equal values in a row add no entry. Both texts
            // are read at that moment: the label must already hold the new count, while the
            // waiting line still names the movie just sent. With the watch as context, the
            // connection ends with the watch or the bar, whichever goes first.
            connect(w->pb, &QProgressBar::valueChanged, this, [this, w] {
                labels << w->lblInfo->text();
                waiting << w->lblWaiting->text();
                if (onStep)
                    onStep(w->lblInfo->text());
            });
        }
        // False lets the event go on to its receiver, so watching does not alter the window.
        return false;
    }
};

class UploadMoviesTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // The owner that store() writes into its movies.
        exec(QStringLiteral("INSERT INTO OwnerList (OwnerName, UseDefault) VALUES ('Me', -1)"));
        LookupHttp::setTimeouts(5000, 10000);
        openMain();
        logIn(kLevelViewOnly);
        // The tests compare against this value: the status is peWorking during a run and must be
        // back at peReady afterwards.
        G().ProgramStatus = peReady;  // as after the start-up
    }

    // The timeouts are set through a static call and outlive the fixture, so they are put back
    // here for later tests. The quitting test calls TearDown and SetUp itself between its cases,
    // so both must bear being repeated; resetting an empty server pointer does nothing.
    void TearDown() override
    {
        server.reset();
        LookupHttp::setTimeouts(0, 0);
        MainWindowTest::TearDown();
    }

    // Can be called again in the same test. The new server gets its own address and goes on in the
    // same received.txt, so the counts from received() add up over servers. A failed ASSERT in
    // here leaves this helper, not the test.
    void startServer(const QStringList &args = {})
    {
        server = std::make_unique<LookupServer>();
        QString error;
        ASSERT_TRUE(server->start(args, path(QStringLiteral("received.txt")), &error)) << error.toStdString();
        // The upload finds the service through this setting, so it must be written again whenever
        // the server is replaced.
        platform::SettingsStore::writeText(QString(), QStringLiteral("LookupServer"), server->address());
    }

    // The upload bodies the server received, in order.
    QStringList received() const
    {
        QStringList bodies;
        // A line holds the request path, a tab and the body. Lookups have another path and are
        // skipped. Section 1 to the end keeps the whole body even if it holds further tabs.
        for (const QString &line : QString::fromUtf8(readFile(QStringLiteral("received.txt"))).split(QLatin1Char('\n')))
            if (line.startsWith(QLatin1String("/prog/add.phtml\t")))
                bodies << line.section(QLatin1Char('\t'), 1);
        return bodies;
    }

    // A pending movie with an old change time (so that a store during the run differs).
    qint32 store(const QString &title, int cast = 2, int crew = 1)
    {
        catalog::MovieRecord m;
        m.Owner = QStringLiteral("Me");
        m.Title = title;
        m.Status = MovieStatus::InLibrary;
        m.YearReleased = 1999;
        m.Genre = QStringLiteral("Drama");
        m.Plot = QStringLiteral("Plot of ") + title;
        m.UPC = QStringLiteral("0123");
        // Numbering starts at 0: with the default of two, the cast is Actor 0 as Role 0 and Actor
        // 1 as Role 1. The checks on the sent bodies rely on these texts.
        for (int i = 0; i < cast; ++i)
            m.Cast << catalog::CastEntry{QStringLiteral("Actor %1").arg(i), QStringLiteral("Role %1").arg(i)};
        for (int i = 0; i < crew; ++i)
            m.Crew << catalog::CrewEntry{QStringLiteral("Crew %1").arg(i), QStringLiteral("Director")};
        const catalog::Outcome<qint32> id = catalog::StoreMovie(G().CatalogConnectString, m);
        // An EXPECT, because ASSERT cannot be used in a function that returns a value. After a
        // failure the helper goes on.
        EXPECT_TRUE(id.ok()) << id.error.toStdString();
        // Must come after the store, which would otherwise leave its own change time. The fixed
        // old stamp makes a later store of the same movie visible as a change, however soon it
        // follows.
        exec(QStringLiteral("UPDATE Vondrel SET Modified = '2020-05-01 10:00:00' WHERE ID = %1").arg(id.value));
        return id.value;
    }

    // Uploaded is 0 while a movie waits to be sent and -1 once it is marked. The titles come back
    // sorted, so the expected lists must be written in title order.
    QStringList pending() { return column(QStringLiteral("SELECT Title FROM Vondrel WHERE Uploaded = 0 ORDER BY Title")); }

    static bool progressLoaded()
    {
        // A form closed with deleteLater lives on until its delete event is handled. Sending these
        // events first keeps a window that is already closed from being taken for a loaded one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return LoadedForm(QStringLiteral("frmUploadProgress")) != nullptr;
    }

    void expectDone()
    {
        // Exactly one message, so neither a second "Done" nor an additional error passes. The
        // ASSERT also guards the index below.
        ASSERT_EQ(answers->asked().size(), 1u);
        const platform::MsgRequest &r = answers->asked()[0];
        EXPECT_EQ(r.text, QStringLiteral("Done With the upload!"));
        EXPECT_EQ(r.title, platform::MessageBox::productTitle());  // no title of its own
        EXPECT_EQ(r.icon, platform::MsgIcon::None);
        EXPECT_EQ(r.buttons, platform::MsgButtons::Ok);
    }

    // Empty until startServer. Resetting it stops the service while the setting keeps the old
    // address.
    std::unique_ptr<LookupServer> server;
};

} // namespace

// With no movie to send, the run opens no window and sends no request, but the user still gets the
// closing message.
TEST_F(UploadMoviesTest, NothingPendingStillSaysDone)
{
    startServer();
    // The catalogue is not empty: this row is passed over because its Uploaded value is already
    // -1.
    exec(QStringLiteral("INSERT INTO Vondrel (Owner, Title, Uploaded) VALUES ('Me', 'Sent before', -1)"));
    ProgressWatch watch;
    win->UploadMovies();
    expectDone();
    EXPECT_EQ(watch.windowsShown, 0);
    EXPECT_TRUE(received().isEmpty());
    EXPECT_EQ(G().ProgramStatus, peReady);
}

TEST_F(UploadMoviesTest, ThreePendingAreSentInTitleOrderAndMarked)
{
    startServer();
    // Stored as Charlie, alpha, Bravo and sent as alpha, Bravo, Charlie. This differs from the
    // order of storing, and the small "a" shows that case is ignored: a plain byte comparison
    // would put "alpha" last.
    store(QStringLiteral("Charlie"));
    store(QStringLiteral("alpha"), 0, 0);  // no cast, no crew
    const qint32 bravo = store(QStringLiteral("Bravo"));
    // Written by SQL, as store() gives both columns a text.
    exec(QStringLiteral("UPDATE Vondrel SET Plot = NULL, UPC = NULL WHERE ID = %1").arg(bravo));
    ProgressWatch watch;
    win->UploadMovies();

    EXPECT_EQ(watch.windowsShown, 1);
    EXPECT_EQ(watch.title, QStringLiteral("Upload Progress"));
    EXPECT_EQ(watch.labels, QStringList({QStringLiteral("1/3"), QStringLiteral("2/3"), QStringLiteral("3/3")}));
    // As the lookup's window: the address and which movie of how many.
    const QString at = QStringLiteral(" to the movie data service at ") + server->address() + QStringLiteral("...");
    // The bar moves after a send, so at step 1 the waiting line still names "alpha", the movie
    // that has just gone out.
    EXPECT_EQ(watch.waiting, QStringList({QStringLiteral("Sending \"alpha\" (movie 1 of 3)") + at,
                                          QStringLiteral("Sending \"Bravo\" (movie 2 of 3)") + at,
                                          QStringLiteral("Sending \"Charlie\" (movie 3 of 3)") + at}));
    EXPECT_FALSE(progressLoaded());
    expectDone();
    EXPECT_TRUE(pending().isEmpty());

    const QStringList bodies = received();
    // An ASSERT, as the lines below index the list and would read past its end if a body were
    // missing.
    ASSERT_EQ(bodies.size(), 3);
    EXPECT_TRUE(bodies[0].startsWith(QStringLiteral("title=alpha&yearreleased=1999&genre=Drama&"))) << bodies[0].toStdString();
    EXPECT_FALSE(bodies[0].contains(QStringLiteral("actor0")));
    EXPECT_FALSE(bodies[0].contains(QStringLiteral("people0")));
    // A Null plot and UPC go out as empty texts.
    EXPECT_TRUE(bodies[1].startsWith(QStringLiteral("title=Bravo&"))) << bodies[1].toStdString();
    EXPECT_TRUE(bodies[1].contains(QStringLiteral("&plot=&")));
    // Spaces go out as %20, and each pair is closed by an ampersand, the last one of the body
    // included. Two cast members give the numbers 0 and 1.
    EXPECT_TRUE(bodies[1].contains(QStringLiteral("actor0=Actor%200&character0=Role%200&actor1=Actor%201&character1=Role%201&")));
    EXPECT_TRUE(bodies[1].endsWith(QStringLiteral("people0=Crew%200&position0=Director&")));
    EXPECT_TRUE(bodies[2].startsWith(QStringLiteral("title=Charlie&")));
}

TEST_F(UploadMoviesTest, AFailedSendLeavesOnlyThatMoviePending)
{
    // This server answers the title Bravo with HTTP 500 and takes the others. Bravo lies in the
    // middle, so the test also shows that the run goes on to Charlie after the refusal.
    startServer({QStringLiteral("--refuse-title"), QStringLiteral("Bravo")});
    store(QStringLiteral("Alpha"));
    store(QStringLiteral("Bravo"));
    store(QStringLiteral("Charlie"));
    win->UploadMovies();
    // The refused request is recorded too, hence three bodies for two marked movies.
    EXPECT_EQ(received().size(), 3);
    EXPECT_EQ(pending(), QStringList{QStringLiteral("Bravo")});
    // Not "Done": the user learns what was not sent and why.
    const QString said = QStringLiteral("1 of 3 movies could not be sent: The movie data service at %1 answered with "
                                        "the error HTTP 500.\r\nThey will be sent with the next upload.")
                             .arg(server->address());
    ASSERT_EQ(answers->asked().size(), 1u);
    EXPECT_EQ(answers->asked()[0].text, said);
    EXPECT_EQ(answers->asked()[0].title, QStringLiteral("Vondrel - Upload"));
    EXPECT_EQ(answers->asked()[0].icon, platform::MsgIcon::Exclamation);
    EXPECT_EQ(logLines().filter(QStringLiteral("WARNING: MDIMain::UploadMovies:1 of 3 movies could not be sent")).size(), 1);
    // The next upload sends it alone.
    server.reset();
    // Started without the refusal, so Bravo gets through this time. The record file continues,
    // which makes the total below 3 + 1 = 4.
    startServer();
    answers->clear();
    win->UploadMovies();
    EXPECT_EQ(received().size(), 4);
    EXPECT_TRUE(received().last().startsWith(QStringLiteral("title=Bravo&")));
    EXPECT_TRUE(pending().isEmpty());
}

TEST_F(UploadMoviesTest, AMovieStoredDuringTheRunStaysPending)
{
    startServer();
    const qint32 alpha = store(QStringLiteral("Alpha"));
    store(QStringLiteral("Bravo"));
    const qint32 charlie = store(QStringLiteral("Charlie"));
    ProgressWatch watch;
    watch.onStep = [&](const QString &label) {
        // Acts at the first step alone. Without this test the stores would be repeated at 2/3 and
        // 3/3, and further movies named Delta would be added.
        if (label != QLatin1String("1/3"))
            return;
        // Alpha was sent and Charlie not yet read when both are stored again, and a new
        // movie comes in: none of them is marked by this run.
        for (const qint32 id : {alpha, charlie}) {
            catalog::MovieRecord m = *catalog::LoadMovie(G().CatalogConnectString, id).value;
            m.Plot = QStringLiteral("Changed during the upload");
            // A failed ASSERT leaves the lambda, not the test, so the run would go on and the
            // checks at the end would fail as well.
            ASSERT_TRUE(catalog::StoreMovie(G().CatalogConnectString, m).ok());
        }
        // Delta gets the old change time like the others. It stays pending because it was not
        // among the movies the run began with, not because of its stamp.
        store(QStringLiteral("Delta"));
    };
    win->UploadMovies();
    EXPECT_EQ(watch.labels.size(), 3);
    // Alpha, Bravo and Charlie go out, Delta does not. Charlie is sent after its change and still
    // stays pending: being sent is not enough for the mark, the movie must also be unchanged since
    // the run began.
    EXPECT_EQ(received().size(), 3);
    EXPECT_EQ(pending(), QStringList({QStringLiteral("Alpha"), QStringLiteral("Charlie"), QStringLiteral("Delta")}));
    expectDone();
}

TEST_F(UploadMoviesTest, NullColumnsAreSentAsEmptyValuesAndTheRunGoesOn)
{
    startServer();
    store(QStringLiteral("Alpha"));
    // The change time is NULL as well. In SQL a comparison with NULL by the equals sign is never
    // true, so a mark that tests the change time in that way would leave this movie pending for
    // good.
    exec(QStringLiteral("INSERT INTO Vondrel (Owner, Title, Genre, Studio, RunningTime, YearReleased, Uploaded, Modified) "
                        "VALUES ('Me', 'Bare', NULL, NULL, NULL, NULL, 0, NULL)"));
    win->UploadMovies();
    const QStringList bodies = received();
    ASSERT_EQ(bodies.size(), 2);
    EXPECT_TRUE(bodies[1].startsWith(QStringLiteral("title=Bare&year=0&genre=&"))) << bodies[1].toStdString();
    EXPECT_TRUE(pending().isEmpty());
    expectDone();
}

TEST_F(UploadMoviesTest, AFailureIsShownAndLoggedInsteadOfDone)
{
    startServer();
    store(QStringLiteral("Alpha"));
    store(QStringLiteral("Bravo"));
    // The marks cannot be written.
    exec(QStringLiteral("CREATE TRIGGER no_marks BEFORE UPDATE OF Uploaded ON Vondrel "
                        "BEGIN SELECT RAISE(ABORT, 'marks refused'); END"));
    // The trigger fires on updates that name the Uploaded column, and its ABORT makes the
    // statement fail with the given text. Sending works; the run meets the error when it writes a
    // mark. The trigger is created after the stores, so these are not disturbed.
    win->UploadMovies();
    ASSERT_EQ(answers->asked().size(), 1u);
    EXPECT_EQ(answers->asked()[0].title, QStringLiteral("Vondrel - Logged Incident Report"));
    EXPECT_TRUE(answers->asked()[0].text.contains(QStringLiteral("marks refused")));
    const QStringList errors = logLines().filter(QStringLiteral("ERROR: MDIMain::UploadMovies:"));
    // Two movies were pending, yet there is one log entry and one message. The failure is reported
    // for the run, not per movie.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_FALSE(progressLoaded());
    EXPECT_EQ(pending().size(), 2);
    EXPECT_EQ(G().ProgramStatus, peReady);

    // A catalogue that cannot be read.
    answers->clear();
    // From here on the helpers that query the catalogue are of no use for checks, so the rest of
    // the test looks at messages and the log.
    G().CatalogConnectString = path(QStringLiteral("missing.mdb"));
    win->UploadMovies();
    ASSERT_EQ(answers->asked().size(), 1u);
    EXPECT_EQ(answers->asked()[0].title, QStringLiteral("Vondrel - Logged Incident Report"));
    // The log keeps the entry of the first part, so the count is 1 + 1.
    EXPECT_EQ(logLines().filter(QStringLiteral("ERROR: MDIMain::UploadMovies:")).size(), 2);
}

TEST_F(UploadMoviesTest, ASecondStartDuringARunReturnsAtOnce)
{
    startServer();
    store(QStringLiteral("Alpha"));
    store(QStringLiteral("Bravo"));
    ProgressWatch watch;
    int nested = 0;
    // The callback runs within the outer UploadMovies, so both calls in it are true re-entries,
    // one direct and one by the menu command. If either started a run of its own, that run would
    // call back here in turn.
    watch.onStep = [&](const QString &) {
        ++nested;
        EXPECT_EQ(G().ProgramStatus, peWorking);  // a close request waits for the run
        win->UploadMovies();
        win->runCommand(MDIMain::Command::Upload, QStringLiteral("test"));
    };
    win->UploadMovies();
    // One step for each of the two movies. A nested run would raise this count, the number of
    // windows and the number of bodies.
    EXPECT_EQ(nested, 2);
    EXPECT_EQ(watch.windowsShown, 1);
    EXPECT_EQ(received().size(), 2);
    expectDone();
    EXPECT_EQ(G().ProgramStatus, peReady);
}

TEST_F(UploadMoviesTest, UploadNeedsALoggedInUser)
{
    startServer();
    store(QStringLiteral("Alpha"));
    G().LoggedIn = false;
    win->UploadMovies();
    // Without a login the call returns silently: no question, no error and no "Done".
    EXPECT_TRUE(answers->asked().empty());
    EXPECT_TRUE(received().isEmpty());
    EXPECT_EQ(pending().size(), 1);

    // A logout during the run ends it; what was sent stays marked.
    G().LoggedIn = true;
    store(QStringLiteral("Bravo"));
    ProgressWatch watch;
    // Takes effect after the first movie. Alpha is still pending from the part above, so the run
    // holds Alpha and Bravo: Alpha goes out and is marked, Bravo is not tried.
    watch.onStep = [](const QString &) { G().LoggedIn = false; };
    win->UploadMovies();
    EXPECT_EQ(received().size(), 1);
    EXPECT_EQ(pending(), QStringList{QStringLiteral("Bravo")});
    // A run ended by a logout closes its window without a message, though a movie is left.
    EXPECT_TRUE(answers->asked().empty());
    EXPECT_FALSE(progressLoaded());
}

TEST_F(UploadMoviesTest, WithoutAServiceTheRunStopsSaysWhyAndMarksNothing)
{
    // Listening briefly lets the system pick a free port. Once the probe is closed, a connection
    // to that port is refused at once instead of running into the timeout.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const QString refused = QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort());
    probe.close();
    store(QStringLiteral("Alpha"));
    store(QStringLiteral("Bravo"));
    store(QStringLiteral("Charlie"));
    struct Case {
        QString address, why;
    };
    const Case cases[] = {
        {refused, QStringLiteral("The movie data service at %1 could not be reached: ").arg(refused)},
        {QString(), QStringLiteral("No movie data service is set (setting \"LookupServer\").")},
    };
    // Nothing is marked in the first case, so the second starts from the same three pending movies
    // without storing them again.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.address.toStdString());
        answers->clear();
        platform::SettingsStore::writeText(QString(), QStringLiteral("LookupServer"), c.address);
        ProgressWatch watch;
        win->UploadMovies();
        // The first failure ends the run: the others would wait and fail alike.
        EXPECT_TRUE(watch.labels.isEmpty());
        ASSERT_EQ(answers->asked().size(), 1u);
        // The count covers the movies that were never tried: one attempt fails, but all three
        // remain unsent.
        const QString said = QStringLiteral("3 of 3 movies could not be sent: ") + c.why;
        EXPECT_TRUE(answers->asked()[0].text.startsWith(said)) << answers->asked()[0].text.toStdString();
        EXPECT_EQ(answers->asked()[0].title, QStringLiteral("Vondrel - Upload"));
        // The log is shared by both cases. The reason is part of the search text and differs
        // between them, so the count is 1 each time.
        EXPECT_EQ(logLines().filter(QStringLiteral("WARNING: MDIMain::UploadMovies:") + said).size(), 1);
        EXPECT_EQ(pending().size(), 3);
        EXPECT_FALSE(progressLoaded());
        EXPECT_EQ(G().ProgramStatus, peReady);
    }
}

TEST_F(UploadMoviesTest, CancelOrEscapeEndsAWaitAtOnceAndKeepsWhatWasSent)
{
    // The silent server accepts the connection but gives no answer, which keeps the first exchange
    // waiting.
    startServer({QStringLiteral("--silent")});
    // Far longer than the test may take: only Cancel can end the exchange.
    LookupHttp::setTimeouts(60000, 600000);
    store(QStringLiteral("Alpha"));
    store(QStringLiteral("Bravo"));
    store(QStringLiteral("Charlie"));
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "Cancel");
        answers->clear();
        int waits = 0;
        // The observer is called while an exchange waits, so it can act as the user would in the
        // middle of UploadMovies. It captures locals by reference and is kept in static state, so
        // it must be cleared before they go out of scope.
        LookupHttp::setWaitObserver([&] {
            ++waits;
            auto *w = qobject_cast<frmUploadProgress *>(LoadedForm(QStringLiteral("frmUploadProgress")));
            ASSERT_NE(w, nullptr);
            // The focus on Cancel lets the keyboard reach it without a click or a Tab first.
            EXPECT_TRUE(w->cmdCancel->hasFocus());
            if (escape)
                QTest::keyClick(w->cmdCancel, Qt::Key_Escape);
            else
                w->cmdCancel->click();
        });
        win->UploadMovies();
        LookupHttp::setWaitObserver({});
        // One wait, not three: after the cancel the run does not go on to Bravo and Charlie.
        EXPECT_EQ(waits, 1);
        ASSERT_EQ(answers->asked().size(), 1u);
        // The movie whose exchange was cut off counts as not sent, as no answer confirmed it.
        // Hence 3 of 3.
        EXPECT_EQ(answers->asked()[0].text, QStringLiteral("The upload was cancelled: 3 of 3 movies were not sent. "
                                                           "They will be sent with the next upload."));
        EXPECT_EQ(pending().size(), 3);
        EXPECT_FALSE(progressLoaded());
        EXPECT_EQ(G().ProgramStatus, peReady);
    }

    // Cancelled after the first movie went out: that one stays marked, the rest pending.
    server.reset();
    startServer();
    answers->clear();
    ProgressWatch watch;
    // Here the click comes between two exchanges rather than during a wait, so the run has to
    // notice it before it sends the next movie.
    watch.onStep = [](const QString &) {
        if (auto *w = qobject_cast<frmUploadProgress *>(LoadedForm(QStringLiteral("frmUploadProgress"))))
            w->cmdCancel->click();
    };
    win->UploadMovies();
    // The silent server was sent Alpha twice, but those unanswered requests do not appear in the
    // record file. The single body is the one sent to the new server.
    EXPECT_EQ(received().size(), 1);
    EXPECT_EQ(pending(), QStringList({QStringLiteral("Bravo"), QStringLiteral("Charlie")}));
    ASSERT_EQ(answers->asked().size(), 1u);
    EXPECT_TRUE(answers->asked()[0].text.startsWith(QStringLiteral("The upload was cancelled: 2 of 3 movies")));
}

// --- the record editor's Search Online: the upload first, then the lookup -----------------

namespace {

// The record editor as the user has it, the title typed.
std::unique_ptr<frmAddMovie> editorWithTitle(const QString &title)
{
    auto ed = std::make_unique<frmAddMovie>();
    // The load step is called by hand, as the editor is not opened through the main window here.
    // The title is set after it, so that loading cannot replace the typed text.
    ed->Form_Load();
    ed->findChild<QLineEdit *>(QStringLiteral("txtTitle"))->setText(title);
    return ed;
}

// Presses Cancel of whichever wait is under way: the upload's or the lookup's.
QString cancelTheWait()
{
    // The returned word tells which wait was met. Collected in a list, the words show the order of
    // the waits and whether a lookup followed the upload at all.
    if (auto *up = qobject_cast<frmUploadProgress *>(LoadedForm(QStringLiteral("frmUploadProgress")))) {
        up->cmdCancel->click();
        return QStringLiteral("upload");
    }
    // The lookup's window is searched among the top-level widgets, and a hidden one is passed over
    // because no wait is shown in it.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *lookup = qobject_cast<frmLookupProgress *>(w); lookup && lookup->isVisible()) {
            lookup->cmdCancel->click();
            return QStringLiteral("lookup");
        }
    return QStringLiteral("none");
}

} // namespace

TEST_F(UploadMoviesTest, SearchOnlineEndsWhenItsUploadIsCancelledOrFindsNoService)
{
    store(QStringLiteral("Alpha"));
    store(QStringLiteral("Bravo"));
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const QString refused = QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort());
    probe.close();

    // Cancel during the upload: no lookup wait follows, one message says both.
    startServer({QStringLiteral("--silent")});
    LookupHttp::setTimeouts(60000, 600000);
    QStringList waits;
    // Would also cancel a lookup wait. If the editor went on after the cancelled upload, the list
    // would hold "lookup" as a second entry instead of the test hanging until the long timeout.
    LookupHttp::setWaitObserver([&waits] { waits << cancelTheWait(); });
    auto ed = editorWithTitle(QStringLiteral("Wanted"));
    ed->cmdSearchOnline_Press();
    LookupHttp::setWaitObserver({});
    EXPECT_EQ(waits, QStringList{QStringLiteral("upload")});
    ASSERT_EQ(answers->asked().size(), 1u);
    EXPECT_EQ(answers->asked()[0].text, QStringLiteral("The upload was cancelled: 2 of 2 movies were not sent. They will "
                                                       "be sent with the next upload.\r\nThe online lookup was not run."));
    EXPECT_EQ(pending().size(), 2);

    // The service down: one click, one message.
    server.reset();
    answers->clear();
    LookupHttp::setTimeouts(5000, 10000);
    platform::SettingsStore::writeText(QString(), QStringLiteral("LookupServer"), refused);
    // The same editor is used again, so a cancelled upload must not leave its search blocked.
    ed->cmdSearchOnline_Press();
    ASSERT_EQ(answers->asked().size(), 1u);
    const QString said = answers->asked()[0].text;
    EXPECT_TRUE(said.startsWith(QStringLiteral("2 of 2 movies could not be sent: The movie data service at ") + refused))
        << said.toStdString();
    EXPECT_TRUE(said.endsWith(QStringLiteral("\r\nThe online lookup was not run."))) << said.toStdString();
    EXPECT_EQ(pending().size(), 2);

    // The upload menu item says nothing of a lookup.
    answers->clear();
    // The same failure as above, started from the main window: the sentence about the lookup
    // belongs to the editor's search and must not appear.
    win->UploadMovies();
    ASSERT_EQ(answers->asked().size(), 1u);
    EXPECT_FALSE(answers->asked()[0].text.contains(QStringLiteral("lookup")));
}

TEST_F(UploadMoviesTest, SearchOnlineRefusesListValuesLongerThanTheirListAndCutsNone)
{
    QDir().mkpath(path(QStringLiteral("answers")));
    // The file has the same name as the title typed below. The values for the eight lists are
    // meant to be refused; year and sides are ordinary ones and show that the rest of the record
    // is still imported.
    writeFile(QStringLiteral("answers/Long-Values"), R"(<movies><movie>
  <title>Long Values</title>
  <yearreleased>2001</yearreleased>
  <studio>Twentieth Century Fox Film Corporation</studio>
  <format>Blu-ray Disc</format>
  <rating>PG-13 (Unrated)</rating>
  <genre>Science Fiction and Fantasy</genre>
  <layers>Single layer</layers>
  <sounds>Dolby Digital 5.1 Surround EX</sounds>
  <presentation>Anamorphic Widescreen (2.40:1) enhanced</presentation>
  <language>English, French and Spanish subtitles</language>
  <sides>Double</sides>
</movie></movies>)");
    startServer({QStringLiteral("--answers"), path(QStringLiteral("answers"))});
    // Pairs a catalogue table with the editor's combo box that shows it. The loop at the end runs
    // to a fixed 8, so it must be changed together with this table.
    const char *const lists[][2] = {{"StudioList", "cboStudio"},          {"FormatList", "cboFormat"},
                                    {"RatingList", "cboRating"},          {"GenreList", "cboGenre"},
                                    {"LayerList", "cboLayers"},           {"SoundList", "cboSounds"},
                                    {"PresentationList", "cboPresentation"}, {"LanguageList", "cboLanguage"}};
    auto ed = editorWithTitle(QStringLiteral("Long-Values"));
    QStringList before, shownBefore;
    for (const auto &l : lists) {
        // Taken before the import, so that the loop at the end can tell whether a row was added,
        // whatever the lists contain to begin with.
        before << QString::number(column(QStringLiteral("SELECT count(*) FROM ") + QLatin1String(l[0])).value(0).toInt());
        shownBefore << ed->findChild<QComboBox *>(QLatin1String(l[1]))->currentText();
    }
    // Stands in for the modal wait of the selection window and presses Import at once; otherwise
    // the test would block there. It is static state too and is cleared after the press.
    frmSelectMovie::setModalRunner([](frmSelectMovie &w) { w.cmdImport->click(); });
    ed->cmdSearchOnline_Press();
    frmSelectMovie::setModalRunner({});

    // The import names once what it did not take.
    ASSERT_EQ(answers->texts().size(), 2) << answers->texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(answers->texts()[0], QStringLiteral("Done With the upload!"));
    EXPECT_TRUE(answers->texts()[1].startsWith(QStringLiteral("The movie was taken without these looked-up values:")));
    EXPECT_TRUE(answers->texts()[1].contains(QStringLiteral("Twentieth Century Fox Film Corporation")));
    EXPECT_EQ(ed->findChild<QLineEdit *>(QStringLiteral("txtYearReleased"))->text(), QStringLiteral("2001"));
    EXPECT_EQ(ed->findChild<QComboBox *>(QStringLiteral("cboSides"))->currentText(), QStringLiteral("Double"));
    const QStringList log = logLines();
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(lists[i][0]);
        const QString count =
            QString::number(column(QStringLiteral("SELECT count(*) FROM ") + QLatin1String(lists[i][0])).value(0).toInt());
        EXPECT_EQ(count, before[i]);  // nothing cut was added
        EXPECT_EQ(ed->findChild<QComboBox *>(QLatin1String(lists[i][1]))->currentText(), shownBefore[i]);
        // Refused once, as a value of the reference database is, and named whole.
        EXPECT_EQ(log.filter(QStringLiteral("frmAddMovie::AddIfNotExist:adding to ") + QLatin1String(lists[i][0])).size(), 1)
            << log.join(QLatin1Char('\n')).toStdString();
    }
    // The whole name may stand in the log once. A second entry would mean that the value was tried
    // or reported twice.
    EXPECT_EQ(log.filter(QStringLiteral("Twentieth Century Fox Film Corporation")).size(), 1);
    EXPECT_TRUE(log.filter(QStringLiteral("cut to its length")).isEmpty());
}

// --- quitting while an exchange waits on the service -----------------------------------

namespace {

// A service that takes the first `answered` requests and never answers the later ones.
class StallingService : public QObject {
public:
    // Listens on a free loopback port from construction, so address() can be used right away.
    // Requests are served by the event loop of the creating thread; as long as that thread blocks,
    // no request is answered.
    explicit StallingService(int answered) : m_answered(answered)
    {
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One signal can stand for several connections, so the queue is emptied until it
            // returns null.
            while (QTcpSocket *s = m_server.nextPendingConnection())
                connect(s, &QTcpSocket::readyRead, this, [this, s] { read(s); });
        });
    }
    QString address() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
    QStringList paths;                 // of every whole request, in order
    std::function<void()> onStalled;   // once a request is left unanswered

private:
    void read(QTcpSocket *s)
    {
        // Kept per socket, because a request can arrive in several pieces and each piece triggers
        // its own call.
        QByteArray &buf = m_buffers[s];
        buf += s->readAll();
        // Goes round again after a whole request, as one read may bring more than one. It leaves
        // at the first incomplete one and keeps the bytes for the next call.
        for (;;) {
            const qsizetype end = buf.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QByteArray head = buf.left(end);
            // Matches the header in any case and at the start of any line. Without such a header
            // the captured text is empty and the length becomes 0, which means a request without a
            // body.
            static const QRegularExpression lengthLine(QStringLiteral("(?im)^content-length:\\s*(\\d+)"));
            const qsizetype length = lengthLine.match(QString::fromLatin1(head)).captured(1).toLongLong();
            // The 4 stands for the blank line's \r\n\r\n. With a head of 60 bytes and a body of
            // 10, the request is whole at 60 + 4 + 10 = 74 bytes.
            if (buf.size() < end + 4 + length)
                return;
            buf.remove(0, end + 4 + length);
            // The second word of the request line: "POST /prog/add.phtml HTTP/1.1" gives
            // "/prog/add.phtml".
            paths << QString::fromLatin1(head.left(head.indexOf('\r')).split(' ').value(1));
            // The path is already added, so the size is the number of this request. With one
            // answered request, number 1 gets its OK, number 2 is left waiting and calls
            // onStalled, and later ones are left without a call.
            if (paths.size() <= m_answered) {
                s->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 2\r\n\r\nOK");
            } else if (paths.size() == m_answered + 1 && onStalled) {
                onStalled();
            }
        }
    }

    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    int m_answered;
};

} // namespace

// The program itself (a child process with a scripted user) uploads or looks up while the
// service stops answering; SIGTERM, or File > Exit, then ends it: the exchange is cancelled,
// what was sent stays marked, and the process ends without waiting for the service.
TEST_F(UploadMoviesTest, QuittingWhileAnExchangeWaitsEndsTheProgramAndKeepsWhatWasSent)
{
    struct Case {
        const char *run;      // what the user started
        bool sigterm;         // else File > Exit
        bool away;            // the program is not the active one when the lookup starts
        QStringList stored;   // pending before the run
        QStringList paths;    // the requests the service saw
        QStringList pendingAfter;
    };
    const QString add = QStringLiteral("/prog/add.phtml"), retrieve = QStringLiteral("/prog/retrieve.phtml");
    // The service answers one request. An upload of three therefore gets Alpha through and stalls
    // on Bravo, which leaves Bravo and Charlie pending. A lookup uploads Alpha first, gets the
    // answer and stalls on its own request, so nothing is left pending.
    const Case cases[] = {
        {"upload", true, false, {"Alpha", "Bravo", "Charlie"}, {add, add}, {"Bravo", "Charlie"}},
        {"upload", false, false, {"Alpha", "Bravo", "Charlie"}, {add, add}, {"Bravo", "Charlie"}},
        {"lookup", true, false, {"Alpha"}, {add, retrieve}, {}},
        {"lookup", true, true, {"Alpha"}, {add, retrieve}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.run) + (c.sigterm ? " SIGTERM" : " File > Exit") + (c.away ? " away" : ""));
        // Gives each case a fresh catalogue and log, or movies and shutdown entries of the case
        // before would be counted again. The pairs stay balanced: the framework's SetUp is matched
        // by the first TearDown here, and the last SetUp by the framework's TearDown.
        TearDown();
        SetUp();
        for (const QString &title : c.stored)
            store(title);
        StallingService service(1);
        writeFile(QStringLiteral("config/Tarnhollow Software/Vondrel.ini"),
                  "[General]\nLogin=0\nShowTips=0\nVerifyOnStartup=0\nLookupServer=" + service.address().toUtf8() + "\n");

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The child works in the fixture's home, so pending() and logLines() read afterwards what
        // the child has left there.
        env.insert(QStringLiteral("VONDREL_HOME"), home());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("config")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("VN_QUIT_RUN"), QString::fromLatin1(c.run));
        if (c.away)
            env.insert(QStringLiteral("VN_QUIT_AWAY"), QStringLiteral("1"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        // Fires when the second request has arrived in full, so the quit surely meets an exchange
        // that is waiting.
        service.onStalled = [&child, &c] {
            if (c.sigterm)
                child.terminate();
            else
                child.write("exit\n");
        };
        // The service runs in this thread, so the test waits in an event loop. A blocking wait for
        // the child would keep the service from answering even the first request.
        QEventLoop loop;
        QObject::connect(&child, &QProcess::finished, &loop, &QEventLoop::quit);
        // Far shorter than the exchange's own limit of a minute: only the quit can end it.
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        child.start(QCoreApplication::applicationDirPath() + QStringLiteral("/quit_child"), {});
        ASSERT_TRUE(child.waitForStarted(10000));
        loop.exec();
        // The loop ends by the child's finish or by the timer; the state tells which. A child
        // still running is killed so that it does not outlive the test, and its output is shown
        // with the failure.
        const bool ended = child.state() == QProcess::NotRunning;
        if (!ended) {
            child.kill();
            child.waitForFinished(5000);
        }
        const QString output = QString::fromUtf8(child.readAll());
        EXPECT_TRUE(ended) << output.toStdString();
        // A process that simply died from SIGTERM would count as crashed. A normal exit with code
        // 0 shows that the child handled the signal and shut down by itself.
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
        EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
        EXPECT_EQ(service.paths.join(QLatin1Char(' ')).toStdString(), c.paths.join(QLatin1Char(' ')).toStdString());
        EXPECT_EQ(pending().join(QLatin1Char(' ')).toStdString(), c.pendingAfter.join(QLatin1Char(' ')).toStdString());
        EXPECT_EQ(logLines().filter(QStringLiteral("Program Shutdown...")).size(), 1) << output.toStdString();
    }
}

// Over a maximised window the progress window keeps its own size, and that window stays
// maximised.
TEST_F(UploadMoviesTest, TheProgressWindowKeepsItsSizeOverAMaximisedWindow)
{
    startServer({QStringLiteral("--silent")});
    LookupHttp::setTimeouts(60000, 600000);
    store(QStringLiteral("Alpha"));
    win->show();
    win->resize(1000, 700);
    QApplication::processEvents();
    win->runCommand(MDIMain::Command::Search, QStringLiteral("menu"));
    QMdiSubWindow *desk = ChildWindowOf(LoadedForm(QStringLiteral("frmSearch")));
    ASSERT_NE(desk, nullptr);
    // In an MDI area a window opened over a maximised one tends to be maximised with it, which is
    // the condition this test needs.
    desk->showMaximized();
    bool seen = false;
    LookupHttp::setWaitObserver([&] {
        auto *w = qobject_cast<frmUploadProgress *>(LoadedForm(QStringLiteral("frmUploadProgress")));
        ASSERT_NE(w, nullptr);
        QMdiSubWindow *sub = ChildWindowOf(w);
        ASSERT_NE(sub, nullptr);
        // The checks stand inside the observer. Without this flag the test would pass if no wait
        // took place and none of them ran.
        seen = true;
        EXPECT_FALSE(sub->isMaximized());
        // The bounds follow the area: at 1000 by 600 the window must be narrower than 900 and
        // lower than 300, which a maximised window could not be.
        EXPECT_LT(sub->width(), sub->mdiArea()->width() / 2 + 400);
        EXPECT_LT(sub->height(), sub->mdiArea()->height() / 2);
        EXPECT_TRUE(desk->isMaximized());
        // Ends the exchange; with the long timeouts and a silent server nothing else here would.
        w->cmdCancel->click();
    });
    win->UploadMovies();
    LookupHttp::setWaitObserver({});
    EXPECT_TRUE(seen);
    // Checked again after the progress window is gone, as closing it activates the other window
    // anew.
    EXPECT_TRUE(desk->isMaximized());
    CloseChildForm(LoadedForm(QStringLiteral("frmSearch")));
}

// A close of the program during an upload cancels it and asks one question, which says what
// was not sent and why; answered No, the program goes on.
TEST_F(UploadMoviesTest, ClosingDuringAnUploadAsksOnceAndSaysTheCancelledUpload)
{
    startServer({QStringLiteral("--silent")});
    LookupHttp::setTimeouts(60000, 600000);
    store(QStringLiteral("Alpha"));
    store(QStringLiteral("Bravo"));
    // The close arrives while UploadMovies is still on the stack. It cancels the exchange and is
    // put off instead of being carried out there.
    LookupHttp::setWaitObserver([this] { win->close(); });
    win->UploadMovies();
    LookupHttp::setWaitObserver({});
    // The upload keeps its closing text to itself here, as it is to be part of the question that
    // follows.
    EXPECT_TRUE(answers->asked().empty()) << answers->texts().join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(win->closePending());
    // The answer must be queued before the question is asked, because the call below shows it and
    // returns with the result.
    answers->push(platform::MsgAnswer::No);
    win->retryPendingClose();
    EXPECT_EQ(answers->texts(),
              QStringList{QStringLiteral("The upload was cancelled: 2 of 2 movies were not sent. They will be sent with the "
                                         "next upload.\r\n\r\nAre you sure you want to quit?")});
    EXPECT_FALSE(win->shutDownDone());
    EXPECT_EQ(pending().size(), 2);
    // Said once: the next close asks the plain question.
    answers->clear();
    // The second question no longer carries the upload's text, so that text is used up by the
    // first one, even though the answer was No.
    answers->push(platform::MsgAnswer::No);
    win->close();
    EXPECT_EQ(answers->texts(), QStringList{QStringLiteral("Are you sure you want to quit?")});
}
