#include "main_window/MDIMain.h"

#include "catalog_builder/CFormat.h"
#include "catalog/Schema.h"
#include "widgets/AdvProgressBar.h"
#include "core/DataCheck.h"
#include "core/Database.h"
#include "core/Globals.h"
#include "core/LoginRights.h"
#include "core/Registry.h"
#include "core/RunLog.h"
#include "widgets/WindowRoutines.h"
#include "list_editor/ListEditorAccess.h"
#include "main_window/Forms.h"
#include "main_window/Icons.h"
#include "main_window/MainWindowAccess.h"
#include "main_window/SideBar.h"
#include "platform/Folders.h"
#include "platform/MessageBox.h"
#include "platform/Twips.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QScreen>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QSqlError>
#include <QSqlQuery>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

#include <csignal>
#include <exception>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

using platform::MsgAnswer;
using platform::MsgButtons;
using platform::MsgIcon;

namespace {

constexpr int kMinWidthTwips = 11850;
constexpr int kMinHeightTwips = 9000;
const QString kMain = QStringLiteral("Main");

MsgAnswer ask(const QString &text, const QString &title, MsgIcon icon, MsgButtons buttons, int defaultButton = 0)
{
    platform::MsgRequest r;
    r.text = text;
    r.title = title;
    r.icon = icon;
    r.buttons = buttons;
    r.defaultButton = defaultButton;
    return platform::MessageBox::show(r);
}

// Runs one step of a handler; a failure is logged and the caller goes on.
template <typename F>
bool guarded(const QString &procedure, F &&f)
{
    try {
        f();
        return true;
    } catch (const std::exception &e) {
        RecordLog(QStringLiteral("MDIMain"), procedure, QString::fromLocal8Bit(e.what()), 1);
    } catch (...) {
        RecordLog(QStringLiteral("MDIMain"), procedure, QStringLiteral("Unknown error"), 1);
    }
    return false;
}

QString formNameOf(QWidget *w)
{
    if (auto *sub = qobject_cast<QMdiSubWindow *>(w))
        if (sub->widget())
            return sub->widget()->objectName();
    return w->objectName();
}

} // namespace

MDIMain::MDIMain(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MDIMain"));
    setWindowTitle(QStringLiteral("Vondrel"));
    setWindowIcon(MakeIcon(VnIcon::Library));

    m_mdi = new QMdiArea;
    m_mdi->setObjectName(QStringLiteral("mdiArea"));
    m_mdi->setBackground(QColor(0x6e, 0x7b, 0x8e));
    m_mdi->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    vblb = new SideBar;
    connect(vblb, &SideBar::itemClicked, this, &MDIMain::sideItemClicked);
    connect(vblb, &SideBar::groupChosen, this, [this](const QString &key) { m_sideGroup = key; });
    auto *central = new QWidget;
    auto *lay = new QHBoxLayout(central);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(vblb);
    lay->addWidget(m_mdi, 1);
    setCentralWidget(central);

    // A panel whose font follows the font setting.
    pic = new QWidget(central);
    pic->setObjectName(QStringLiteral("pic"));
    pic->hide();

    buildMenus();
    buildToolBar();

    statusBar()->setObjectName(QStringLiteral("sb"));
    m_counts = new QLabel;
    m_counts->setObjectName(QStringLiteral("sbPanel1"));
    m_counts->setMinimumWidth(200);
    statusBar()->addWidget(m_counts, 1);
    pb = new AdvProgressBar(statusBar());
    pb->setObjectName(QStringLiteral("pb"));
    pb->hide();

    resize(platform::twipsToPixels(kMinWidthTwips, this), platform::twipsToPixels(kMinHeightTwips, this));

    m_closeRetry.setInterval(100);
    connect(&m_closeRetry, &QTimer::timeout, this, &MDIMain::retryPendingClose);

    openMovieSite = [] {
        MovieSiteQuery home;  // an empty query opens the home page
        OpenMovieSite(home);
    };
    displayHelp = [](int topic) { DisplayHelp(topic); };
}

MDIMain::~MDIMain() = default;

// --- building -------------------------------------------------------------------------

QMenu *MDIMain::addMenu(QWidget *parent, const char *name, const char *designed, int entry)
{
    auto *menu = new QMenu(QString::fromUtf8(designed), parent);
    menu->setObjectName(QString::fromLatin1(name));
    menu->menuAction()->setObjectName(QString::fromLatin1(name));
    if (auto *bar = qobject_cast<QMenuBar *>(parent))
        bar->addMenu(menu);
    else if (auto *up = qobject_cast<QMenu *>(parent))
        up->addMenu(menu);
    if (entry >= 0)
        m_menuCaptions << Captioned{menu->menuAction(), entry};
    return menu;
}

QAction *MDIMain::addItem(QMenu *menu, const char *name, const char *designed, int entry, Command c, int reportCode)
{
    QAction *a = menu->addAction(QString::fromUtf8(designed));
    a->setObjectName(QString::fromLatin1(name));
    if (entry >= 0)
        m_menuCaptions << Captioned{a, entry};
    const QString source = a->objectName();
    connect(a, &QAction::triggered, this, [this, c, source, reportCode] { runCommand(c, source, reportCode); });
    return a;
}

void MDIMain::addSeparator(QMenu *menu, const char *name)
{
    QAction *s = menu->addSeparator();
    if (name)
        s->setObjectName(QString::fromLatin1(name));
}

