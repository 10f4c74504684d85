/*
 * Builds the main window's menu bar, movie popup, tool bar and side bar, and keeps their captions,
 * visibility and enabled state up to date. The building helpers record each command action in
 * m_commandOf and each action with a loadable caption in a caption list; later steps walk these
 * tables instead of naming items. A chosen item, button or side-bar entry ends in runCommand with
 * its command and a source name. Rights decide what is visible, while login decides what is
 * enabled, so the two can be applied independently. Both builders must have run before rights,
 * login state or languages are applied, since those use the menus and the tool bar.
 */
#include "main_window/MDIMain.h"

#include "main_window/MDIMainDetail.h"
#include "core/Globals.h"
#include "core/LoginRights.h"
#include "widgets/WindowRoutines.h"
#include "main_window/Forms.h"
#include "main_window/Icons.h"
#include "main_window/SideBar.h"
#include "platform/Twips.h"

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
    // The menu and its menuAction carry the same name, so action() can find a menu's entry by name
    // just as it finds a plain item.
    menu->menuAction()->setObjectName(QString::fromLatin1(name));
    // QMenu's parent argument sets ownership only; the menu appears in a bar or in another menu
    // only once it is added there. Under a parent of another kind it would stay unattached.
    if (auto *bar = qobject_cast<QMenuBar *>(parent))
        bar->addMenu(menu);
    else if (auto *up = qobject_cast<QMenu *>(parent))
        up->addMenu(menu);
    // A negative entry keeps the designed text for good: the menu is left out of m_menuCaptions,
    // so LoadMenuCaptions does not reach it. Entry 0 is a real entry, hence the test for >= 0.
    if (entry >= 0)
        m_menuCaptions << Captioned{menu->menuAction(), entry};
    return menu;
}

// Adds one command item. The text in `designed` lasts until LoadMenuCaptions replaces it, or for
// good when `entry` is negative. `reportCode` is passed on with every command but varies only
// among the report items.
QAction *MDIMain::addItem(QMenu *menu, const char *name, const char *designed, int entry, Command c, int reportCode)
{
    QAction *a = menu->addAction(QString::fromUtf8(designed));
    a->setObjectName(QString::fromLatin1(name));
    if (entry >= 0)
        m_menuCaptions << Captioned{a, entry};
    // Registration here puts the item under applyRights and applyLogin. An action added to a menu
    // without it is ignored by both, and by menuState.
    m_commandOf.insert(a, c);
    const QString source = a->objectName();
    // Command, source and code are captured by value, because the handler runs long after this
    // call has returned and its arguments are gone.
    connect(a, &QAction::triggered, this, [this, c, source, reportCode] { runCommand(c, source, reportCode); });
    return a;
}

void MDIMain::addSeparator(QMenu *menu, const char *name)
{
    QAction *s = menu->addSeparator();
    if (name)
        s->setObjectName(QString::fromLatin1(name));
}

// Creates all menus and their items; meant to run once, as a second run would append everything
// again. The numbers after the designed texts are caption entries, independent of an item's
// position, so an item can be moved without renumbering. Object names matter too: action() and
// setLoginAvailable look items up by them.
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
    // The last argument selects the report: 10 for all items, and 0 to 9 for the items below in
    // menu order. It is unrelated to the caption entry beside it, here 13.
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
    // The doubled ampersand shows as one literal "&"; the single one before "Compact" marks the
    // keyboard mnemonic.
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
    // The list is refilled each time it is about to open, so it need not be kept in step while
    // windows open and close.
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
    // Qt flips the check mark of a checkable action before it emits triggered, so the command's
    // handler already finds the new state.
    tips->setCheckable(true);

    // The movie popup: never in the menu bar; the library browser pops it up.
    QMenu *menuMovieEdit = new QMenu(QStringLiteral("*Movie Edit Popup*"), this);
    // ownMenus starts from the menu bar and so does not return this menu. Its items still follow
    // rights and login, because addItem registers them in m_commandOf.
    m_moviePopup.setMenu(menuMovieEdit);
    menuMovieEdit->setObjectName(QStringLiteral("menuMovieEdit"));
    menuMovieEdit->menuAction()->setObjectName(QStringLiteral("menuMovieEdit"));
    addItem(menuMovieEdit, "menuMovieEditEdit", "&Edit", 52, Command::PopupEdit);
    addSeparator(menuMovieEdit, "menuMovieEditSpacer0");
    addItem(menuMovieEdit, "menuMovieEditBorrowed", "&Borrowed", 53, Command::PopupBorrowed);
    addItem(menuMovieEdit, "menuMovieEditReturned", "&Returned", 54, Command::PopupReturned);
    // Entries 56 and 55 stand in this order on purpose of position only: each number belongs to
    // its own caption, not to the item's place in the menu.
    addItem(menuMovieEdit, "menuMovieEditOrdered", "&Ordered", 56, Command::PopupOrdered);
    addItem(menuMovieEdit, "menuMovieEditInLibrary", "&In Library", 55, Command::PopupInLibrary);
    addSeparator(menuMovieEdit, "menuMovieEditSpacer1");
    addItem(menuMovieEdit, "menuMovieEditDelete", "&Delete it", 57, Command::PopupDelete);
}

