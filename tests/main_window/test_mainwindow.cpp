#include "widgets/AdvProgressBar.h"
#include "core/Registry.h"
#include "library_browser/BrowserAccess.h"
#include "library_browser/frmViewListing.h"
#include "main_window/SideBar.h"
#include "movie_lookup/CopyProgressWindow.h"
#include "movie_lookup/frmLookupProgress.h"
#include "platform/Application.h"
#include "platform/ModalDialog.h"
#include "platform/Settings.h"
#include "tests/main_window/MainWindowFixture.h"

#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QScopeGuard>
#include <QScreen>
#include <QSet>
#include <QTest>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <sys/stat.h>

using platform::MsgAnswer;
using platform::MsgButtons;
using platform::MsgIcon;
using vntest::MainWindowTest;

namespace {

enum class Users { None, Some, Error };

struct LoginCase {
    const char *name;
    std::optional<qint32> login;  // the stored "Login"; nullopt = missing
    Users users;
    // Expected:
    bool loginWindow;
    bool loggedIn;
    qint32 level;
    std::optional<qint32> loginAfter;
    const char *message;  // the one message box, or "" for none
    bool loginItemEnabled;
};

const char *const kIncident = "ERROR: ProcessLogin:The list of users could not be read";
const char *const kNoUsers =
    "Login required, but no users exist! Please add users. Required login has be removed.";

// The login window of the cases logs in at level 3.
const LoginCase kLoginCases[] = {
    {"missing/none", std::nullopt, Users::None, false, true, 65536, 0, "", false},
    {"missing/users", std::nullopt, Users::Some, true, true, 3, std::nullopt, "", true},
    {"missing/error", std::nullopt, Users::Error, false, false, 0, std::nullopt, kIncident, false},
    {"-666/none", -666, Users::None, false, true, 65536, 0, "", false},
    {"-666/users", -666, Users::Some, true, true, 3, -666, "", true},
    {"-666/error", -666, Users::Error, false, false, 0, -666, kIncident, false},
    {"0/none", 0, Users::None, false, true, 65536, 0, "", false},
    {"0/users", 0, Users::Some, false, true, 65536, 0, "", true},
    {"0/error", 0, Users::Error, false, true, 65536, 0, "", false},
    {"1/none", 1, Users::None, false, true, 65536, 0, kNoUsers, false},
    {"1/users", 1, Users::Some, true, true, 3, 1, "", true},
    {"1/error", 1, Users::Error, false, false, 0, 1, kIncident, false},
};

} // namespace

TEST_F(MainWindowTest, LoginDecisionTable)
{
    for (const LoginCase &c : kLoginCases) {
        SCOPED_TRACE(c.name);
        // A fresh start for every case.
        TearDown();
        SetUp();
        if (c.login)
            SaveRegSetting(QStringLiteral("Login"), QString(), *c.login, QString(), SettingKind::Number);
        if (c.users == Users::Some)
            addUser();
        if (c.users == Users::Error)
            exec(QStringLiteral("DROP TABLE Security"));
        openMain();

        ProcessLogin(true);

        EXPECT_EQ(loginCalls, c.loginWindow ? 1 : 0);
        EXPECT_EQ(G().LoggedIn, c.loggedIn);
        EXPECT_EQ(G().PermissionLevel, c.level);
        EXPECT_EQ(platform::SettingsStore::readNumber(QString(), QStringLiteral("Login")), c.loginAfter);
        const QStringList asked = answers->texts();
        if (QByteArray(c.message).isEmpty()) {
            EXPECT_TRUE(asked.isEmpty()) << asked.join('|').toStdString();
        } else {
            ASSERT_EQ(asked.size(), 1);
            EXPECT_TRUE(asked.first().startsWith(QString::fromLatin1(c.message))) << asked.first().toStdString();
        }
        if (c.users == Users::None && c.login == 1) {
            EXPECT_EQ(answers->asked().front().title, QStringLiteral("Vondrel - Required Login"));
            EXPECT_EQ(answers->asked().front().icon, MsgIcon::Information);
        }
        EXPECT_EQ(act("menuFileLoginLogout")->isEnabled(), c.loginItemEnabled);
        // A user table that cannot be read is an error in the log, never "no users".
        EXPECT_EQ(logLines().filter(QStringLiteral("ERROR: UsersExist:")).size(), c.users == Users::Error ? 1 : 0);
    }
}

TEST_F(MainWindowTest, CancelledLoginLeavesNobodyLoggedIn)
{
    addUser();
    SaveRegSetting(QStringLiteral("Login"), QString(), 1, QString(), SettingKind::Number);
    openMain();
    loginSucceeds = false;
    // A window that cancels but leaves stale rights behind must not let them through.
    SetLoginWindow([] {
        G().PermissionLevel = kLevelAdmin;
        return false;
    });
    ProcessLogin(true);
    EXPECT_FALSE(G().LoggedIn);
    EXPECT_EQ(G().PermissionLevel, 0);

    ProcessLogin(false);
    EXPECT_FALSE(G().LoggedIn);
}

TEST_F(MainWindowTest, VisibilityMatrixOverLevels)
{
    addUser();
    openMain();
    // Columns: logged out, then logged in at 0, 1, 2, 3, 4, 32768, 65536.
    // V shown and usable, d shown but disabled, - not shown.
    struct Row {
        const char *item;
        const char *expect;
    };
    const Row menus[] = {
        {"menuFile", "VVVVVVVV"},
        {"menuFileLoginLogout", "VVVVVVVV"},
        {"menuFileOpenOtherDBForViewing", "dVVVVVVV"},
        {"menuFileExit", "VVVVVVVV"},
        {"menuMovies", "--VVVVVV"},
        {"menuMoviesViewExisting", "--VVVVVV"},
        {"menuMoviesSearch", "--VVVVVV"},
        {"menuMoviesAddMovie", "---VVVVV"},
        {"menuMoviesBorrowed", "---VVVVV"},
        {"menuReports", "--VVVVVV"},
        {"menuReportsTitle", "--VVVVVV"},
        {"menuTools", "-----VVV"},
        {"menuToolsOptions", "-----VVV"},
        {"menuToolsDefaults", "-----VVV"},
        {"menuToolsCompactRepairDatabase", "-----VVV"},
        {"menuToolsSecuritySettings", "------VV"},
        {"menuToolsDirectSQL", "------VV"},
        {"menuOnline", "--VVVVVV"},
        {"menuOnlineUpload", "--VVVVVV"},
        {"menuLanguages", "VVVVVVVV"},
        {"menuWindow", "dVVVVVVV"},
        {"menuWindowCloseAll", "dVVVVVVV"},
        {"menuHelp", "VVVVVVVV"},
        {"menuHelpAboutVondrel", "VVVVVVVV"},
        {"menuHelpClearRunLog", "VVVVVVVV"},
        {"tbView", "--VVVVVV"},
        {"tbAddMovie", "---VVVVV"},
        {"tbBorrowed", "---VVVVV"},
        {"tbOptions", "-----VVV"},
        {"tbSecurity", "------VV"},
        {"tbExit", "VVVVVVVV"},
    };
    const Row side[] = {
        {"View", "--VVVVVV"},   {"Search", "--VVVVVV"},  {"AddMovie", "---VVVVV"},
        {"Borrowed", "---VVVVV"}, {"Options", "-----VVV"}, {"Security", "------VV"},
        {"Upload", "--VVVVVV"}, {"IMDb", "VVVVVVVV"},    {"Open", "-VVVVVVV"},
    };
    const qint32 levels[] = {0, 0, 1, 2, 3, 4, 32768, 65536};
    for (int col = 0; col < 8; ++col) {
        SCOPED_TRACE(col == 0 ? std::string("logged out") : "level " + std::to_string(levels[col]));
        G().LoggedIn = col > 0;
        G().PermissionLevel = levels[col];
        UsersExist();
        EnableMenus();
        ApplySecurity();
        for (const Row &r : menus) {
            QAction *a = act(r.item);
            const char want = r.expect[col];
            EXPECT_EQ(shown(a), want != '-') << r.item;
            if (want != '-') {
                EXPECT_EQ(usable(a), want == 'V') << r.item;
            }
        }
        const QStringList items = win->sideBar()->itemKeys();
        for (const Row &r : side)
            EXPECT_EQ(items.contains(QString::fromLatin1(r.item)), r.expect[col] == 'V') << r.item;
        // The four groups stay, also when empty.
        EXPECT_EQ(win->sideBar()->groupKeys(),
                  QStringList({"MyMovies", "DBFunc", "online", "OtherMovies"}));
        EXPECT_TRUE(win->toolBar()->isVisibleTo(win.get()));
    }
}