void MDIMain::buildMenus()
{
    QMenuBar *bar = menuBar();

    QMenu *file = addMenu(bar, "menuFile", "&File", 0);
    addItem(file, "menuFileLoginLogout", "&Login/Logout", 1, Command::LoginLogout);
    addSeparator(file, "menuFileSpacer0");
    addItem(file, "menuFileOpenOtherDBForViewing", "&Open Other DB for viewing", 2, Command::OpenOtherDB);
    addSeparator(file, "menuFileSpacer1");
    addItem(file, "menuFileExit", "E&xit", 4, Command::Exit);

    QMenu *movies = addMenu(bar, "menuMovies", "&Movies", 5);
    addItem(movies, "menuMoviesAddMovie", "&Add Movie", 6, Command::AddMovie);
    addItem(movies, "menuMoviesViewExisting", "&View Existing", 7, Command::ViewExisting);
    addItem(movies, "menuMoviesSearch", "&Search", 8, Command::Search);
    addSeparator(movies, "menuMoviesSpacer0");
    addItem(movies, "menuMoviesBorrowed", "&Borrowed", 9, Command::Borrowed);

    QMenu *reports = addMenu(bar, "menuReports", "&Reports", 11);
    addItem(reports, "menuReportsSettings", "&Settings", 12, Command::ReportSettings);
    addSeparator(reports, "menuReportsSpacer0");
    addItem(reports, "menuReportsAllItems", "&All Items", 13, Command::Report, 10);
    addSeparator(reports, "menuReportsSpacer1");
    addItem(reports, "menuReportsTitle", "&Title", 14, Command::Report, 0);
    addItem(reports, "menuReportsYear", "&Year", 15, Command::Report, 1);
    addItem(reports, "menuReportsActor", "&Actor", 16, Command::Report, 2);
    addItem(reports, "menuReportsCharacter", "&Character", 17, Command::Report, 3);
    addSeparator(reports, "menuReportsSpacer2");
    addItem(reports, "menuReportsDirector", "&Director", 18, Command::Report, 4);
    addItem(reports, "menuReportsProducer", "&Producer", 19, Command::Report, 5);
    addItem(reports, "menuReportsExecProducer", "&Executive Producer", 20, Command::Report, 6);
    addItem(reports, "menuReportsWriter", "&Writer", 21, Command::Report, 7);
    addSeparator(reports, "menuReportsSpacer3");
    addItem(reports, "menuReportsStudios", "&Studios", 22, Command::Report, 8);
    addItem(reports, "menuReportsRunningTimes", "&Running Times", 23, Command::Report, 9);

    QMenu *tools = addMenu(bar, "menuTools", "&Tools", 24);
    addItem(tools, "menuToolsDirectSQL", "&Direct SQL", 25, Command::DirectSQL);
    addSeparator(tools, "menuToolsSpacer0");
    addItem(tools, "menuToolsSecuritySettings", "&Security Settings", 26, Command::Security);
    addSeparator(tools, "menuToolsSpacer1");
    addItem(tools, "menuToolsCompactRepairDatabase", "&Compact && Repair Database", 27, Command::CompactRepair);
    addSeparator(tools, "menuToolsSpacer2");
    addItem(tools, "menuToolsDefaults", "&Defaults", 28, Command::Defaults);
    addItem(tools, "menuToolsOptions", "&Options", 29, Command::Options);

    QMenu *online = addMenu(bar, "menuOnline", "&Online Database", -1);
    addItem(online, "menuOnlineUpload", "Upload my movie info", -1, Command::Upload);

    // Filled with the installed languages at start-up; choosing one does nothing.
    menuLanguages = addMenu(bar, "menuLanguages", "&Languages", -1);

    QMenu *win = addMenu(bar, "menuWindow", "&Window", 33);
    addItem(win, "menuWindowCascade", "&Cascade", 34, Command::Cascade);
    addItem(win, "menuWindowTileHorizontal", "Tile &Horizontal", 35, Command::TileHorizontal);
    addItem(win, "menuWindowTileVertical", "Tile &Vertical", 36, Command::TileVertical);
    addSeparator(win, "menuWindowSpacer0");
    addItem(win, "menuWindowMinimize", "&Minimize", 37, Command::Minimize);
    addItem(win, "menuWindowMaximize", "M&aximize", 38, Command::Maximize);
    addItem(win, "menuWindowRestore", "&Restore", 39, Command::Restore);
    addSeparator(win, "menuWindowSpacer1");
    addItem(win, "menuWindowCloseAll", "&Close All", 40, Command::CloseAll);
    addSeparator(win, "menuWindowSpacer2");
    menuWindowList = addMenu(win, "menuWindowList", "Window List", 41);
    connect(menuWindowList, &QMenu::aboutToShow, this, &MDIMain::fillWindowList);

    QMenu *help = addMenu(bar, "menuHelp", "&Help", 42);
    addItem(help, "menuHelpHelp", "Help", 43, Command::Help);
    addItem(help, "menuHelpAboutVondrel", "&About Vondrel", 44, Command::About);
    addSeparator(help, "menuHelpSpacer0");
    addItem(help, "menuHelpKnownIssues", "&Known Issues", 45, Command::KnownIssues);
    addItem(help, "menuHelpDesiredChanges", "&Desired Changes", 46, Command::DesiredChanges);
    addSeparator(help, "menuHelpSpacer1");
    QMenu *log = addMenu(help, "menuHelpProgramLog", "&Program Log", 47);
    addItem(log, "menuHelpViewRunLog", "&View Run Log", 48, Command::ViewRunLog);
    addItem(log, "menuHelpClearRunLog", "&Clear Run Log", 49, Command::ClearRunLog);
    addSeparator(help, "menuHelpSpacer2");
    addItem(help, "menuHelpViewTipOfTheDay", "&View Tip of the Day", 50, Command::ViewTip);
    QAction *tips = addItem(help, "menuHelpShowTipsAtStartup", "&Show Tips at Startup", 51, Command::ShowTips);
    tips->setCheckable(true);

    // The movie popup: never in the menu bar; the library browser pops it up.
    menuMovieEdit = new QMenu(QStringLiteral("*Movie Edit Popup*"), this);
    menuMovieEdit->setObjectName(QStringLiteral("menuMovieEdit"));
    menuMovieEdit->menuAction()->setObjectName(QStringLiteral("menuMovieEdit"));
    addItem(menuMovieEdit, "menuMovieEditEdit", "&Edit", 52, Command::PopupEdit);
    addSeparator(menuMovieEdit, "menuMovieEditSpacer0");
    addItem(menuMovieEdit, "menuMovieEditBorrowed", "&Borrowed", 53, Command::PopupBorrowed);
    addItem(menuMovieEdit, "menuMovieEditReturned", "&Returned", 54, Command::PopupReturned);
    addItem(menuMovieEdit, "menuMovieEditOrdered", "&Ordered", 56, Command::PopupOrdered);
    addItem(menuMovieEdit, "menuMovieEditInLibrary", "&In Library", 55, Command::PopupInLibrary);
    addSeparator(menuMovieEdit, "menuMovieEditSpacer1");
    addItem(menuMovieEdit, "menuMovieEditDelete", "&Delete it", 57, Command::PopupDelete);
}