// Creates a tool button's action, registers it for captions and rights, and appends it to the tool
// bar. `tb` must exist already, and the order of calls is the order of the buttons.
QAction *MDIMain::addToolButton(const char *name, int entry, Command c)
{
    // Keyed by object name, so a new button needs a line here as well. A name not found yields the
    // value-initialised VnIcon without any error.
    static const QHash<QByteArray, VnIcon> icons = {
        {"tbView", VnIcon::Library},      {"tbAddMovie", VnIcon::AddMovie}, {"tbBorrowed", VnIcon::Borrowed},
        {"tbOptions", VnIcon::Options},   {"tbSecurity", VnIcon::Security}, {"tbExit", VnIcon::Exit},
    };
    auto *a = new QAction(MakeIcon(icons.value(QByteArray(name))), QString(), this);
    a->setObjectName(QString::fromLatin1(name));
    m_toolCaptions << Captioned{a, entry};
    m_commandOf.insert(a, c);
    const QString source = a->objectName();
    connect(a, &QAction::triggered, this, [this, c, source] {
        if (c == Command::Exit) {
            // Not marked busy: a close request while busy waits for the work to end.
            runCommand(c, source);
            return;
        }
        // The tool bar marks the program busy while it acts, and always ends ready.
        Working(true);
        // The guard resets the busy state however the lambda is left, also when runCommand throws.
        const auto ready = qScopeGuard([] { Working(false); });
        runCommand(c, source);
    });
    // The changed signal also fires when a button is shown or hidden, so the separators follow
    // rights changes by themselves. Separators are not connected to it; showing or hiding one in
    // updateToolSeparators therefore does not call that method again.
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
    // Without this, a right click on the bar would reach the main window's own context menu, where
    // the user could hide the tool bar.
    tb->setContextMenuPolicy(Qt::PreventContextMenu);
    addToolBar(Qt::TopToolBarArea, tb);

    QAction *view = addToolButton("tbView", 25, Command::ViewExisting);
    // The drop-down of the library button: the browser and the search window.
    tbViewMenu = new QMenu(this);
    tbViewMenu->setObjectName(QStringLiteral("tbViewMenu"));
    QAction *dropView = tbViewMenu->addAction(MakeIcon(VnIcon::Library), QString());
    dropView->setObjectName(QStringLiteral("tbDropViewExisting"));
    m_toolCaptions << Captioned{dropView, 26};
    m_commandOf.insert(dropView, Command::ViewExisting);
    // The drop-down items call runCommand directly, without the busy marking that addToolButton
    // puts around a button's command. Both report the same source name to the log.
    connect(dropView, &QAction::triggered, this, [this] { runCommand(Command::ViewExisting, QStringLiteral("tb_ButtonMenuClick")); });
    QAction *dropSearch = tbViewMenu->addAction(MakeIcon(VnIcon::Search), QString());
    dropSearch->setObjectName(QStringLiteral("tbDropSearch"));
    m_toolCaptions << Captioned{dropSearch, 27};
    m_commandOf.insert(dropSearch, Command::Search);
    connect(dropSearch, &QAction::triggered, this, [this] { runCommand(Command::Search, QStringLiteral("tb_ButtonMenuClick")); });
    view->setMenu(tbViewMenu);
    // MenuButtonPopup splits the button: a click on its face runs ViewExisting, and the arrow
    // opens the drop-down. The widget exists only because addToolButton has already added the
    // action to the bar.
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

    // Tool buttons of one even width.
    for (QAction *a : tb->actions())
        if (QWidget *b = a->isSeparator() ? nullptr : tb->widgetForAction(a))
            b->setMinimumWidth(platform::twipsToPixels(560, b));
}