TEST_F(MainWindowTest, SideBarGroupsAndItemsInOrder)
{
    openMain();
    logIn(kLevelAdmin);
    SideBar *bar = win->sideBar();
    EXPECT_EQ(bar->groupCaption(QStringLiteral("MyMovies")), QStringLiteral("My Movies"));
    EXPECT_EQ(bar->groupCaption(QStringLiteral("DBFunc")), QStringLiteral("Settings"));
    EXPECT_EQ(bar->groupCaption(QStringLiteral("online")), QStringLiteral("Online"));
    EXPECT_EQ(bar->groupCaption(QStringLiteral("OtherMovies")), QStringLiteral("Other's Movies"));
    EXPECT_EQ(bar->itemKeys(QStringLiteral("MyMovies")), QStringList({"View", "Search", "AddMovie", "Borrowed"}));
    EXPECT_EQ(bar->itemKeys(QStringLiteral("DBFunc")), QStringList({"Options", "Security"}));
    EXPECT_EQ(bar->itemKeys(QStringLiteral("online")), QStringList({"Upload", "IMDb"}));
    EXPECT_EQ(bar->itemKeys(QStringLiteral("OtherMovies")), QStringList({"Open"}));
    EXPECT_EQ(bar->itemButton(QStringLiteral("AddMovie"))->text(), QStringLiteral("Add Movie"));
    // A redraw keeps the group the user opened.
    bar->setCurrentGroup(QStringLiteral("online"));
    emit bar->groupChosen(QStringLiteral("online"));
    win->DrawSideButtons();
    EXPECT_EQ(bar->currentGroup(), QStringLiteral("online"));
}

namespace {

enum class CaptionSet { English, Empty, AllEqual };

struct Opens {
    const char *how;   // m: menu item, t: tool button, s: side-bar item
    const char *item;
    const char *form;
};

const Opens kOpens[] = {
    {"m", "menuMoviesAddMovie", "frmAddMovie"},
    {"m", "menuMoviesViewExisting", "frmViewListing"},
    {"m", "menuMoviesSearch", "frmSearch"},
    {"m", "menuMoviesBorrowed", "frmBorrowed"},
    {"m", "menuReportsSettings", "frmReportSettings"},
    {"m", "menuReportsAllItems", "frmReportView"},
    {"m", "menuToolsSecuritySettings", "frmSecurity"},
    {"m", "menuToolsDefaults", "frmEditListings"},
    {"m", "menuToolsOptions", "frmOptions"},
    {"m", "menuHelpKnownIssues", "frmIssues"},
    {"m", "menuHelpDesiredChanges", "frmDesiredChanges"},
    {"m", "menuHelpViewRunLog", "frmViewRunLog"},
    {"m", "menuToolsDirectSQL", "frmDirectSQL"},
    {"m", "menuMovieEditEdit", "frmAddMovie"},
    {"m", "menuMovieEditBorrowed", "frmBorrowed"},
    {"m", "menuMovieEditReturned", "frmBorrowed"},
    {"t", "tbView", "frmViewListing"},
    {"t", "tbAddMovie", "frmAddMovie"},
    {"t", "tbBorrowed", "frmBorrowed"},
    {"t", "tbOptions", "frmOptions"},
    {"t", "tbSecurity", "frmSecurity"},
    {"t", "tbDropViewExisting", "frmViewListing"},
    {"t", "tbDropSearch", "frmSearch"},
    {"s", "View", "frmViewListing"},
    {"s", "Search", "frmSearch"},
    {"s", "AddMovie", "frmAddMovie"},
    {"s", "Borrowed", "frmBorrowed"},
    {"s", "Options", "frmOptions"},
    {"s", "Security", "frmSecurity"},
};

} // namespace

TEST_F(MainWindowTest, EveryCommandOpensItsWindowWhateverTheCaptions)
{
    for (CaptionSet set : {CaptionSet::English, CaptionSet::Empty, CaptionSet::AllEqual}) {
        SCOPED_TRACE(int(set));
        TearDown();
        SetUp();
        if (set != CaptionSet::Empty)
            loadEnglishCaptions();
        if (set == CaptionSet::AllEqual)
            for (int i = 25; i <= 33; ++i)
                G().ButtonCaptions[i] = QStringLiteral("Same");
        // The list editor will not close while no owner is listed.
        exec(QStringLiteral("INSERT INTO OwnerList (OwnerName, UseDefault) VALUES ('Me', -1)"));
        openMain();
        logIn(kLevelAdmin);
        answers->setDefault(MsgAnswer::Yes);
        // The popup's Edit opens the editor on a movie that exists.
        exec(QStringLiteral("INSERT INTO Vondrel (Title, Status, Uploaded) VALUES ('Edited', 1, -1)"));
        win->moviePopup().setMovie(MovieRef{column(QStringLiteral("SELECT max(ID) FROM Vondrel")).value(0).toInt(), QString(),
                                    QStringLiteral("Edited"), std::nullopt});

        for (const Opens &o : kOpens) {
            SCOPED_TRACE(o.item);
            ASSERT_TRUE(win->closeOtherWindows());
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            const QString form = QString::fromLatin1(o.form);
            ASSERT_FALSE(formOpen(form));
            if (*o.how == 's') {
                ASSERT_NE(win->sideBar()->itemButton(QString::fromLatin1(o.item)), nullptr);
                win->sideBar()->itemButton(QString::fromLatin1(o.item))->click();
            } else {
                act(o.item)->trigger();
            }
            EXPECT_TRUE(formOpen(form));
            // The tool bar brings its window to the front and always ends ready.
            if (*o.how == 't') {
                QMdiSubWindow *active = win->mdiArea()->activeSubWindow();
                ASSERT_NE(active, nullptr);
                EXPECT_EQ(active->widget()->objectName(), form);
                EXPECT_EQ(G().ProgramStatus, peReady);
            }
        }
        // The upload opens its window only while it sends; with nothing to send it just says so.
        answers->clear();
        act("menuOnlineUpload")->trigger();
        win->sideBar()->itemButton(QStringLiteral("Upload"))->click();
        EXPECT_EQ(answers->texts(), QStringList(2, QStringLiteral("Done With the upload!")));
        // The two side-bar items that open no window.
        win->sideBar()->itemButton(QStringLiteral("IMDb"))->click();
        EXPECT_EQ(siteCalls, 1);
        win->sideBar()->itemButton(QStringLiteral("Open"))->click();
        EXPECT_EQ(chooserCalls, 1);
        act("menuHelpHelp")->trigger();
        EXPECT_EQ(helpTopics, QList<int>{0});
    }
}