QAction *MDIMain::addToolButton(const char *name, int entry, Command c)
{
    static const QHash<QByteArray, VnIcon> icons = {
        {"tbView", VnIcon::Library},      {"tbAddMovie", VnIcon::AddMovie}, {"tbBorrowed", VnIcon::Borrowed},
        {"tbOptions", VnIcon::Options},   {"tbSecurity", VnIcon::Security}, {"tbExit", VnIcon::Exit},
    };
    auto *a = new QAction(MakeIcon(icons.value(QByteArray(name))), QString(), this);
    a->setObjectName(QString::fromLatin1(name));
    m_toolCaptions << Captioned{a, entry};
    const QString source = a->objectName();
    connect(a, &QAction::triggered, this, [this, c, source] {
        if (c == Command::Exit) {
            // Not marked busy: a close request while busy waits for the work to end.
            runCommand(c, source);
            return;
        }
        // The tool bar marks the program busy while it acts, and always ends ready.
        Working(true);
        const auto ready = qScopeGuard([] { Working(false); });
        runCommand(c, source);
    });
    connect(a, &QAction::changed, this, &MDIMain::updateToolSeparators);
    tb->addAction(a);
    return a;
}

void MDIMain::buildToolBar()
{
    tb = new QToolBar(this);
    tb->setObjectName(QStringLiteral("tb"));
    tb->setMovable(false);
    tb->setFloatable(false);
    tb->setIconSize(QSize(32, 32));
    tb->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    tb->setContextMenuPolicy(Qt::PreventContextMenu);
    addToolBar(Qt::TopToolBarArea, tb);

    QAction *view = addToolButton("tbView", 25, Command::ViewExisting);
    // The drop-down of the library button: the browser and the search window.
    tbViewMenu = new QMenu(this);
    tbViewMenu->setObjectName(QStringLiteral("tbViewMenu"));
    QAction *dropView = tbViewMenu->addAction(MakeIcon(VnIcon::Library), QString());
    dropView->setObjectName(QStringLiteral("tbDropViewExisting"));
    m_toolCaptions << Captioned{dropView, 26};
    connect(dropView, &QAction::triggered, this, [this] { runCommand(Command::ViewExisting, QStringLiteral("tb_ButtonMenuClick")); });
    QAction *dropSearch = tbViewMenu->addAction(MakeIcon(VnIcon::Search), QString());
    dropSearch->setObjectName(QStringLiteral("tbDropSearch"));
    m_toolCaptions << Captioned{dropSearch, 27};
    connect(dropSearch, &QAction::triggered, this, [this] { runCommand(Command::Search, QStringLiteral("tb_ButtonMenuClick")); });
    view->setMenu(tbViewMenu);
    if (auto *button = qobject_cast<QToolButton *>(tb->widgetForAction(view)))
        button->setPopupMode(QToolButton::MenuButtonPopup);

    tb->addSeparator();
    addToolButton("tbAddMovie", 28, Command::AddMovie);
    addToolButton("tbBorrowed", 29, Command::Borrowed);
    tb->addSeparator();
    addToolButton("tbOptions", 31, Command::Options);
    addToolButton("tbSecurity", 32, Command::Security);
    tb->addSeparator();
    addToolButton("tbExit", 33, Command::Exit);
}

// A separator shows only between two visible buttons.
void MDIMain::updateToolSeparators()
{
    if (!tb)
        return;
    const QList<QAction *> all = tb->actions();
    bool buttonBefore = false;
    QAction *pending = nullptr;
    for (QAction *a : all) {
        if (a->isSeparator()) {
            if (pending)
                pending->setVisible(false);
            pending = buttonBefore ? a : nullptr;
            if (!buttonBefore)
                a->setVisible(false);
            continue;
        }
        if (!a->isVisible())
            continue;
        if (pending) {
            pending->setVisible(true);
            pending = nullptr;
        }
        buttonBefore = true;
    }
    if (pending)
        pending->setVisible(false);
}

QAction *MDIMain::action(const QString &name) const
{
    return findChild<QAction *>(name);
}

// --- load -----------------------------------------------------------------------------

