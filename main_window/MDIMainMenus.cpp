#include "main_window/MDIMain.h"

#include "main_window/MDIMainDetail.h"
#include "core/Globals.h"
#include "core/LoginRights.h"
#include "widgets/WindowRoutines.h"
#include "main_window/Forms.h"
#include "main_window/Icons.h"
#include "main_window/SideBar.h"

#include <QAction>
#include <QHash>
#include <QMenu>
#include <QMenuBar>
#include <QScopeGuard>
#include <QToolBar>
#include <QToolButton>

#include <utility>

using namespace mdi_detail;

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

// --- captions -----------------------------------------------------------------------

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