TEST_F(MainWindowTest, ChoosingALanguageKeepsTheCheckMarkOnTheCurrentOne)
{
    G().CurrentLanguage = QStringLiteral("de");
    writeFile(QStringLiteral("lang/languagelist.dat"), "English\ten\r\nDeutsch\tde\r\n");
    openMain();
    LoadLanguageList();
    QAction *english = act("menuLanguage_0");
    QAction *german = act("menuLanguage_1");
    ASSERT_TRUE(english && german);
    const auto checks = [&] { return QList<bool>{english->isChecked(), german->isChecked()}; };
    EXPECT_EQ(checks(), QList<bool>({false, true}));
    // Through the menu as a user clicks: the current item, the other one, and again.
    for (QAction *chosen : {german, english, german, english}) {
        chosen->trigger();
        EXPECT_EQ(checks(), QList<bool>({false, true})) << chosen->text().toStdString();
    }
    EXPECT_EQ(G().CurrentLanguage, QStringLiteral("de"));
    // A reload moves the mark with the current language, and choosing still changes nothing.
    G().CurrentLanguage = QStringLiteral("en");
    LoadLanguageList();
    german->trigger();
    EXPECT_EQ(checks(), QList<bool>({true, false}));
}

TEST_F(MainWindowTest, CaptionsComeFromTheTablesWithoutFallback)
{
    // An empty table gives empty captions; three items keep their designed texts.
    openMain();
    EXPECT_EQ(act("menuFile")->text(), QString());
    EXPECT_EQ(act("menuMovieEditDelete")->text(), QString());
    EXPECT_EQ(act("tbView")->text(), QString());
    EXPECT_EQ(win->windowTitle(), QString());
    EXPECT_EQ(act("menuOnline")->text(), QStringLiteral("&Online Database"));
    EXPECT_EQ(act("menuOnlineUpload")->text(), QStringLiteral("Upload my movie info"));
    EXPECT_EQ(act("menuLanguages")->text(), QStringLiteral("&Languages"));
    TearDown();
    SetUp();
    loadEnglishCaptions();
    openMain();
    EXPECT_EQ(win->windowTitle(), QStringLiteral("Vondrel"));
    EXPECT_EQ(act("menuToolsCompactRepairDatabase")->text(), QStringLiteral("&Compact && Repair Database"));
    // The Ordered item stands before In Library but takes the later entry.
    EXPECT_EQ(act("menuMovieEditOrdered")->text(), QStringLiteral("&Ordered"));
    EXPECT_EQ(act("menuMovieEditInLibrary")->text(), QStringLiteral("&In Library"));
    EXPECT_EQ(act("tbDropViewExisting")->text(), G().ButtonCaptions[26]);
    EXPECT_EQ(act("tbDropSearch")->text(), G().ButtonCaptions[27]);
    // The popup is never part of the menu bar.
    for (QAction *a : win->menuBar()->actions())
        EXPECT_NE(a->objectName(), QStringLiteral("menuMovieEdit"));
    EXPECT_EQ(win->moviePopup().menu()->actions().size(), 8);
}

TEST_F(MainWindowTest, RightsHoldWhicheverWayACommandIsReached)
{
    openMain();
    answers->setDefault(MsgAnswer::Yes);
    struct Case {
        bool loggedIn;
        qint32 level;
        MDIMain::Command command;
        const char *form;  // opened exactly when allowed
        bool allowed;
    };
    const Case cases[] = {
        {true, 4, MDIMain::Command::DirectSQL, "frmDirectSQL", false},
        {true, 65536, MDIMain::Command::DirectSQL, "frmDirectSQL", true},
        {true, 1, MDIMain::Command::Borrowed, "frmBorrowed", false},
        {true, 2, MDIMain::Command::Borrowed, "frmBorrowed", true},
        {true, 0, MDIMain::Command::Report, "frmReportView", false},
        {true, 1, MDIMain::Command::Report, "frmReportView", true},
        {true, 0, MDIMain::Command::Upload, "frmUploadProgress", false},
        {false, 65536, MDIMain::Command::Security, "frmSecurity", false},
        {true, 1, MDIMain::Command::PopupEdit, "frmAddMovie", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.form) + " at " + std::to_string(c.level));
        ASSERT_TRUE(win->closeOtherWindows());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        G().LoggedIn = c.loggedIn;
        G().PermissionLevel = c.level;
        answers->clear();
        win->runCommand(c.command, QStringLiteral("test"));
        EXPECT_EQ(formOpen(QString::fromLatin1(c.form)), c.allowed);
        if (!c.allowed) {
            EXPECT_TRUE(answers->asked().empty());
        }
    }
    // Logged out: another database cannot be opened, the movie site still can.
    G().LoggedIn = false;
    G().PermissionLevel = 0;
    win->runCommand(MDIMain::Command::OpenOtherDB, QStringLiteral("test"));
    EXPECT_EQ(chooserCalls, 0);
    win->runCommand(MDIMain::Command::WebSite, QStringLiteral("test"));
    EXPECT_EQ(siteCalls, 1);
}