void MDIMain::LoadMenuCaptions()
{
    for (const Captioned &c : std::as_const(m_menuCaptions))
        c.action->setText(MenuCaption(c.entry));
}

void MDIMain::LoadToolbarCaptions()
{
    setWindowTitle(FormCaption(0));
    for (const Captioned &c : std::as_const(m_toolCaptions)) {
        const QString text = ButtonCaption(c.entry);
        c.action->setText(text);
        c.action->setToolTip(QString(text).remove(QLatin1Char('&')));
    }
}

void MDIMain::Form_Load()
{
    guarded(QStringLiteral("MDIForm_Load"), [this] {
        RegisterMinimumSize(kSlotMDIMain, this, kMinWidthTwips, kMinHeightTwips);
        LoadMenuCaptions();
        LoadToolbarCaptions();
        ApplyFontSettings(this);
        if (QAction *tips = action(QStringLiteral("menuHelpShowTipsAtStartup")))
            tips->setChecked(GetRegNumber(QStringLiteral("ShowTips"), QString(), 1) != 0);
        if (G().RmbrWndPos)
            restorePlacement();
        DrawSideButtons();
        pb->setMin(0);
        pb->setMax(100);
        pb->setGradient(true);
        pb->setMyParent(statusBar());
        pb->setStatusBarPanelIndex(1);
        pb->hide();
    });
    MarkFormLoaded(this, true);
    show();
    QCoreApplication::processEvents();
}

void MDIMain::restorePlacement()
{
    const qint32 state = GetRegNumber(QStringLiteral("State"), kMain, 2);
    if (state == 2) {
        setWindowState(Qt::WindowMaximized);
        return;
    }
    // A stored "minimised" opens normal.
    setWindowState(Qt::WindowNoState);
    const int top = platform::twipsToPixels(GetRegNumber(QStringLiteral("Top"), kMain, 0), this);
    const int left = platform::twipsToPixels(GetRegNumber(QStringLiteral("Left"), kMain, 0), this);
    const int width = platform::twipsToPixels(GetRegNumber(QStringLiteral("Width"), kMain, kMinWidthTwips), this);
    const int height = platform::twipsToPixels(GetRegNumber(QStringLiteral("Height"), kMain, kMinHeightTwips), this);
    // Never out of reach: a place that no screen shows (a monitor since removed, a
    // broken setting) moves to the top-left corner of the nearest screen.
    QRect titleBar(left, top, qMax(width, minimumWidth()), 30);
    bool reachable = false;
    for (QScreen *s : QGuiApplication::screens())
        reachable = reachable || s->availableGeometry().intersects(titleBar);
    QPoint at(left, top);
    if (!reachable)
        if (QScreen *s = QGuiApplication::primaryScreen())
            at = s->availableGeometry().topLeft();
    move(at);
    resize(qMax(width, minimumWidth()), qMax(height, minimumHeight()));
}

void MDIMain::savePlacement()
{
    const qint32 state = isMinimized() ? 1 : (isMaximized() ? 2 : 0);
    const auto twips = [this](int px) { return qint32(qRound(platform::pixelsToTwips(px, this))); };
    SaveRegSetting(QStringLiteral("State"), kMain, state, QString(), kRegNumber);
    SaveRegSetting(QStringLiteral("Top"), kMain, twips(y()), QString(), kRegNumber);
    SaveRegSetting(QStringLiteral("Left"), kMain, twips(x()), QString(), kRegNumber);
    SaveRegSetting(QStringLiteral("Width"), kMain, twips(width()), QString(), kRegNumber);
    SaveRegSetting(QStringLiteral("Height"), kMain, twips(height()), QString(), kRegNumber);
}

void MDIMain::setStatusText(int panel, const QString &text)
{
    if (panel == 1)
        m_counts->setText(text);
}

QString MDIMain::statusText(int panel) const
{
    return panel == 1 ? m_counts->text() : QString();
}

// --- side bar -------------------------------------------------------------------------

void MDIMain::DrawSideButtons()
{
    vblb->clear();
    vblb->addGroup(QStringLiteral("MyMovies"), QStringLiteral("My Movies"));
    vblb->addGroup(QStringLiteral("DBFunc"), QStringLiteral("Settings"));
    vblb->addGroup(QStringLiteral("online"), QStringLiteral("Online"));
    vblb->addGroup(QStringLiteral("OtherMovies"), QStringLiteral("Other's Movies"));

    const auto add = [this](const char *group, const char *key, VnIcon icon) {
        vblb->addItem(QString::fromLatin1(group), QString::fromLatin1(key),
                      QString::fromLatin1(key == QByteArray("AddMovie") ? "Add Movie" : key), MakeIcon(icon));
    };
    if (HasRight(1)) {
        add("MyMovies", "View", VnIcon::Library);
        add("MyMovies", "Search", VnIcon::Search);
    }
    if (HasRight(kLevelAddMovie)) {
        add("MyMovies", "AddMovie", VnIcon::AddMovie);
        add("MyMovies", "Borrowed", VnIcon::Borrowed);
    }
    if (HasRight(kLevelUpdateDefaults))
        add("DBFunc", "Options", VnIcon::Options);
    if (HasRight(kLevelSecurity))
        add("DBFunc", "Security", VnIcon::Security);
    if (HasRight(1))
        add("online", "Upload", VnIcon::Upload);
    add("online", "IMDb", VnIcon::Web);
    if (G().LoggedIn)
        add("OtherMovies", "Open", VnIcon::Open);

    // Stay on the group the user opened while it still offers something.
    QString open = m_sideGroup;
    if (open.isEmpty() || vblb->itemKeys(open).isEmpty()) {
        open.clear();
        for (const QString &g : vblb->groupKeys())
            if (!vblb->itemKeys(g).isEmpty()) {
                open = g;
                break;
            }
    }
    vblb->setCurrentGroup(open);
}

