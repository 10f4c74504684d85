#include "core/Registry.h"
#include "main_window/MainWindowAccess.h"
#include "main_window/ShutDown.h"
#include "platform/Settings.h"
#include "platform/Twips.h"
#include "tests/main_window/MainWindowFixture.h"

#include <QCloseEvent>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QMessageBox>
#include <QGuiApplication>
#include <QScreen>
#include <csignal>

using platform::MsgAnswer;
using platform::MsgButtons;
using platform::MsgIcon;
using vntest::MainWindowTest;

namespace {

// A working window that notes, when it is closed, where the shut-down stands.
class Probe : public QWidget {
public:
    explicit Probe(std::function<void()> onClose = {})
        : m_onClose(std::move(onClose))
    {
        setObjectName(QStringLiteral("frmProbe"));
    }
    Program_Status statusAtClose = peLoggingIn;
    bool shutdownLoggedAtClose = false;
    int closes = 0;
    QString logFile;

protected:
    void closeEvent(QCloseEvent *e) override
    {
        ++closes;
        statusAtClose = G().ProgramStatus;
        QStringList lines;
        platform::readLines(logFile, lines);
        shutdownLoggedAtClose = !lines.filter(QStringLiteral("Program Shutdown...")).isEmpty();
        if (m_onClose)
            m_onClose();
        e->accept();
    }

private:
    std::function<void()> m_onClose;
};

class ShutdownTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        G().StartTime = QDateTime::fromString(QStringLiteral("2024-03-10 12:00:00"), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        // Before the run, at its start, during it, and a row never stamped.
        exec(QStringLiteral("INSERT INTO Vondrel (Title, Modified) VALUES ('Before', '2024-03-10 11:59:59')"));
        exec(QStringLiteral("INSERT INTO Vondrel (Title, Modified) VALUES ('At start', '2024-03-10 12:00:00')"));
        exec(QStringLiteral("INSERT INTO Vondrel (Title, Modified) VALUES ('O''Brien & Co', '2024-03-10 15:30:00')"));
        exec(QStringLiteral("INSERT INTO Vondrel (Title, Modified) VALUES ('Never', NULL)"));
        loadEnglishCaptions();
    }
    Probe *addProbe(std::function<void()> onClose = {})
    {
        auto *p = new Probe(std::move(onClose));
        p->logFile = path(QStringLiteral("Log.dat"));
        win->mdiArea()->addSubWindow(p)->show();
        return p;
    }
    QStringList copied() { return column(QStringLiteral("SELECT Title FROM VondrelCopy ORDER BY ID")); }
};

} // namespace

TEST_F(ShutdownTest, NoKeepsEverythingOpen)
{
    openMain();
    logIn(kLevelAdmin);
    Probe *probe = addProbe();
    answers->push(MsgAnswer::No);
    act("menuFileExit")->trigger();

    ASSERT_EQ(answers->asked().size(), 1u);
    const platform::MsgRequest &q = answers->asked().front();
    EXPECT_EQ(q.text, QStringLiteral("Are you sure you want to quit?"));
    EXPECT_EQ(q.title, QStringLiteral("Vondrel - Quit"));
    EXPECT_EQ(q.icon, MsgIcon::Information);
    EXPECT_EQ(q.buttons, MsgButtons::YesNo);
    EXPECT_EQ(G().ProgramStatus, peReady);
    EXPECT_TRUE(win->isVisible());
    EXPECT_TRUE(probe->isVisible());
    EXPECT_EQ(probe->closes, 0);
    EXPECT_TRUE(copied().isEmpty());
    EXPECT_TRUE(logLines().filter(QStringLiteral("Program Shutdown...")).isEmpty());
    EXPECT_FALSE(win->shutDownDone());
}