TEST_F(MainWindowTest, LogoutClosesEveryWindowAndLoginAppliesRights)
{
    addUser();
    openMain();
    logIn(kLevelAdmin);
    ShowViewListing();
    ShowAddMovie();
    // A window whose close hands something back that opens the browser again.
    auto *probe = new QWidget;
    probe->setObjectName(QStringLiteral("probe"));
    struct Reopen : QObject {
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::Close)
                ShowViewListing();
            return false;
        }
    } reopen;
    probe->installEventFilter(&reopen);
    win->mdiArea()->addSubWindow(probe)->show();

    act("menuFileLoginLogout")->trigger();
    EXPECT_FALSE(G().LoggedIn);
    EXPECT_EQ(G().PermissionLevel, 0);
    EXPECT_FALSE(formOpen(QStringLiteral("frmViewListing")));
    EXPECT_FALSE(formOpen(QStringLiteral("frmAddMovie")));
    EXPECT_FALSE(probe->isVisible());
    EXPECT_EQ(win->sideBar()->itemKeys(), QStringList{QStringLiteral("IMDb")});
    EXPECT_FALSE(usable(act("menuMovies")));
    EXPECT_FALSE(act("tbView")->isEnabled());
    EXPECT_TRUE(act("tbExit")->isEnabled());

    // Logging in again: the login window, then the rights of the new user.
    loginLevel = kLevelAddMovies;
    act("menuFileLoginLogout")->trigger();
    EXPECT_EQ(loginCalls, 1);
    EXPECT_TRUE(G().LoggedIn);
    EXPECT_TRUE(shown(act("menuMoviesAddMovie")));
    EXPECT_FALSE(shown(act("menuTools")));
    EXPECT_FALSE(shown(act("tbSecurity")));
    EXPECT_FALSE(shown(act("tbOptions")));
    EXPECT_TRUE(win->sideBar()->itemKeys().contains(QStringLiteral("AddMovie")));
}

TEST_F(MainWindowTest, LogoutStopsWhenAWindowWillNotClose)
{
    addUser();
    openMain();
    logIn(kLevelAdmin);
    auto *stubborn = new QWidget;
    struct Refuse : QObject {
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::Close) {
                e->ignore();
                return true;
            }
            return false;
        }
    } refuse;
    stubborn->installEventFilter(&refuse);
    win->mdiArea()->addSubWindow(stubborn)->show();
    act("menuFileLoginLogout")->trigger();
    // The window keeps its work; the user stays logged in with the same rights.
    EXPECT_TRUE(stubborn->isVisible());
    EXPECT_TRUE(G().LoggedIn);
    EXPECT_EQ(G().PermissionLevel, kLevelAdmin);
    stubborn->removeEventFilter(&refuse);
}

TEST_F(MainWindowTest, LoginLogoutWithoutUsersDoesNothing)
{
    openMain();
    logIn(kLevelAdmin);
    ShowViewListing();
    act("menuFileLoginLogout")->trigger();
    EXPECT_TRUE(G().LoggedIn);
    EXPECT_TRUE(formOpen(QStringLiteral("frmViewListing")));
    EXPECT_FALSE(act("menuFileLoginLogout")->isEnabled());
    EXPECT_EQ(loginCalls, 0);
}

TEST_F(MainWindowTest, ReportItemsShowTheirReportAndLeaveTheMenuEnabled)
{
    loadEnglishCaptions();
    openMain();
    logIn(1);
    const char *items[] = {"menuReportsTitle", "menuReportsYear", "menuReportsActor", "menuReportsCharacter",
                           "menuReportsDirector", "menuReportsProducer", "menuReportsExecProducer",
                           "menuReportsWriter", "menuReportsStudios", "menuReportsRunningTimes",
                           "menuReportsAllItems"};
    for (int code = 0; code <= 10; ++code) {
        SCOPED_TRACE(items[code]);
        act(items[code])->trigger();
        QWidget *viewer = KnownForm(QStringLiteral("frmReportView"));
        ASSERT_NE(viewer, nullptr);
        EXPECT_EQ(viewer->property("ViewReport").toInt(), code);
        EXPECT_TRUE(act("menuReports")->isEnabled());
    }
}

TEST_F(MainWindowTest, ClearRunLogAsksAndEmptiesTheLog)
{
    openMain();
    writeFile(QStringLiteral("Log.dat"), "2024 May 01 10:00  INFO: Program Startup...\r\n");
    const QByteArray before = readFile(QStringLiteral("Log.dat"));

    answers->push(MsgAnswer::No);
    act("menuHelpClearRunLog")->trigger();
    EXPECT_EQ(readFile(QStringLiteral("Log.dat")), before);
    ASSERT_EQ(answers->asked().size(), 1u);
    const platform::MsgRequest &q = answers->asked().front();
    EXPECT_EQ(q.text, QStringLiteral("This will erase all entries! Are you sure?"));
    EXPECT_EQ(q.title, QStringLiteral("Vondrel - Clear Log"));
    EXPECT_EQ(q.icon, MsgIcon::Exclamation);
    EXPECT_EQ(q.buttons, MsgButtons::YesNo);
    EXPECT_EQ(q.defaultButton, 1);  // No

    // Yes with the viewer closed asks nothing more.
    answers->clear();
    answers->push(MsgAnswer::Yes);
    act("menuHelpClearRunLog")->trigger();
    EXPECT_TRUE(readFile(QStringLiteral("Log.dat")).isEmpty());
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("Log.dat"))));
    EXPECT_EQ(answers->asked().size(), 1u);

    // With the viewer open it offers to clear the display too.
    ShowViewRunLog();
    answers->clear();
    answers->push(MsgAnswer::Yes);
    answers->push(MsgAnswer::Yes);
    act("menuHelpClearRunLog")->trigger();
    ASSERT_EQ(answers->asked().size(), 2u);
    EXPECT_EQ(answers->asked()[1].text,
              QStringLiteral("The old run log is currently open... do you wish to clear the display?"));
    EXPECT_EQ(answers->asked()[1].title, QStringLiteral("Vondrel - Update Display"));
    auto *txt = KnownForm(QStringLiteral("frmViewRunLog"))->findChild<QPlainTextEdit *>(QStringLiteral("txt"));
    ASSERT_NE(txt, nullptr);
    EXPECT_TRUE(txt->toPlainText().isEmpty());
}

TEST_F(MainWindowTest, ShowTipsToggleTwiceRestoresMarkAndSetting)
{
    SaveRegSetting(QStringLiteral("ShowTips"), QString(), -1, QString(), SettingKind::Number);
    openMain();
    QAction *tips = act("menuHelpShowTipsAtStartup");
    ASSERT_TRUE(tips->isChecked());
    tips->trigger();
    EXPECT_FALSE(tips->isChecked());
    EXPECT_EQ(GetRegNumber(QStringLiteral("ShowTips"), QString(), 99), 0);
    tips->trigger();
    EXPECT_TRUE(tips->isChecked());
    EXPECT_EQ(GetRegNumber(QStringLiteral("ShowTips"), QString(), 99), -1);
}