void MDIMain::sideItemClicked(const QString &key)
{
    static const QHash<QString, Command> commands = {
        {QStringLiteral("View"), Command::ViewExisting}, {QStringLiteral("Search"), Command::Search},
        {QStringLiteral("AddMovie"), Command::AddMovie}, {QStringLiteral("Borrowed"), Command::Borrowed},
        {QStringLiteral("Options"), Command::Options},   {QStringLiteral("Security"), Command::Security},
        {QStringLiteral("Upload"), Command::Upload},     {QStringLiteral("IMDb"), Command::WebSite},
        {QStringLiteral("Open"), Command::OpenOtherDB},
    };
    const auto it = commands.find(key);
    if (it != commands.end())
        runCommand(*it, QStringLiteral("vblb_ItemClick"));
}

// --- commands -------------------------------------------------------------------------

bool MDIMain::commandAllowed(Command c)
{
    switch (c) {
    case Command::ViewExisting:
    case Command::Search:
    case Command::ReportSettings:
    case Command::Report:
    case Command::Upload:
        return HasRight(1);
    case Command::AddMovie:
    case Command::Borrowed:
    case Command::PopupEdit:
    case Command::PopupBorrowed:
    case Command::PopupReturned:
    case Command::PopupOrdered:
    case Command::PopupInLibrary:
    case Command::PopupDelete:
        return HasRight(kLevelAddMovie);
    case Command::Options:
    case Command::Defaults:
    case Command::CompactRepair:
        return HasRight(kLevelUpdateDefaults);
    case Command::Security:
    case Command::DirectSQL:
        return HasRight(kLevelSecurity);
    case Command::OpenOtherDB:
    case Command::Cascade:
    case Command::TileHorizontal:
    case Command::TileVertical:
    case Command::Minimize:
    case Command::Maximize:
    case Command::Restore:
    case Command::CloseAll:
        return G().LoggedIn;
    case Command::LoginLogout:
    case Command::Exit:
    case Command::WebSite:
    case Command::Help:
    case Command::About:
    case Command::KnownIssues:
    case Command::DesiredChanges:
    case Command::ViewRunLog:
    case Command::ClearRunLog:
    case Command::ViewTip:
    case Command::ShowTips:
        return true;
    }
    return false;
}

void MDIMain::bringToFront(const QString &formName)
{
    // The loaded one: a window that just closed may wait for deletion under the same name.
    QWidget *w = nullptr;
    for (QWidget *candidate : QApplication::allWidgets())
        if (candidate->objectName() == formName && candidate->property("vnLoaded").toBool() && candidate->isVisible())
            w = candidate;
    if (!w)
        return;
    if (auto *sub = qobject_cast<QMdiSubWindow *>(w->parentWidget())) {
        m_mdi->setActiveSubWindow(sub);
        sub->raise();
    } else if (w->isWindow()) {
        w->raise();
        w->activateWindow();
    }
}

void MDIMain::runCommand(Command c, const QString &source, int reportCode)
{
    if (!commandAllowed(c))
        return;
    guarded(source, [&] {
        switch (c) {
        case Command::LoginLogout: doLoginLogout(); break;
        case Command::OpenOtherDB: doOpenOtherDB(); break;
        case Command::Exit: close(); break;
        case Command::AddMovie: ShowAddMovie(); bringToFront(QStringLiteral("frmAddMovie")); break;
        case Command::ViewExisting: ShowViewListing(); bringToFront(QStringLiteral("frmViewListing")); break;
        case Command::Search: ShowSearch(); bringToFront(QStringLiteral("frmSearch")); break;
        case Command::Borrowed: ShowBorrowed(); bringToFront(QStringLiteral("frmBorrowed")); break;
        case Command::ReportSettings: ShowReportSettings(); break;
        case Command::Report: doReport(reportCode); break;
        case Command::DirectSQL: doDirectSQL(); break;
        case Command::Security: ShowSecurity(); bringToFront(QStringLiteral("frmSecurity")); break;
        case Command::CompactRepair: doCompactRepair(); break;
        case Command::Defaults: ShowListEditor(); break;
        case Command::Options: ShowOptions(); bringToFront(QStringLiteral("frmOptions")); break;
        case Command::Upload: UploadMovies(); break;
        case Command::WebSite: if (openMovieSite) openMovieSite(); break;
        case Command::Cascade: m_mdi->cascadeSubWindows(); break;
        case Command::TileHorizontal: tileChildren(Qt::Horizontal); break;
        case Command::TileVertical: tileChildren(Qt::Vertical); break;
        case Command::Minimize: SetChildWindowState(kWindowMinimized); break;
        case Command::Maximize: SetChildWindowState(kWindowMaximized); break;
        case Command::Restore: SetChildWindowState(kWindowNormal); break;
        case Command::CloseAll: doCloseAll(); break;
        case Command::Help: if (displayHelp) displayHelp(0); break;
        case Command::About: ShowAboutModal(); break;
        case Command::KnownIssues: ShowIssues(); break;
        case Command::DesiredChanges: ShowDesiredChanges(); break;
        case Command::ViewRunLog: ShowViewRunLog(); break;
        case Command::ClearRunLog: doClearRunLog(); break;
        case Command::ViewTip: ShowTipModal(); break;
        case Command::ShowTips: doShowTips(); break;
        case Command::PopupEdit: menuMovieEditEdit_Click(); break;
        case Command::PopupBorrowed: menuMovieEditBorrowed_Click(); break;
        case Command::PopupReturned: menuMovieEditReturned_Click(); break;
        case Command::PopupOrdered: menuMovieEditOrdered_Click(); break;
        case Command::PopupInLibrary: menuMovieEditInLibrary_Click(); break;
        case Command::PopupDelete: menuMovieEditDelete_Click(); break;
        }
    });
}