TEST_F(ShutdownTest, YesRunsEveryStepInOrder)
{
    G().RmbrWndPos = true;
    G().CompactRepairStartup = true;
    openMain();
    logIn(kLevelAdmin);
    ShowViewListing();
    // A window that asks its own question while it closes, as the list editor does.
    Probe *probe = addProbe([] {
        platform::MessageBox::show(QStringLiteral("Save Changes?"), QStringLiteral("Vondrel - Save Changes"),
                                   MsgIcon::Question, MsgButtons::YesNo);
    });
    QStringList copiedAtCompaction;
    win->compactRepair = [&] {
        copiedAtCompaction = copied();
        return true;
    };
    answers->setDefault(MsgAnswer::Yes);

    EXPECT_TRUE(win->close());

    EXPECT_EQ(answers->texts(), QStringList({"Are you sure you want to quit?", "Save Changes?"}));
    EXPECT_EQ(probe->closes, 1);
    EXPECT_EQ(probe->statusAtClose, peClosing);
    EXPECT_FALSE(probe->shutdownLoggedAtClose);
    EXPECT_FALSE(formOpen(QStringLiteral("frmViewListing")));
    const QStringList log = logLines();
    ASSERT_FALSE(log.isEmpty());
    EXPECT_TRUE(log.last().endsWith(QStringLiteral("  INFO: Program Shutdown..."))) << log.last().toStdString();
    // Rows stamped at or after the start of the run, once each; the copy came before compaction.
    EXPECT_EQ(copied(), QStringList({"At start", "O'Brien & Co"}));
    EXPECT_EQ(copiedAtCompaction, copied());
    EXPECT_TRUE(platform::SettingsStore::readNumber(QStringLiteral("Main"), QStringLiteral("State")).has_value());
    EXPECT_EQ(G().ProgramStatus, peClosingForceTerminate);
    EXPECT_TRUE(G().MenuCaptions[0].isEmpty());
    EXPECT_TRUE(G().InstalledLanguages.isEmpty());
    EXPECT_FALSE(win->isVisible());
    EXPECT_FALSE(IsFormLoaded(QStringLiteral("MDIMain")));

    // A later close request (the session ending, say) copies nothing again.
    answers->clear();
    win->requestClose(MDIMain::CloseMode::System);
    EXPECT_EQ(copied().size(), 2);
    EXPECT_TRUE(answers->asked().empty());
}