TEST_F(MainWindowTest, DirectSqlAsksTwiceBeforeTheWindow)
{
    openMain();
    logIn(kLevelAdmin);
    answers->push(MsgAnswer::No);
    act("menuToolsDirectSQL")->trigger();
    EXPECT_FALSE(formOpen(QStringLiteral("frmDirectSQL")));
    ASSERT_EQ(answers->asked().size(), 1u);
    EXPECT_TRUE(answers->asked()[0].text.startsWith(
        QStringLiteral("Do you understand the SQL Language? If you don't know what SQL is, don't even continue.")));
    EXPECT_EQ(answers->asked()[0].defaultButton, 1);

    answers->clear();
    answers->push(MsgAnswer::Yes);
    act("menuToolsDirectSQL")->trigger();
    ASSERT_EQ(answers->asked().size(), 2u);
    EXPECT_EQ(answers->asked()[1].title, QStringLiteral("Vondrel - SQL"));
    EXPECT_EQ(answers->asked()[1].buttons, MsgButtons::Ok);
    EXPECT_EQ(answers->asked()[1].icon, MsgIcon::Information);
    EXPECT_TRUE(formOpen(QStringLiteral("frmDirectSQL")));
}

TEST_F(MainWindowTest, CompactRepairReportsItsResultAndWaitsForOtherUsers)
{
    loadEnglishCaptions();
    openMain();
    logIn(kLevelAdmin);
    struct Case {
        bool result;
        const char *text;
        MsgIcon icon;
    };
    for (const Case &c : {Case{true, "Database Successfully compacted and repaired.", MsgIcon::Information},
                          Case{false, "Problem compacting database...", MsgIcon::Exclamation}}) {
        answers->clear();
        compactResult = c.result;
        act("menuToolsCompactRepairDatabase")->trigger();
        ASSERT_EQ(answers->asked().size(), 1u);
        EXPECT_EQ(answers->asked()[0].text, QString::fromLatin1(c.text));
        EXPECT_EQ(answers->asked()[0].title, QStringLiteral("Vondrel - Compact/Repair"));
        EXPECT_EQ(answers->asked()[0].icon, c.icon);
    }
    EXPECT_EQ(compactCalls, 2);

    // Another window still holds the catalogue: refused with the reason, the window named as
    // the user knows it, never by its internal name.
    ShowDirectSQL();
    ASSERT_TRUE(formOpen(QStringLiteral("frmDirectSQL")));
    answers->clear();
    act("menuToolsCompactRepairDatabase")->trigger();
    EXPECT_EQ(compactCalls, 2);
    ASSERT_EQ(answers->asked().size(), 1u);
    EXPECT_EQ(answers->asked()[0].text.toStdString(), "The catalogue is in use by the Direct SQL window. Close the "
                                                       "windows that use it, then compact it again.");
    CloseChildForm(LoadedForm(QStringLiteral("frmDirectSQL")));

    // A connection no window owns.
    DbConnection held(G().CatalogConnectString, DbOpenMode::ReadWrite, QStringLiteral("frmEditListings"));
    ASSERT_TRUE(held.isOpen());
    answers->clear();
    act("menuToolsCompactRepairDatabase")->trigger();
    EXPECT_EQ(compactCalls, 2);
    ASSERT_EQ(answers->asked().size(), 1u);
    EXPECT_TRUE(answers->asked()[0].text.contains(QStringLiteral("in use by another task of Vondrel")));
    EXPECT_FALSE(answers->asked()[0].text.contains(QStringLiteral("frm")));
}

TEST_F(MainWindowTest, OpenOtherDatabaseChecksTheFileFirst)
{
    openMain();
    logIn(1);
    // Cancelled: nothing happens.
    chosenFile.clear();
    act("menuFileOpenOtherDBForViewing")->trigger();
    EXPECT_EQ(chooserCalls, 1);
    EXPECT_FALSE(formOpen(QStringLiteral("frmViewListing")));
    EXPECT_TRUE(answers->asked().empty());

    // Not a catalogue: a clear message naming the file as a path, the browser is left alone.
    writeFile(QStringLiteral("a;b/notes.mdb"), "Standard Jet DB, or just text");
    chosenFile = path(QStringLiteral("a;b/notes.mdb"));
    act("menuFileOpenOtherDBForViewing")->trigger();
    EXPECT_FALSE(formOpen(QStringLiteral("frmViewListing")));
    ASSERT_EQ(answers->asked().size(), 1u);
    EXPECT_EQ(answers->asked()[0].icon, MsgIcon::Exclamation);
    EXPECT_EQ(answers->asked()[0].title, QStringLiteral("Vondrel - Open Other DB"));
    EXPECT_TRUE(answers->asked()[0].text.contains(QLatin1Char('"') + QDir::toNativeSeparators(chosenFile) + QLatin1Char('"')))
        << answers->asked()[0].text.toStdString();
    EXPECT_FALSE(answers->asked()[0].text.contains(QStringLiteral("Data Source")));
    EXPECT_EQ(readFile(QStringLiteral("a;b/notes.mdb")), QByteArray("Standard Jet DB, or just text"));

    // Another catalogue: the browser shows it; the catalogue's own connection text stays.
    const QString own = G().CatalogConnectString;
    QFile::copy(path(QStringLiteral("Vondrel.mdb")), path(QStringLiteral("a;b/Friend.mdb")));
    chosenFile = path(QStringLiteral("a;b/Friend.mdb"));
    answers->clear();
    act("menuFileOpenOtherDBForViewing")->trigger();
    EXPECT_TRUE(answers->asked().empty());
    ASSERT_TRUE(formOpen(QStringLiteral("frmViewListing")));
    EXPECT_EQ(KnownForm(QStringLiteral("frmViewListing"))->property("theConnection").toString(),
              chosenFile);
    EXPECT_EQ(G().CatalogConnectString, own);
    EXPECT_EQ(DbConnection::openCount(), 0);
}

// The attack: a catalogue whose Title was a generated column (one evaluation: a long LIKE
// over a 2 MB text) kept Open Other DB reading for 81 s, past its limit. Such a catalogue is
// refused with a message before anything of it is read.
TEST_F(MainWindowTest, OpenOtherDatabaseRefusesACatalogueThatComputesItsTitles)
{
    openMain();
    logIn(1);
    const QString friendFile = path(QStringLiteral("Friend.mdb"));
    ASSERT_TRUE(QFile::copy(path(QStringLiteral("Vondrel.mdb")), friendFile));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("friend"));
        db.setDatabaseName(friendFile);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        for (const char *sql : {"ALTER TABLE Vondrel RENAME COLUMN Title TO Stored",
                                "ALTER TABLE Vondrel ADD COLUMN Title TEXT GENERATED ALWAYS AS "
                                "(Stored LIKE '%a%a%a%a%a%a%a%a%b') VIRTUAL",
                                "UPDATE Vondrel SET Stored = printf('%.*c', 2000000, 'a') WHERE ID = (SELECT min(ID) FROM Vondrel)"})
            ASSERT_TRUE(q.exec(QString::fromLatin1(sql))) << sql << ": " << q.lastError().text().toStdString();
        q = QSqlQuery();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("friend"));
    chosenFile = friendFile;
    answers->clear();
    act("menuFileOpenOtherDBForViewing")->trigger();
    EXPECT_FALSE(formOpen(QStringLiteral("frmViewListing")));
    ASSERT_EQ(answers->asked().size(), 1u);
    EXPECT_EQ(answers->asked()[0].title, QStringLiteral("Vondrel - Open Other DB"));
    EXPECT_TRUE(answers->asked()[0].text.contains(QStringLiteral("its table Vondrel is a view, or has columns the file computes")))
        << answers->asked()[0].text.toStdString();
    EXPECT_EQ(DbConnection::openCount(), 0);
}