// A separator shows only between two visible buttons.
void MDIMain::updateToolSeparators()
{
    if (!tb)
        return;
    // One pass from left to right. A separator stays pending until a visible button follows it.
    // With View shown, Add Movie and Borrowed hidden and Options shown, the first separator
    // becomes pending, the second one hides it and takes its place, and Options then shows the
    // second. One line is left between View and Options.
    const QList<QAction *> all = tb->actions();
    bool buttonBefore = false;
    QAction *pending = nullptr;
    for (QAction *a : all) {
        if (a->isSeparator()) {
            if (pending)
                pending->setVisible(false);
            // buttonBefore is not reset at a separator: it means that some visible button stands
            // anywhere to the left, which is all a separator needs on that side.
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
    // A separator still pending at the end has no visible button after it.
    if (pending)
        pending->setVisible(false);
}

// Searches all descendants of the window and returns null when no action has the name. The type
// filter skips the QMenu that shares its name with its menuAction.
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
    m_caption = FormCaption(0);
    setWindowTitle(m_caption);
    for (const Captioned &c : std::as_const(m_toolCaptions)) {
        const QString text = ButtonCaption(c.entry);
        c.action->setText(text);
        // Tool tips show an ampersand as it stands, so the mnemonic marks are taken out of a copy
        // while the button text keeps them.
        c.action->setToolTip(QString(text).remove(QLatin1Char('&')));
    }
}

// --- side bar -------------------------------------------------------------------------

namespace {

// One side-bar entry. `group` must equal a group key added in DrawSideButtons, and `key` must be
// unique across the whole table, since sideItemClicked gets the key without its group. The caption
// is fixed here and is not part of the caption lists.
struct SideItem {
    const char *group;
    const char *key;
    const char *caption;
    VnIcon icon;
    MainCommand command;
};

// The side bar's items in their order; each is offered to whom its command is allowed.
constexpr SideItem kSideItems[] = {
    {"MyMovies", "View", "View", VnIcon::Library, MainCommand::ViewExisting},
    {"MyMovies", "Search", "Search", VnIcon::Search, MainCommand::Search},
    {"MyMovies", "AddMovie", "Add Movie", VnIcon::AddMovie, MainCommand::AddMovie},
    {"MyMovies", "Borrowed", "Borrowed", VnIcon::Borrowed, MainCommand::Borrowed},
    {"DBFunc", "Options", "Options", VnIcon::Options, MainCommand::Options},
    {"DBFunc", "Security", "Security", VnIcon::Security, MainCommand::Security},
    {"online", "Upload", "Upload", VnIcon::Upload, MainCommand::Upload},
    {"online", "IMDb", "IMDb", VnIcon::Web, MainCommand::WebSite},
    {"OtherMovies", "Open", "Open", VnIcon::Open, MainCommand::OpenOtherDB},
};

} // namespace

// Rebuilds from nothing: all four groups are added, also those that end up empty, and then the
// items the current user may use.
void MDIMain::DrawSideButtons()
{
    vblb->clear();
    vblb->addGroup(QStringLiteral("MyMovies"), QStringLiteral("My Movies"));
    vblb->addGroup(QStringLiteral("DBFunc"), QStringLiteral("Settings"));
    vblb->addGroup(QStringLiteral("online"), QStringLiteral("Online"));
    vblb->addGroup(QStringLiteral("OtherMovies"), QStringLiteral("Other's Movies"));
    for (const SideItem &item : kSideItems)
        if (CommandAllowed(item.command))
            vblb->addItem(QString::fromLatin1(item.group), QString::fromLatin1(item.key),
                          QString::fromLatin1(item.caption), MakeIcon(item.icon));

    // Stay on the group the user opened while it still offers something.
    QString open = m_sideGroup;
    // The remembered group may have lost its items. If DBFunc was open and neither Options nor
    // Security is allowed any more, the first group that has an item opens instead; with no items
    // at all, the empty name is passed on. m_sideGroup is not overwritten here, so the user's
    // choice can apply again after a later rebuild.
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
    // The first match wins, and an unknown key does nothing. The click goes through runCommand
    // like a menu item, so the right is checked again there.
    for (const SideItem &item : kSideItems)
        if (key == QLatin1String(item.key)) {
            runCommand(item.command, QStringLiteral("vblb_ItemClick"));
            return;
        }
}

// --- rights -----------------------------------------------------------------------------

MDIMain::MenuState MDIMain::menuState(QMenu *menu) const
{
    // Sums up a menu and all its sub-menus. Only actions in m_commandOf count; separators and
    // language items leave every flag false, which callers read as "not governed by commands".
    MenuState st;
    for (QAction *a : menu->actions()) {
        if (QMenu *sub = a->menu()) {
            // The recursion looks at the items inside the sub-menu, not at whether the sub-menu's
            // own entry is visible or enabled.
            const MenuState inner = menuState(sub);
            st.hasCommands = st.hasCommands || inner.hasCommands;
            st.anyShown = st.anyShown || (inner.hasCommands && inner.anyShown);
            st.anyForAnyone = st.anyForAnyone || inner.anyForAnyone;
            continue;
        }
        const auto it = m_commandOf.constFind(a);
        if (it == m_commandOf.constEnd())
            continue;
        st.hasCommands = true;
        st.anyShown = st.anyShown || a->isVisible();
        st.anyForAnyone = st.anyForAnyone || RequiredLevel(*it) == kRightAnyone;
    }
    return st;
}

// The menus of the menu bar and their sub-menus, each before its sub-menus.
QList<QMenu *> MDIMain::ownMenus() const
{
    QList<QMenu *> out;
    QList<QAction *> pending = menuBar()->actions();
    while (!pending.isEmpty()) {
        QAction *a = pending.takeFirst();
        if (QMenu *m = a->menu()) {
            out << m;
            // Putting the children in front of the rest makes the walk depth-first: Help is
            // followed by Program Log. applyRights relies on a menu coming before its sub-menus
            // when it reads the list backwards.
            pending = m->actions() + pending;
        }
    }
    return out;
}

// A separator shows only after a shown item, since the last separator.
void MDIMain::fitMenuSeparators(QMenu *menu)
{
    bool itemBefore = false;
    for (QAction *a : menu->actions()) {
        if (a->isSeparator()) {
            // Looks only backwards, unlike updateToolSeparators. In File, with the login item
            // shown and the open item hidden, the first separator is shown, the second is hidden
            // because nothing visible came since the first, and Exit follows.
            a->setVisible(itemBefore);
            itemBefore = false;
        } else {
            itemBefore = itemBefore || a->isVisible();
        }
    }
}

void MDIMain::applyRights(qint32 level)
{
    // Covers menu items, tool buttons, drop-down items and the movie popup in one loop. Hiding a
    // tool button also refits the tool bar's separators through its changed signal.
    for (auto it = m_commandOf.cbegin(); it != m_commandOf.cend(); ++it)
        it.key()->setVisible(CommandShownAt(it.value(), level));
    // Sub-menus first, so that a menu sees whether its sub-menus still show something.
    const QList<QMenu *> menus = ownMenus();
    for (auto it = menus.crbegin(); it != menus.crend(); ++it) {
        const MenuState st = menuState(*it);
        // A menu without commands, such as Languages, keeps its visibility; otherwise it would
        // vanish because anyShown is false for it.
        if (st.hasCommands)
            (*it)->menuAction()->setVisible(st.anyShown);
    }
    // Must come after the loop above: a sub-menu's entry counts as a shown item here, and its
    // visibility is settled only there.
    for (QMenu *m : menus)
        fitMenuSeparators(m);
    tb->setVisible(true);
    // The side bar takes its rights from CommandAllowed, which gets no level, so it follows the
    // current PermissionLevel and not the `level` argument.
    DrawSideButtons();
}

void MDIMain::applyLogin(bool loggedIn)
{
    // Commands open to anyone are left untouched, so this loop does not undo what
    // setLoginAvailable or other code has set on them.
    for (auto it = m_commandOf.cbegin(); it != m_commandOf.cend(); ++it)
        if (RequiredLevel(it.value()) != kRightAnyone)
            it.key()->setEnabled(loggedIn);
    // A menu whose every command needs a login is closed as a whole without one.
    for (QAction *top : menuBar()->actions())
        if (QMenu *m = top->menu()) {
            // Items in sub-menus count as well: one command open to anyone, however deep, leaves
            // the whole top menu as it is.
            const MenuState st = menuState(m);
            if (st.hasCommands && !st.anyForAnyone)
                top->setEnabled(loggedIn);
        }
}

void MDIMain::setLoginAvailable(bool on)
{
    // Depends on the object name given in buildMenus; if the names differ, the call silently does
    // nothing.
    if (QAction *a = action(QStringLiteral("menuFileLoginLogout")))
        a->setEnabled(on);
}

// --- languages --------------------------------------------------------------------------

void MDIMain::setLanguageItem(int index, const QString &name, bool current)
{
    QList<QAction *> items;
    for (QAction *a : menuLanguages->actions())
        if (!a->isSeparator())
            items << a;
    // An existing item is reused, so a repeated call renames it instead of adding a twin. An index
    // past the end appends one item, so a first fill should go 0, 1, 2 and so on to keep position
    // and name in step. The index must not be negative.
    QAction *item = index < items.size() ? items.at(index) : menuLanguages->addAction(QString());
    item->setObjectName(QStringLiteral("menuLanguage_%1").arg(index));
    item->setText(name);
    item->setCheckable(true);
    item->setChecked(current);
    item->setProperty("vnCurrentLanguage", current);
    // Choosing a language changes nothing, so the check mark stays where it was.
    if (!item->property("vnGuarded").toBool()) {
        // The item outlives this call and may be updated again; the mark keeps a second call from
        // connecting the handler twice.
        item->setProperty("vnGuarded", true);
        // Qt has already flipped the check mark when this runs, so it is set back from the
        // property. Reading the property at click time, not capturing `current`, keeps the handler
        // right after later calls change the current language.
        connect(item, &QAction::triggered, item, [item] { item->setChecked(item->property("vnCurrentLanguage").toBool()); });
    }
}