void MDIMain::doLoginLogout()
{
    if (!UsersExist())
        return;
    GlobalState &g = G();
    if (g.LoggedIn) {
        g.LoggedIn = false;
        if (!closeOtherWindows()) {
            // A window would not close (it said why): the user stays logged in.
            g.LoggedIn = true;
            return;
        }
        g.PermissionLevel = kLevelNoAccess;
    } else {
        RunLoginWindow();
    }
    EnableMenus();
    ApplySecurity();
    DrawSideButtons();
}

void MDIMain::doOpenOtherDB()
{
    const QString file = chooseOtherDatabase
                             ? chooseOtherDatabase()
                             : QFileDialog::getOpenFileName(this, QStringLiteral("Select datafile to open..."),
                                                            platform::appFolder() + QLatin1Char('/'),
                                                            QStringLiteral("Datafiles (*.mdb)"));
    if (file.isEmpty())
        return;
    const QString connect = file;
    {
        // Another catalogue is only looked at: it is checked read-only before the browser shows it.
        DbConnection c(connect, DbOpenMode::ReadOnly, QStringLiteral("OpenOtherDB"));
        QString problem = c.errorText();
        if (c.isOpen()) {
            QSqlQuery q(c.db());
            if (!q.exec(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='table' AND name='Vondrel'")) || !q.next())
                problem = QStringLiteral("The file \"%1\" is not a Vondrel catalogue.").arg(file);
        }
        if (!problem.isEmpty()) {
            platform::MessageBox::show(problem, QStringLiteral("Vondrel - Open Other DB"), MsgIcon::Exclamation);
            return;
        }
    }
    SetViewListingConnection(connect);
    bringToFront(QStringLiteral("frmViewListing"));
}

void MDIMain::doReport(int code)
{
    QAction *menu = action(QStringLiteral("menuReports"));
    if (menu)
        menu->setEnabled(false);
    const auto again = qScopeGuard([menu] {
        if (menu)
            menu->setEnabled(true);
    });
    ShowReportView(code);
    bringToFront(QStringLiteral("frmReportView"));
}

void MDIMain::doClearRunLog()
{
    if (ask(QStringLiteral("This will erase all entries! Are you sure?"), QStringLiteral("Vondrel - Clear Log"),
            MsgIcon::Exclamation, MsgButtons::YesNo, 1) != MsgAnswer::Yes)
        return;
    QFile log(LogFilePath());
    if (!log.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        RecordLog(QStringLiteral("MDIMain"), QStringLiteral("menuHelpClearRunLog_Click"),
                  QStringLiteral("The run log could not be cleared: ") + log.errorString(), 1, false, true);
        return;
    }
    log.close();
    if (IsFormLoaded(QStringLiteral("frmViewRunLog")) &&
        ask(QStringLiteral("The old run log is currently open... do you wish to clear the display?"),
            QStringLiteral("Vondrel - Update Display"), MsgIcon::Information, MsgButtons::YesNo) == MsgAnswer::Yes)
        if (QWidget *viewer = FindForm(QStringLiteral("frmViewRunLog")))
            if (auto *txt = viewer->findChild<QPlainTextEdit *>(QStringLiteral("txt")))
                txt->clear();
}

void MDIMain::doShowTips()
{
    QAction *tips = action(QStringLiteral("menuHelpShowTipsAtStartup"));
    if (!tips)
        return;
    SaveRegSetting(QStringLiteral("ShowTips"), QString(), tips->isChecked() ? -1 : 0, QString(), kRegNumber);
}

void MDIMain::doDirectSQL()
{
    if (ask(QStringLiteral("Do you understand the SQL Language? If you don't know what SQL is, don't even continue.\n"),
            QStringLiteral("Vondrel - SQL"), MsgIcon::Exclamation, MsgButtons::YesNo, 1) != MsgAnswer::Yes)
        return;
    platform::MessageBox::show(QStringLiteral("Keep in mind... all info you execute will be immediate... there's no "
                                              "going back if it runs without errors. All changes are final!"),
                               QStringLiteral("Vondrel - SQL"), MsgIcon::Information, MsgButtons::Ok);
    ShowDirectSQL();
}

void MDIMain::doCompactRepair()
{
    const QString title = QStringLiteral("Vondrel - Compact/Repair");
    // Compaction replaces the file: never under a window that is still using it.
    const QStringList users = DbConnection::openOwners(CatalogFilePath());
    if (!users.isEmpty()) {
        platform::MessageBox::show(
            QStringLiteral("The catalogue is in use (%1). Close the windows that use it, then compact it again.")
                .arg(users.join(QStringLiteral(", "))),
            title, MsgIcon::Exclamation);
        return;
    }
    bool ok = false;
    if (compactRepair) {
        ok = compactRepair();
    } else {
        auto f = std::make_unique<CFormat>();
        ok = f->CompactRepair();
    }
    if (ok)
        platform::MessageBox::show(QStringLiteral("Database Successfully compacted and repaired."), title,
                                   MsgIcon::Information);
    else
        platform::MessageBox::show(QStringLiteral("Problem compacting database..."), title, MsgIcon::Exclamation);
}

void MDIMain::doCloseAll()
{
    setUpdatesEnabled(false);
    const auto unlock = qScopeGuard([this] { setUpdatesEnabled(true); });
    if (CountChildForms(QString()) >= 1)
        closeOtherWindows();
}

// --- window arrangement ----------------------------------------------------------------

void MDIMain::tileChildren(Qt::Orientation o)
{
    QList<QMdiSubWindow *> wins;
    for (QMdiSubWindow *sub : m_mdi->subWindowList())
        if (sub->isVisible() && !sub->isMinimized())
            wins << sub;
    if (wins.isEmpty())
        return;
    const QRect area = m_mdi->viewport()->rect();
    const int n = int(wins.size());
    for (int i = 0; i < n; ++i) {
        QMdiSubWindow *sub = wins.at(i);
        if (sub->isMaximized())
            sub->showNormal();
        if (o == Qt::Horizontal) {
            // One above the other, each the full width.
            const int h = area.height() / n;
            sub->setGeometry(0, i * h, area.width(), i == n - 1 ? area.height() - i * h : h);
        } else {
            const int w = area.width() / n;
            sub->setGeometry(i * w, 0, i == n - 1 ? area.width() - i * w : w, area.height());
        }
    }
}

void MDIMain::fillWindowList()
{
    menuWindowList->clear();
    int n = 0;
    QMdiSubWindow *active = m_mdi->activeSubWindow();
    for (QMdiSubWindow *sub : m_mdi->subWindowList()) {
        if (!sub->isVisible())
            continue;
        ++n;
        QString title = sub->windowTitle();
        title.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction *a = menuWindowList->addAction(QStringLiteral("&%1 %2").arg(n).arg(title));
        a->setCheckable(true);
        a->setChecked(sub == active);
        connect(a, &QAction::triggered, this, [this, sub] {
            if (sub->isMinimized())
                sub->showNormal();
            m_mdi->setActiveSubWindow(sub);
        });
    }
    if (n == 0)
        menuWindowList->addAction(QStringLiteral("(none)"))->setEnabled(false);
}

QList<QWidget *> MDIMain::openWindows() const
{
    QList<QWidget *> out;
    for (QMdiSubWindow *sub : m_mdi->subWindowList())
        if (sub->isVisible())
            out << sub;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w == this || !w->isVisible() || qobject_cast<QMenu *>(w))
            continue;
        const Qt::WindowType t = w->windowType();
        if (t == Qt::Popup || t == Qt::ToolTip || t == Qt::Desktop)
            continue;
        out << w;
    }
    return out;
}