// The attack: a catalogue that another copy of the program was writing had its log copied
// in full for every read the browser made (three to open it, one more per click). One
// opening makes one private copy, which goes when the browser closes.
TEST_F(MainWindowTest, OpenOtherDatabaseReadsALoggedCatalogueThroughOneCopy)
{
    openMain();
    logIn(1);
    const QString temp = path(QStringLiteral("temp"));
    QDir().mkpath(temp);
    const QByteArray oldTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(temp));
    const auto restore = qScopeGuard([&] { oldTemp.isEmpty() ? qunsetenv("TMPDIR") : qputenv("TMPDIR", oldTemp); });
    const auto copies = [&] { return QDir(temp).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(); };

    const QString friendFile = path(QStringLiteral("Friend.mdb"));
    ASSERT_TRUE(QFile::copy(path(QStringLiteral("Vondrel.mdb")), friendFile));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("friend"));
        db.setDatabaseName(friendFile);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("PRAGMA journal_mode=WAL")));
        ASSERT_TRUE(q.exec(QStringLiteral("PRAGMA wal_autocheckpoint=0")));
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE Scratch (x INTEGER)")));
        ASSERT_GT(QFileInfo(friendFile + QStringLiteral("-wal")).size(), 0);

        chosenFile = friendFile;
        act("menuFileOpenOtherDBForViewing")->trigger();
        EXPECT_TRUE(answers->asked().empty()) << answers->texts().join('\n').toStdString();
        ASSERT_TRUE(formOpen(QStringLiteral("frmViewListing")));
        EXPECT_EQ(copies(), 1);
        // No further copy could be made now (the temporary folder is a file): the browser's
        // reads show whether they try.
        writeFile(QStringLiteral("not a folder"), "x");
        qputenv("TMPDIR", QFile::encodeName(path(QStringLiteral("not a folder"))));
        for (int click = 0; click < 2; ++click) {
            ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO Scratch VALUES (1)")));  // it goes on writing
            static_cast<frmViewListing *>(LoadedForm(QStringLiteral("frmViewListing")))->Reload();
            EXPECT_EQ(copies(), 1);
        }
        EXPECT_TRUE(answers->asked().empty()) << answers->texts().join('\n').toStdString();
        EXPECT_FALSE(readFile(QStringLiteral("Log.dat")).contains("could not be copied")) << readFile(QStringLiteral("Log.dat")).toStdString();
        CloseChildForm(LoadedForm(QStringLiteral("frmViewListing")));
        EXPECT_EQ(copies(), 0);
        q = QSqlQuery();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("friend"));
    EXPECT_EQ(DbConnection::openCount(), 0);
}

// The attack: a log that grew while Open Other DB copied it was copied for as long as it
// grew, with no sign and no way to stop it. A copy that takes longer than a moment shows how
// far it is, in a window that keeps the others from input; its Cancel ends the opening
// without a message, and the partial copy goes.
TEST_F(MainWindowTest, OpenOtherDatabaseShowsALongCopyWithCancel)
{
    openMain();
    logIn(1);
    const QString temp = path(QStringLiteral("temp"));
    QDir().mkpath(temp);
    const QByteArray oldTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(temp));
    CopyProgressWindow::setShowAfterForTests(0);  // every copy takes "long"
    const auto restore = qScopeGuard([&] {
        oldTemp.isEmpty() ? qunsetenv("TMPDIR") : qputenv("TMPDIR", oldTemp);
        CopyProgressWindow::setShowAfterForTests(-1);
        CopyProgressWindow::setOnShownForTests({});
    });
    const QString friendFile = path(QStringLiteral("Friend.mdb"));
    ASSERT_TRUE(QFile::copy(path(QStringLiteral("Vondrel.mdb")), friendFile));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("friend"));
    const auto removeDb = qScopeGuard([&] {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("friend"));
    });
    db.setDatabaseName(friendFile);
    ASSERT_TRUE(db.open());
    for (const char *sql : {"PRAGMA journal_mode=WAL", "PRAGMA wal_autocheckpoint=0", "CREATE TABLE Scratch (x INTEGER)"})
        ASSERT_TRUE(QSqlQuery(db).exec(QString::fromLatin1(sql)));

    int shown = 0;
    bool modal = false;
    QString title, text;
    CopyProgressWindow::setOnShownForTests([&](frmLookupProgress *window) {
        ++shown;
        modal = window->isVisible() && window->windowModality() == Qt::ApplicationModal;
        title = window->windowTitle();
        text = window->lblInfo->text();
        window->cmdCancel->click();
    });
    chosenFile = friendFile;
    act("menuFileOpenOtherDBForViewing")->trigger();
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(modal);
    EXPECT_EQ(title, QStringLiteral("Vondrel - Copying"));
    EXPECT_TRUE(text.contains(QDir::toNativeSeparators(friendFile))) << text.toStdString();
    EXPECT_TRUE(answers->asked().empty()) << answers->texts().join('\n').toStdString();
    EXPECT_FALSE(formOpen(QStringLiteral("frmViewListing")));
    EXPECT_TRUE(QDir(temp).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // Let go on, the copy is read.
    CopyProgressWindow::setOnShownForTests([&](frmLookupProgress *) { ++shown; });
    act("menuFileOpenOtherDBForViewing")->trigger();
    EXPECT_EQ(shown, 2);
    EXPECT_TRUE(answers->asked().empty()) << answers->texts().join('\n').toStdString();
    EXPECT_TRUE(formOpen(QStringLiteral("frmViewListing")));
    CloseChildForm(LoadedForm(QStringLiteral("frmViewListing")));
}