TEST_F(ShutdownTest, ChangedInTwoRunsIsCopiedOncePerRun)
{
    openMain();
    answers->setDefault(MsgAnswer::Yes);
    ASSERT_TRUE(win->close());
    EXPECT_EQ(copied(), QStringList({"At start", "O'Brien & Co"}));

    // The next run starts later; only what it changed is copied.
    TearDown();
    MainWindowTest::SetUp();
    G().StartTime = QDateTime::fromString(QStringLiteral("2024-03-11 09:00:00"), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    exec(QStringLiteral("INSERT INTO Vondrel (Title, Modified) VALUES ('Old', '2024-03-10 15:30:00')"));
    exec(QStringLiteral("INSERT INTO Vondrel (Title, Modified) VALUES ('Edited', '2024-03-11 09:00:01')"));
    exec(QStringLiteral("INSERT INTO VondrelCopy (ID, Title) VALUES (99, 'Earlier run')"));
    openMain();
    answers->setDefault(MsgAnswer::Yes);
    ASSERT_TRUE(win->close());
    EXPECT_EQ(copied(), QStringList({"Edited", "Earlier run"}));
}

TEST_F(ShutdownTest, SystemCloseAsksNothingAndRunsEveryStep)
{
    G().RmbrWndPos = true;
    openMain();
    logIn(kLevelAdmin);
    Probe *probe = addProbe();
    win->requestClose(MDIMain::CloseMode::System);
    EXPECT_TRUE(answers->asked().empty());
    EXPECT_EQ(probe->closes, 1);
    EXPECT_EQ(copied().size(), 2);
    EXPECT_TRUE(platform::SettingsStore::readNumber(QStringLiteral("Main"), QStringLiteral("Top")).has_value());
    EXPECT_TRUE(win->shutDownDone());
}

// The shut-down needs no main window: it closes the window it is given and runs the steps
// it is given, in order, around the copy of the changed movies.
TEST_F(ShutdownTest, RunsOnAnyWindowWithTheStepsItIsGiven)
{
    class Window : public QWidget {
    public:
        ShutDown *shutDown = nullptr;

    protected:
        void closeEvent(QCloseEvent *e) override { shutDown->closeEvent(e); }
    };
    G().RmbrWndPos = true;
    G().CompactRepairStartup = true;
    QStringList ran;
    Window window;
    ShutDown shutDown(window, ShutDown::Steps{[&] {
                                                  ran << QStringLiteral("others");
                                                  return true;
                                              },
                                              [&] { ran << QStringLiteral("placement"); },
                                              [&] {
                                                  ran << QStringLiteral("compaction, %1 copied").arg(copied().size());
                                              }});
    window.shutDown = &shutDown;
    window.show();

    shutDown.requestClose(ShutDown::CloseMode::System);

    EXPECT_TRUE(answers->asked().empty());
    EXPECT_EQ(ran, QStringList({"others", "placement", "compaction, 2 copied"}));
    EXPECT_TRUE(shutDown.done());
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(G().ProgramStatus, peClosingForceTerminate);
}

TEST_F(ShutdownTest, SigtermShutsDownWithoutTheQuestion)
{
    openMain();
    InstallShutdownSignals();
    std::raise(SIGTERM);
    for (int i = 0; i < 100 && !win->shutDownDone(); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    EXPECT_TRUE(win->shutDownDone());
    EXPECT_TRUE(answers->asked().empty());
    EXPECT_EQ(copied().size(), 2);
}

// SIGTERM or the end of the session while the quit question is open: the question goes
// away and the shut-down runs, whatever the question would have answered.
TEST_F(ShutdownTest, SystemCloseWhileTheQuitQuestionIsOpenShutsDown)
{
    enum class Source { Sigterm, SessionEnd };
    for (Source source : {Source::Sigterm, Source::SessionEnd}) {
        SCOPED_TRACE(source == Source::Sigterm ? "SIGTERM" : "session end");
        TearDown();
        SetUp();
        openMain();
        logIn(kLevelAdmin);
        InstallShutdownSignals();
        Probe *probe = addProbe();
        bool questionDismissed = false;
        platform::MessageBox::setAnswerer([&](const platform::MsgRequest &r) {
            // The real question: a modal box the event loop runs while it is open.
            QMessageBox box(QMessageBox::Information, r.title, r.text, QMessageBox::Yes | QMessageBox::No, win.get());
            box.open();
            if (source == Source::Sigterm)
                std::raise(SIGTERM);
            else
                win->requestClose(MDIMain::CloseMode::System);  // what the session manager's request does
            for (int i = 0; i < 100 && box.isVisible(); ++i)
                QCoreApplication::processEvents(QEventLoop::AllEvents);
            questionDismissed = !box.isVisible();
            return MsgAnswer::No;  // as a dismissed box answers
        });
        EXPECT_TRUE(win->close());
        EXPECT_TRUE(questionDismissed);
        EXPECT_TRUE(win->shutDownDone());
        EXPECT_EQ(G().ProgramStatus, peClosingForceTerminate);
        EXPECT_EQ(probe->closes, 1);
        EXPECT_EQ(copied().size(), 2);
        platform::MessageBox::setAnswerer({});
    }
}

TEST_F(ShutdownTest, QuitQuestionAnsweredNoAfterAnEarlierSystemCloseStillCancels)
{
    // A system request that came before the question does not carry over to it.
    openMain();
    answers->push(MsgAnswer::No);
    EXPECT_FALSE(win->close());
    answers->push(MsgAnswer::No);
    EXPECT_FALSE(win->close());
    EXPECT_FALSE(win->shutDownDone());
    EXPECT_EQ(G().ProgramStatus, peReady);
}

TEST_F(ShutdownTest, AFailingStepDoesNotStopTheRest)
{
    G().RmbrWndPos = true;
    G().CompactRepairStartup = true;
    exec(QStringLiteral("DROP TABLE VondrelCopy"));
    openMain();
    answers->setDefault(MsgAnswer::Yes);
    EXPECT_TRUE(win->close());
    // The copy failed and was logged; placement, compaction and the release still ran.
    const QStringList log = logLines();
    EXPECT_EQ(log.filter(QStringLiteral("ERROR: MDIMain::MDIForm_QueryUnload:")).size(), 1) << log.join('\n').toStdString();
    EXPECT_TRUE(platform::SettingsStore::readNumber(QStringLiteral("Main"), QStringLiteral("State")).has_value());
    EXPECT_EQ(compactCalls, 1);
    EXPECT_EQ(G().ProgramStatus, peClosingForceTerminate);
    EXPECT_TRUE(G().MenuCaptions[0].isEmpty());
    // Nothing is shown after the quit question.
    EXPECT_EQ(answers->asked().size(), 1u);
}

TEST_F(ShutdownTest, ClosesWindowsThatAClosingWindowReopens)
{
    openMain();
    logIn(kLevelAdmin);
    // Closing this window hands a movie back to the browser, which opens it again.
    Probe *probe = addProbe([] { ShowViewListing(); });
    answers->setDefault(MsgAnswer::Yes);
    EXPECT_TRUE(win->close());
    EXPECT_EQ(probe->closes, 1);
    EXPECT_FALSE(formOpen(QStringLiteral("frmViewListing")));
}

TEST_F(ShutdownTest, ACloseDuringALongOperationWaitsForIt)
{
    openMain();
    answers->setDefault(MsgAnswer::Yes);
    Working(true);  // a loop that lets events through is running
    EXPECT_FALSE(win->close());
    EXPECT_TRUE(win->closePending());
    EXPECT_TRUE(answers->asked().empty());
    win->retryPendingClose();  // still busy: nothing yet
    EXPECT_TRUE(answers->asked().empty());
    EXPECT_TRUE(copied().isEmpty());

    Working(false);
    win->retryPendingClose();
    EXPECT_FALSE(win->closePending());
    EXPECT_EQ(answers->texts(), QStringList{QStringLiteral("Are you sure you want to quit?")});
    EXPECT_TRUE(win->shutDownDone());
    EXPECT_EQ(copied().size(), 2);
}

TEST_F(ShutdownTest, SystemCloseDuringABusyQuestionClosesTheQuestionAndWaits)
{
    openMain();
    // The start-up is busy and shows a modal question (shown, not run, so nothing blocks).
    Working(true);
    QDialog question;
    question.setModal(true);
    question.show();
    ASSERT_EQ(QApplication::activeModalWidget(), &question);

    win->requestClose(MDIMain::CloseMode::System);
    EXPECT_FALSE(question.isVisible());
    EXPECT_EQ(question.result(), QDialog::Rejected);
    EXPECT_TRUE(win->closePending());
    EXPECT_FALSE(win->shutDownDone());

    // The operation ends; the next tick shuts down without asking.
    Working(false);
    win->retryPendingClose();
    EXPECT_TRUE(win->shutDownDone());
    EXPECT_TRUE(answers->asked().empty());
}

TEST_F(ShutdownTest, PlacementRoundTrips)
{
    struct Case {
        qint32 state;
        bool maximised;
        qint32 savedState;
    };
    // A stored "minimised" opens normal; "maximised" opens maximised whatever else is stored.
    for (const Case &c : {Case{0, false, 0}, Case{1, false, 0}, Case{2, true, 2}}) {
        SCOPED_TRACE(c.state);
        TearDown();
        SetUp();
        G().RmbrWndPos = true;
        SaveRegSetting(QStringLiteral("State"), QStringLiteral("Main"), c.state, QString(), SettingKind::Number);
        SaveRegSetting(QStringLiteral("Top"), QStringLiteral("Main"), 1500, QString(), SettingKind::Number);
        SaveRegSetting(QStringLiteral("Left"), QStringLiteral("Main"), 1200, QString(), SettingKind::Number);
        SaveRegSetting(QStringLiteral("Width"), QStringLiteral("Main"), 12300, QString(), SettingKind::Number);
        SaveRegSetting(QStringLiteral("Height"), QStringLiteral("Main"), 9300, QString(), SettingKind::Number);
        openMain();
        EXPECT_EQ(win->isMaximized(), c.maximised);
        EXPECT_FALSE(win->isMinimized());
        if (!c.maximised) {
            EXPECT_EQ(win->pos(), QPoint(platform::twipsToPixels(1200, win.get()), platform::twipsToPixels(1500, win.get())));
            EXPECT_EQ(win->size(), QSize(platform::twipsToPixels(12300, win.get()), platform::twipsToPixels(9300, win.get())));
        }
        answers->setDefault(MsgAnswer::Yes);
        ASSERT_TRUE(win->close());
        EXPECT_EQ(GetRegNumber(QStringLiteral("State"), QStringLiteral("Main"), -1), c.savedState);
        if (!c.maximised) {
            const auto twips = [this](int v) { return qRound(platform::pixelsToTwips(platform::twipsToPixels(v, win.get()), win.get())); };
            EXPECT_EQ(GetRegNumber(QStringLiteral("Top"), QStringLiteral("Main"), -1), twips(1500));
            EXPECT_EQ(GetRegNumber(QStringLiteral("Left"), QStringLiteral("Main"), -1), twips(1200));
            EXPECT_EQ(GetRegNumber(QStringLiteral("Width"), QStringLiteral("Main"), -1), twips(12300));
            EXPECT_EQ(GetRegNumber(QStringLiteral("Height"), QStringLiteral("Main"), -1), twips(9300));
        }
    }
}

TEST(FirstStart, MainWindowTakesMostOfTheAvailableArea)
{
    const QSize minimum(790, 600);
    const struct {
        QRect available;
        QRect expected;
    } cases[] = {
        // A small and a large screen: nine tenths, centred in the area (a panel on the left
        // or on top moves the area).
        {QRect(0, 0, 1280, 720), QRect(64, 36, 1152, 648)},
        {QRect(0, 0, 1600, 1000), QRect(80, 50, 1440, 900)},
        {QRect(48, 30, 1600, 970), QRect(128, 78, 1440, 873)},
        // Never below the minimum while the screen has room; never larger than the screen.
        {QRect(0, 0, 800, 600), QRect(5, 0, 790, 600)},
        {QRect(0, 0, 640, 480), QRect(0, 0, 640, 480)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.available.width());
        EXPECT_EQ(FirstStartGeometry(c.available, minimum), c.expected);
    }
}

TEST_F(ShutdownTest, PlacementEdgeCases)
{
    // Without the option nothing is read or written: the window takes the screen, and
    // restored it keeps most of the screen, never the small designed size.
    SaveRegSetting(QStringLiteral("State"), QStringLiteral("Main"), 0, QString(), SettingKind::Number);
    SaveRegSetting(QStringLiteral("Width"), QStringLiteral("Main"), 100, QString(), SettingKind::Number);
    openMain();
    EXPECT_TRUE(win->isMaximized());
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(win->normalGeometry(), FirstStartGeometry(available, win->minimumSize()));
    answers->setDefault(MsgAnswer::Yes);
    ASSERT_TRUE(win->close());
    EXPECT_FALSE(platform::SettingsStore::readNumber(QStringLiteral("Main"), QStringLiteral("Top")).has_value());

    // A place no screen shows, and a size below the minimum.
    TearDown();
    SetUp();
    G().RmbrWndPos = true;
    SaveRegSetting(QStringLiteral("State"), QStringLiteral("Main"), 0, QString(), SettingKind::Number);
    SaveRegSetting(QStringLiteral("Left"), QStringLiteral("Main"), 1500000, QString(), SettingKind::Number);
    SaveRegSetting(QStringLiteral("Top"), QStringLiteral("Main"), -900000, QString(), SettingKind::Number);
    SaveRegSetting(QStringLiteral("Width"), QStringLiteral("Main"), 100, QString(), SettingKind::Number);
    SaveRegSetting(QStringLiteral("Height"), QStringLiteral("Main"), 100, QString(), SettingKind::Number);
    openMain();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(screen.contains(win->pos())) << win->x() << "," << win->y();
    EXPECT_EQ(win->size(), win->minimumSize());
    EXPECT_EQ(win->minimumSize(), QSize(platform::twipsToPixels(11850, win.get()), platform::twipsToPixels(9000, win.get())));
}