bool MDIMain::closeOtherWindows()
{
    // A closing window may hand something back that opens another window again, so
    // go round until nothing is open, or until a round closes nothing.
    for (int round = 0; round < 10; ++round) {
        const QList<QWidget *> found = openWindows();
        if (found.isEmpty())
            return true;
        // A close handler may run events and so delete another window of the list.
        QList<QPointer<QWidget>> open;
        for (QWidget *w : found)
            open << w;
        int closed = 0;
        for (const QPointer<QWidget> &w : open) {
            if (!w || !w->isVisible())
                continue;
            const QString name = formNameOf(w);
            if (!guarded(QStringLiteral("Unload ") + name, [&w] { w->close(); }))
                continue;
            if (!w || !w->isVisible())
                ++closed;
        }
        if (closed == 0)
            break;
    }
    return openWindows().isEmpty();
}

// --- events ---------------------------------------------------------------------------

void MDIMain::keyPressEvent(QKeyEvent *e)
{
    // F1 in the main window itself (a working window without a help topic has none).
    QWidget *focus = QApplication::focusWidget();
    const bool inChild = focus && m_mdi->isAncestorOf(focus);
    if (e->key() == Qt::Key_F1 && e->modifiers() == Qt::NoModifier && !inChild) {
        if (displayHelp)
            displayHelp(1000);
        e->accept();
        return;
    }
    QMainWindow::keyPressEvent(e);
}

bool MDIMain::event(QEvent *e)
{
    if (e->type() == QEvent::WindowActivate && m_progressShowing) {
        // The progress window goes back on top without taking the focus.
        if (QWidget *progress = FindForm(QStringLiteral("frmProgressVN")); progress && progress->isWindow()) {
            progress->setAttribute(Qt::WA_ShowWithoutActivating);
            if (!(progress->windowFlags() & Qt::WindowStaysOnTopHint))
                progress->setWindowFlag(Qt::WindowStaysOnTopHint, true);
            progress->show();
            progress->raise();
        }
    }
    return QMainWindow::event(e);
}

// --- shut-down ------------------------------------------------------------------------

void MDIMain::requestClose(CloseMode mode)
{
    m_nextCloseMode = mode;
    close();
}

// Closes the dialogs that keep a busy operation waiting, so that it can come to its end.
static void closeModalWindows()
{
    for (int i = 0; i < 20; ++i) {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
        else
            modal->close();
        if (modal->isVisible())
            return;  // it would not go
    }
}

void MDIMain::retryPendingClose()
{
    if (!m_closePending)
        return;
    if (G().ProgramStatus == peWorking) {
        if (m_pendingMode == CloseMode::System)
            closeModalWindows();
        return;
    }
    m_closePending = false;
    m_closeRetry.stop();
    requestClose(m_pendingMode);
}