TEST_F(MainWindowTest, WindowMenuArrangesAndClosesChildren)
{
    loadEnglishCaptions();
    openMain();
    logIn(kLevelAdmin);
    ShowViewListing();
    ShowSearch();
    QList<QMdiSubWindow *> subs = win->mdiArea()->subWindowList();
    ASSERT_EQ(subs.size(), 2);

    act("menuWindowTileHorizontal")->trigger();
    EXPECT_EQ(subs[0]->width(), subs[1]->width());
    EXPECT_NE(subs[0]->y(), subs[1]->y());
    EXPECT_EQ(subs[0]->x(), subs[1]->x());
    act("menuWindowTileVertical")->trigger();
    EXPECT_EQ(subs[0]->y(), subs[1]->y());
    EXPECT_NE(subs[0]->x(), subs[1]->x());
    act("menuWindowMaximize")->trigger();
    // The area shows one maximised child at a time: the active one.
    ASSERT_NE(win->mdiArea()->activeSubWindow(), nullptr);
    EXPECT_TRUE(win->mdiArea()->activeSubWindow()->isMaximized());
    act("menuWindowRestore")->trigger();
    EXPECT_FALSE(subs[0]->isMaximized() || subs[1]->isMaximized());

    // The window list names the open children, the active one checked.
    QMenu *list = win->findChild<QMenu *>(QStringLiteral("menuWindowList"));
    ASSERT_NE(list, nullptr);
    emit list->aboutToShow();
    ASSERT_EQ(list->actions().size(), 2);
    list->actions().at(0)->trigger();
    EXPECT_EQ(win->mdiArea()->activeSubWindow(), subs[0]);
    emit list->aboutToShow();
    EXPECT_TRUE(list->actions().at(0)->isChecked());
    EXPECT_FALSE(list->actions().at(1)->isChecked());

    // Closed while maximised: the main window's title is its own again.
    const QString own = win->windowTitle();
    EXPECT_EQ(own, QStringLiteral("Vondrel"));
    act("menuWindowMaximize")->trigger();
    EXPECT_NE(win->windowTitle(), own);
    act("menuWindowCloseAll")->trigger();
    EXPECT_FALSE(formOpen(QStringLiteral("frmViewListing")));
    EXPECT_FALSE(formOpen(QStringLiteral("frmSearch")));
    EXPECT_TRUE(win->isVisible());
    EXPECT_TRUE(win->updatesEnabled());
    EXPECT_EQ(win->windowTitle(), own);

    // The same when the last maximised window is closed by its own close box.
    ShowSearch();
    act("menuWindowMaximize")->trigger();
    EXPECT_NE(win->windowTitle(), own);
    ChildWindowOf(LoadedForm(QStringLiteral("frmSearch")))->close();
    EXPECT_FALSE(formOpen(QStringLiteral("frmSearch")));
    EXPECT_EQ(win->windowTitle(), own);
}

// Window > Cascade on a small screen (a 1280x720 desktop, or 1920x1080 at 150 %): every window
// stays inside the area, none larger than it was, and the editor's Store and Cancel in sight.
TEST_F(MainWindowTest, CascadeKeepsEveryWindowInsideTheArea)
{
    loadEnglishCaptions();
    openMain();
    logIn(kLevelAdmin);
    win->showNormal();
    win->resize(1280, 660);
    win->layout()->activate();
    ShowViewListing();
    ShowSearch();
    ShowAddMovie();
    QMdiArea *area = win->mdiArea();
    const QRect room(QPoint(0, 0), area->viewport()->size());
    QWidget *editor = LoadedForm(QStringLiteral("frmAddMovie"));
    ASSERT_NE(editor, nullptr);
    QHash<QMdiSubWindow *, QSize> before;
    for (QMdiSubWindow *s : area->subWindowList())
        if (s->isVisible())
            before.insert(s, s->size());
    ASSERT_EQ(before.size(), 3);
    for (int round = 0; round < 2; ++round) {
        act("menuWindowCascade")->trigger();
        QSet<int> steps;
        for (QMdiSubWindow *s : area->subWindowList()) {
            SCOPED_TRACE(s->objectName().toStdString());
            EXPECT_TRUE(room.contains(s->geometry())) << s->geometry().bottom() << " below " << room.bottom();
            EXPECT_LE(s->width(), before.value(s).width());
            EXPECT_LE(s->height(), before.value(s).height());
            steps.insert(s->y());
        }
        EXPECT_EQ(steps.size(), 3);  // stepped, one title bar each
        for (const char *name : {"cmdStore", "cmdCancel"}) {
            auto *button = editor->findChild<QWidget *>(QLatin1String(name));
            ASSERT_NE(button, nullptr);
            EXPECT_TRUE(room.contains(QRect(button->mapTo(area->viewport(), QPoint(0, 0)), button->size()))) << name;
        }
    }
    // Maximised ones are cascaded too, within the area.
    act("menuWindowMaximize")->trigger();
    act("menuWindowCascade")->trigger();
    for (QMdiSubWindow *s : area->subWindowList()) {
        EXPECT_FALSE(s->isMaximized());
        EXPECT_TRUE(room.contains(s->geometry())) << s->objectName().toStdString();
    }
}

// The main window destroyed with children open, one maximised: their going activates the
// others while it is being destroyed, which must not reach it (the sanitizer build shows it).
TEST_F(MainWindowTest, GoesWithItsChildWindowsOpen)
{
    loadEnglishCaptions();
    openMain();
    logIn(kLevelAdmin);
    ShowViewListing();
    ShowSearch();
    act("menuWindowMaximize")->trigger();
    const QPointer<QMdiArea> area = win->mdiArea();
    ASSERT_EQ(area->subWindowList().size(), 2);
    win->setQuitAfterShutDown(false);
    SetMainWindowProvider({});
    ForgetMainWindow();
    win.reset();
    EXPECT_TRUE(area.isNull());
}

TEST_F(MainWindowTest, StatusBarCountsPanelAndHiddenProgressBar)
{
    openMain();
    win->setStatusText(1, QStringLiteral("In Library: 12 Desired: 3"));
    EXPECT_EQ(win->statusText(1), QStringLiteral("In Library: 12 Desired: 3"));
    EXPECT_EQ(win->statusBar()->objectName(), QStringLiteral("sb"));
    AdvProgressBar *pb = win->progressBar();
    EXPECT_FALSE(pb->isVisible());
    EXPECT_EQ(pb->Min(), 0);
    EXPECT_EQ(pb->Max(), 100);
    EXPECT_TRUE(pb->Gradient());
    EXPECT_EQ(pb->parentWidget(), win->statusBar());
    EXPECT_EQ(pb->StatusBarPanelIndex(), 1);
    // The progress window tells the main window through the property.
    win->setProperty("ProgressShowing", true);
    EXPECT_TRUE(win->ProgressShowing());
    win->setProperty("ProgressShowing", false);
    EXPECT_FALSE(win->ProgressShowing());

    // F1 that no working window takes opens the main window's help topic.
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QCoreApplication::sendEvent(win.get(), &f1);
    EXPECT_EQ(helpTopics, QList<int>{1000});
    // Not from inside a working window: it opens its own topic.
    QStringList opened;
    platform::SetUrlLauncher([&opened](const QUrl &url, std::function<void()>) { opened << url.fragment(); });
    logIn(kLevelAdmin);
    ShowViewListing();
    QWidget *child = KnownForm(QStringLiteral("frmViewListing"));
    ASSERT_NE(child, nullptr);
    QTest::keyClick(child, Qt::Key_F1);
    EXPECT_EQ(helpTopics, QList<int>{1000});
    EXPECT_EQ(opened, QStringList{QStringLiteral("topic-1002")});
}

namespace {

// The first control of the window that could hold the focus, or the window itself.
QWidget *innermost(QWidget *form)
{
    const auto children = form->findChildren<QWidget *>();
    for (QWidget *w : children)
        if (w->focusPolicy() != Qt::NoFocus && w->isEnabled() && w->isVisibleTo(form) &&
            !w->objectName().startsWith(QLatin1String("qt_")))
            return w;
    return form;
}

} // namespace

// Every window of the program answers F1 with its own section of the guide, wherever the
// focus is inside it: the list editor, the report viewer and the run log included, and the
// modal windows too.
TEST_F(MainWindowTest, F1OpensTheSectionOfTheWindowWithTheFocus)
{
    loadEnglishCaptions();
    exec(QStringLiteral("INSERT INTO OwnerList (OwnerName) VALUES ('Ann')"));
    addUser();
    openMain();
    logIn(kLevelAdmin);
    QStringList opened;
    platform::SetUrlLauncher([&opened](const QUrl &url, std::function<void()>) { opened << url.fragment(); });
    const auto pressF1In = [&opened](QWidget *form) {
        opened.clear();
        QTest::keyClick(innermost(form), Qt::Key_F1);
        return opened;
    };
    const auto section = [](const char *form) {
        const qint32 topic = HelpContextOf(QString::fromLatin1(form));
        EXPECT_NE(topic, 0) << form;
        return QStringList{QStringLiteral("topic-%1").arg(topic)};
    };

    using C = MDIMain::Command;
    const struct {
        C command;
        const char *form;
    } windows[] = {
        {C::AddMovie, "frmAddMovie"},         {C::ViewExisting, "frmViewListing"},
        {C::Search, "frmSearch"},             {C::Borrowed, "frmBorrowed"},
        {C::ReportSettings, "frmReportSettings"}, {C::Report, "frmReportView"},
        {C::Security, "frmSecurity"},         {C::Defaults, "frmEditListings"},
        {C::Options, "frmOptions"},           {C::KnownIssues, "frmIssues"},
        {C::DesiredChanges, "frmDesiredChanges"}, {C::ViewRunLog, "frmViewRunLog"},
        {C::DirectSQL, "frmDirectSQL"},
    };
    answers->setDefault(MsgAnswer::Yes);  // Direct SQL's two warnings
    for (const auto &w : windows) {
        SCOPED_TRACE(w.form);
        win->runCommand(w.command, QStringLiteral("test"), 10);
        QWidget *form = LoadedForm(QString::fromLatin1(w.form));
        ASSERT_TRUE(form && form->isVisible());
        EXPECT_EQ(pressF1In(form), section(w.form));
    }
    EXPECT_TRUE(helpTopics.isEmpty());  // none of them left it to the main window

    platform::ScriptedDialogs dialogs;
    QStringList inDialog;
    for (int i = 0; i < 3; ++i)
        dialogs.push([&](QDialog &d) {
            inDialog << d.objectName() + QLatin1Char(' ') + pressF1In(&d).join(QLatin1Char(','));
            return int(QDialog::Rejected);
        });
    ShowLoginModal();
    ShowTipModal();
    ShowAboutModal();
    EXPECT_EQ(inDialog, (QStringList{QStringLiteral("frmLogin ") + section("frmLogin").value(0),
                                     QStringLiteral("frmTip ") + section("frmTip").value(0),
                                     QStringLiteral("frmAbout ")}));  // the guide's start
}

// At start-up the main window may not have its final place yet (the window manager
// maximises it a moment later): the login and tip windows must still open over its middle.
TEST_F(MainWindowTest, LoginAndTipOpenOverTheMiddleOfTheMainWindow)
{
    addUser();
    openMain();
    platform::ScriptedDialogs dialogs;
    QList<QPoint> centres;
    for (int i = 0; i < 4; ++i)
        dialogs.push([&centres](QDialog &d) {
            centres << d.frameGeometry().center();
            return int(QDialog::Rejected);
        });

    win->showNormal();
    win->setGeometry(60, 40, 800, 560);
    ShowLoginModal();
    ShowTipModal();
    ASSERT_EQ(centres.size(), 2);
    // Within a few pixels: the dialog's frame and its last layout pass may move it a little.
    for (const QPoint &c : std::as_const(centres))
        EXPECT_LE((c - win->frameGeometry().center()).manhattanLength(), 6) << c.x() << "," << c.y();

    // Maximised: over the middle of the area it covers, whatever its geometry says yet.
    win->showMaximized();
    ShowLoginModal();
    ShowTipModal();
    ASSERT_EQ(centres.size(), 4);
    const QPoint middle = win->screen()->availableGeometry().center();
    for (int i = 2; i < 4; ++i)
        EXPECT_LE((centres[i] - middle).manhattanLength(), 6) << centres[i].x() << "," << centres[i].y();
}

// The attack: a named pipe called *.mdb, and a catalogue whose movie table is an endless
// view, hung the program. Each is named in one message and the program goes on.
TEST_F(MainWindowTest, OpenOtherDatabaseNeverHangsOnAHostileFile)
{
    openMain();
    logIn(1);
    const QString fifo = path(QStringLiteral("pipe.mdb"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    chosenFile = fifo;
    act("menuFileOpenOtherDBForViewing")->trigger();
    EXPECT_FALSE(formOpen(QStringLiteral("frmViewListing")));
    ASSERT_EQ(answers->asked().size(), 1u);
    EXPECT_TRUE(answers->asked()[0].text.contains(QStringLiteral("is not a regular file"))) << answers->asked()[0].text.toStdString();

    // A copy of a catalogue whose cast table is an endless view, and one whose movie table is.
    for (const char *table : {"ActorCharacterList", "Vondrel"}) {
        SCOPED_TRACE(table);
        const QString endless = path(QStringLiteral("Endless%1.mdb").arg(QLatin1String(table)));
        ASSERT_TRUE(QFile::copy(path(QStringLiteral("Vondrel.mdb")), endless));
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("hostile"));
            db.setDatabaseName(endless);
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            ASSERT_TRUE(q.exec(QStringLiteral("PRAGMA foreign_keys = OFF")));
            ASSERT_TRUE(q.exec(QStringLiteral("DROP TABLE %1").arg(QLatin1String(table)))) << q.lastError().text().toStdString();
            ASSERT_TRUE(q.exec(QStringLiteral("CREATE VIEW %1 AS WITH RECURSIVE n(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM n) "
                                              "SELECT v AS ID, 'Movie ' || v AS Title, 'Actor' AS ActorName, 'DVD' AS Format, "
                                              "-1 AS Status FROM n")
                                   .arg(QLatin1String(table))));
            q = QSqlQuery();
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("hostile"));
        answers->clear();
        chosenFile = endless;
        act("menuFileOpenOtherDBForViewing")->trigger();
        EXPECT_FALSE(formOpen(QStringLiteral("frmViewListing")));
        ASSERT_EQ(answers->asked().size(), 1u) << answers->texts().join('\n').toStdString();
        EXPECT_TRUE(answers->asked()[0].text.contains(QStringLiteral("is not a Vondrel catalogue"))) << answers->asked()[0].text.toStdString();
        EXPECT_EQ(DbConnection::openCount(), 0);
    }
}