void MDIMain::closeEvent(QCloseEvent *e)
{
    const CloseMode mode = std::exchange(m_nextCloseMode, CloseMode::User);
    if (m_shutDownDone) {
        e->accept();
        return;
    }
    if (m_inShutDown) {
        // The shut-down under way finishes on its own.
        e->ignore();
        return;
    }
    if (G().ProgramStatus == peWorking) {
        // A long operation is running (it lets events through): close when it is done.
        e->ignore();
        if (!m_closePending || mode == CloseMode::System)
            m_pendingMode = mode;
        m_closePending = true;
        m_closeRetry.start();
        // The system does not wait for questions to be answered.
        if (m_pendingMode == CloseMode::System)
            closeModalWindows();
        return;
    }
    if (shutDown(mode)) {
        e->accept();
        if (m_quitAfterShutDown)
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    } else {
        e->ignore();
    }
}

bool MDIMain::shutDown(CloseMode mode)
{
    m_inShutDown = true;
    const auto done = qScopeGuard([this] { m_inShutDown = false; });
    GlobalState &g = G();
    const QString proc = QStringLiteral("MDIForm_QueryUnload");

    g.ProgramStatus = pePendingClose;
    if (mode == CloseMode::User &&
        ask(QStringLiteral("Are you sure you want to quit?"), QStringLiteral("Vondrel - Quit"), MsgIcon::Information,
            MsgButtons::YesNo) != MsgAnswer::Yes) {
        g.ProgramStatus = peReady;
        return false;
    }
    g.ProgramStatus = peClosing;
    ReleaseMinimumSize(kSlotMDIMain);

    // From here every step runs, whatever the one before it did.
    guarded(proc, [this] {
        if (!closeOtherWindows())
            RecordLog(QStringLiteral("MDIMain"), QStringLiteral("MDIForm_QueryUnload"),
                      QStringLiteral("A window did not close at shut-down."), 2);
    });
    guarded(proc, [] { RecordLog(QString(), QString(), QStringLiteral("Program Shutdown..."), 4); });
    guarded(proc, [this] { copyChangedMovies(); });
    if (g.RmbrWndPos)
        guarded(proc, [this] { savePlacement(); });
    if (g.CompactRepairStartup)
        guarded(proc, [this] {
            if (compactRepair) {
                compactRepair();
            } else {
                auto f = std::make_unique<CFormat>();
                f->CompactRepair();
            }
        });
    g.ProgramStatus = peClosingForceTerminate;
    guarded(proc, [] { ReleaseGlobals(); });
    MarkFormLoaded(this, false);
    m_shutDownDone = true;
    return true;
}

bool MDIMain::copyChangedMovies()
{
    const GlobalState &g = G();
    if (!g.StartTime.isValid())
        return false;  // without a start time every row would count as changed
    DbConnection c(g.CatalogConnectString, DbOpenMode::ReadWrite, QStringLiteral("Shutdown"));
    if (!c.isOpen()) {
        RecordLog(QStringLiteral("MDIMain"), QStringLiteral("MDIForm_QueryUnload"), c.errorText(), 1);
        return false;
    }
    // The copy's columns by name, as the schema defines them, in one list for both tables.
    const TableDef *copy = CatalogTable(QStringLiteral("VondrelCopy"));
    if (!copy || copy->Columns.isEmpty())
        return false;
    QStringList names;
    for (const ColumnDef &col : copy->Columns)
        names << QLatin1Char('[') + col.Name + QLatin1Char(']');
    const QString columns = names.join(QStringLiteral(", "));
    QSqlQuery q(c.db());
    q.prepare(QStringLiteral("INSERT INTO VondrelCopy (%1) SELECT %1 FROM Vondrel WHERE Modified >= ?").arg(columns));
    q.addBindValue(g.StartTime.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    if (!q.exec()) {
        RecordLog(QStringLiteral("MDIMain"), QStringLiteral("MDIForm_QueryUnload"), q.lastError().text(), 1);
        return false;
    }
    return true;
}

// --- access ---------------------------------------------------------------------------

MDIMain *MainForm()
{
    return MainWindowExists() ? dynamic_cast<MDIMain *>(MainWindow()) : nullptr;
}

namespace {

int g_signalPipe[2] = {-1, -1};

void onTerminateSignal(int)
{
    const char c = 1;
    // Only async-signal-safe work here; the event loop does the rest.
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[0], &c, 1);
}

} // namespace

void InstallShutdownSignals()
{
    if (g_signalPipe[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(g_signalPipe[1], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] {
        char c = 0;
        [[maybe_unused]] const ssize_t n = ::read(g_signalPipe[1], &c, 1);
        if (MDIMain *m = MainForm())
            m->requestClose(MDIMain::CloseMode::System);
    });
    struct sigaction sa = {};
    sa.sa_handler = onTerminateSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &sa, nullptr);
    // The end of the desktop session closes without the question too.
    QObject::connect(qApp, &QGuiApplication::commitDataRequest, qApp, [](QSessionManager &) {
        if (MDIMain *m = MainForm())
            m->requestClose(MDIMain::CloseMode::System);
    });
}

void InstallMainWindow()
{
    SetMainWindowProvider([]() -> MainWindowLink * {
        auto *m = new MDIMain;
        m->setQuitAfterShutDown(true);
        m->Form_Load();
        return m;
    });
    SetLoginWindow([] { return ShowLoginModal(); });
    InstallShutdownSignals();
}

bool AnyWindowOpen()
{
    const auto tops = QApplication::topLevelWidgets();
    for (QWidget *w : tops)
        if (w->isVisible())
            return true;
    return false;
}

void SetShowTipsCheck(bool on)
{
    if (MDIMain *m = MainForm())
        if (QAction *a = m->action(QStringLiteral("menuHelpShowTipsAtStartup")))
            a->setChecked(on);
}
