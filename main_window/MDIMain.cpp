/*
 * Builds the main window and runs the commands picked in it. The constructor lays out the side
 * bar, MDI area, menus, tool bar and status bar; Form_Load then applies captions, font, placement
 * and settings and shows the window. A command goes through runCommand, which checks the right,
 * wraps the work in guarded and branches to its handler. Logging out, Close All and shutting down
 * share closeOtherWindows, whose result tells whether a window refused to go. InstallMainWindow
 * registers the provider that creates and loads the window, along with the login window.
 */
#include "main_window/MDIMain.h"

#include "main_window/MDIMainDetail.h"
#include "catalog_builder/CFormat.h"
#include "catalog/CatalogFile.h"
#include "catalog/Schema.h"
#include "widgets/AdvProgressBar.h"
#include "widgets/ChildWindowKeys.h"
#include "core/WebLinks.h"
#include "core/Database.h"
#include "core/ForeignFile.h"
#include "core/Globals.h"
#include "core/LoginRights.h"
#include "core/Registry.h"
#include "core/RunLog.h"
#include "widgets/WindowRoutines.h"
#include "list_editor/ListEditorAccess.h"
#include "movie_lookup/CopyProgressWindow.h"
#include "main_window/Forms.h"
#include "main_window/Icons.h"
#include "main_window/MainWindowAccess.h"
#include "main_window/SideBar.h"
#include "platform/Folders.h"
#include "platform/FileChooser.h"
#include "platform/MessageBox.h"
#include "platform/Twips.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QScopeGuard>
#include <QStatusBar>

using namespace mdi_detail;

MDIMain::MDIMain(QWidget *parent)
    : QMainWindow(parent)
{
    // admin::applyFont compares against this object name to treat the main window differently from
    // other forms, so the two must stay equal.
    setObjectName(QStringLiteral("MDIMain"));
    setWindowTitle(QStringLiteral("Vondrel"));
    mdi_detail::InstallWindowHandOffs();
    setWindowIcon(MakeIcon(VnIcon::Library));

    m_mdi = new QMdiArea;
    m_mdi->setObjectName(QStringLiteral("mdiArea"));
    m_mdi->setBackground(QColor(0x6e, 0x7b, 0x8e));
    m_mdi->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The area writes a maximised child's title into this one ("Vondrel - [Report]") and
    // does not take it back when that child is closed, since closed children are only hidden.
    connect(m_mdi, &QMdiArea::subWindowActivated, this, [this] { restoreTitle(); });
    vblb = new SideBar;
    connect(vblb, &SideBar::itemClicked, this, &MDIMain::sideItemClicked);
    connect(vblb, &SideBar::groupChosen, this, [this](const QString &key) { m_sideGroup = key; });
    auto *central = new QWidget;
    auto *lay = new QHBoxLayout(central);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    // The side bar and the area are created without a parent. The layout gives them to the central
    // widget, which the main window then owns. The stretch of 1 gives the area all the spare
    // width.
    lay->addWidget(vblb);
    lay->addWidget(m_mdi, 1);
    setCentralWidget(central);

    // A panel whose font follows the font setting.
    pic = new QWidget(central);
    // admin::applyFont finds the panel by this name, so renaming it would end its font updates.
    pic->setObjectName(QStringLiteral("pic"));
    pic->hide();

    buildMenus();
    RouteChildWindowKeys();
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

    // These two are held as callables and tested for being empty before each use, so another
    // action can be put in their place.
    openMovieSite = [] {
        MovieSiteQuery home;  // an empty query opens the home page
        OpenMovieSite(home);
    };
    displayHelp = [](int topic) { DisplayHelp(topic); };
}

MDIMain::~MDIMain()
{
    // The area and its children go only after this object is no MDIMain any more (in
    // ~QWidget); activations their going causes must not reach restoreTitle().
    m_mdi->disconnect(this);
}

// --- load -----------------------------------------------------------------------------

void MDIMain::Form_Load()
{
    guarded(QStringLiteral("MDIForm_Load"), [this] {
        SetMinimumWindowSize(this, kMinWidthTwips, kMinHeightTwips);
        LoadMenuCaptions();
        LoadToolbarCaptions();
        ApplyFontSettings(this);
        // With nothing stored, the default of 1 ticks the item. Any number but 0 counts as on,
        // which fits the -1 that doShowTips writes.
        if (QAction *tips = action(QStringLiteral("menuHelpShowTipsAtStartup")))
            tips->setChecked(GetRegNumber(QStringLiteral("ShowTips"), QString(), 1) != 0);
        if (G().RmbrWndPos)
            restorePlacement();
        else
            placeFirstTime();
        DrawSideButtons();
        pb->setMin(0);
        pb->setMax(100);
        pb->setGradient(true);
        pb->setMyParent(statusBar());
        pb->setStatusBarPanelIndex(1);
        pb->hide();
    });
    // This stands after the guarded block and does not look at its result, so the window is marked
    // as loaded and shown either way.
    MarkFormLoaded(this, true);
    show();
    // Lets the window paint and handle its waiting events before the caller goes on.
    QCoreApplication::processEvents();
}
void MDIMain::setStatusText(int panel, const QString &text)
{
    // Panel 1 is the only one with a text label; text for another number is dropped, and
    // statusText gives an empty string for it.
    if (panel == 1)
        m_counts->setText(text);
}

QString MDIMain::statusText(int panel) const
{
    return panel == 1 ? m_counts->text() : QString();
}

// --- commands -------------------------------------------------------------------------

void MDIMain::bringToFront(const QString &formName)
{
    // The loaded one: a window that just closed may wait for deletion under the same name.
    QWidget *w = LoadedForm(formName);
    // A window that is missing or hidden is left as it is: this brings forward what a Show call
    // has already opened and never opens anything itself.
    if (!w || !w->isVisible())
        return;
    // An embedded form is activated through its frame in the area. A top-level one needs both
    // calls below, since raising changes only the stacking and not the focus.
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
    // The right is checked again at the moment of running, so a menu item or button still enabled
    // from an earlier state cannot start a command the user may not run.
    if (!CommandAllowed(c))
        return;
    guarded(source, [&] {
        // Every command has its own case and there is no default, so a new MainCommand value needs
        // a case here as well as a row in the table of rights.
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
        case Command::Cascade: CascadeChildForms(); break;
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
        case Command::PopupEdit: m_moviePopup.menuMovieEditEdit_Click(); break;
        case Command::PopupBorrowed: m_moviePopup.menuMovieEditBorrowed_Click(); break;
        case Command::PopupReturned: m_moviePopup.menuMovieEditReturned_Click(); break;
        case Command::PopupOrdered: m_moviePopup.menuMovieEditOrdered_Click(); break;
        case Command::PopupInLibrary: m_moviePopup.menuMovieEditInLibrary_Click(); break;
        case Command::PopupDelete: m_moviePopup.menuMovieEditDelete_Click(); break;
        }
    });
}

void MDIMain::doLoginLogout()
{
    // Without any users there is nobody to log in or out, so the command does nothing.
    if (!UsersExist())
        return;
    GlobalState &g = G();
    if (g.LoggedIn) {
        // The flag goes down before the windows close, so their close handlers already see a
        // logged-out state. It is put back if a window stays open.
        g.LoggedIn = false;
        if (!closeOtherWindows()) {
            // A window would not close (it said why): the user stays logged in.
            g.LoggedIn = true;
            return;
        }
        // The level drops only after all the windows are gone; a refused logout returns earlier
        // and keeps it.
        g.PermissionLevel = kLevelNoAccess;
    } else {
        RunLoginWindow();
    }
    // Reached after a logout and after the login window alike, whatever came of the login, so that
    // menus, rights and side buttons match the present state.
    EnableMenus();
    ApplySecurity();
    DrawSideButtons();
}

void MDIMain::doOpenOtherDB()
{
    const QString file = platform::FileChooser::openFile(this, QStringLiteral("Select datafile to open..."),
                                                         platform::appFolder() + QLatin1Char('/'),
                                                         QStringLiteral("Datafiles (*.mdb)"));
    if (file.isEmpty())
        return;
    const QString connect = file;
    // One opening: the file as it is now, read by every window until the browser closes.
    QString problem;
    // Keeps the snapshot now in use alive, so it can be put back if the new file turns out to be
    // unusable.
    const std::shared_ptr<ForeignSnapshot> shown = HeldForeignSnapshot();
    ForeignSnapshot::Failure why = ForeignSnapshot::Failure::None;
    std::shared_ptr<ForeignSnapshot> opening;
    {
        // The progress window lives only inside these braces, so it is gone before a message box
        // can appear.
        const CopyProgressWindow copying(connect, this);
        opening = ForeignSnapshot::take(connect, &problem, &why);
    }
    if (why == ForeignSnapshot::Failure::Cancelled)
        return;  // the browser goes on showing what it showed
    // Another catalogue is only looked at: it is checked read-only before the browser shows it.
    if (opening) {
        // The new snapshot becomes the held one before the check, which is why a failed check has
        // to restore the earlier one below.
        HoldForeignSnapshot(opening);
        problem = catalog::OtherCatalogProblem(connect);
    }
    // The text comes either from a failed copy or from the check, and both are reported here in
    // the same way.
    if (!problem.isEmpty()) {
        HoldForeignSnapshot(shown);  // the browser goes on showing what it showed
        platform::MessageBox::show(problem, QStringLiteral("Vondrel - Open Other DB"), MsgIcon::Exclamation);
        return;
    }
    SetViewListingConnection(connect);
    bringToFront(QStringLiteral("frmViewListing"));
}

void MDIMain::doReport(int code)
{
    QAction *menu = action(QStringLiteral("menuReports"));
    // The menu is off while the report is built, so a second one cannot be started from it
    // meanwhile. The scope guard turns it on again on every way out, an exception included.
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
    // Opening with Truncate already empties the file, so nothing needs writing. On failure the
    // method returns before the display is offered for clearing, and the old text stays in view.
    if (!log.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        RecordLog(QStringLiteral("MDIMain"), QStringLiteral("menuHelpClearRunLog_Click"),
                  QStringLiteral("The run log could not be cleared: ") + log.errorString(), LogLevel::Error, false, true);
        return;
    }
    log.close();
    // The question comes up only while the log window is loaded. The file is already empty by
    // then, so the answer affects only the displayed text.
    if (IsFormLoaded(QStringLiteral("frmViewRunLog")) &&
        ask(QStringLiteral("The old run log is currently open... do you wish to clear the display?"),
            QStringLiteral("Vondrel - Update Display"), MsgIcon::Information, MsgButtons::YesNo) == MsgAnswer::Yes)
        ClearRunLogDisplay();
}

void MDIMain::doShowTips()
{
    QAction *tips = action(QStringLiteral("menuHelpShowTipsAtStartup"));
    if (!tips)
        return;
    // The tick is stored as -1 for on and 0 for off.
    SaveRegSetting(QStringLiteral("ShowTips"), QString(), tips->isChecked() ? -1 : 0, QString(), SettingKind::Number);
}

void MDIMain::doDirectSQL()
{
    // Any answer but Yes ends here. The second message only informs and has no way to cancel.
    if (ask(QStringLiteral("Do you understand the SQL Language? If you don't know what SQL is, don't even continue.\n"),
            QStringLiteral("Vondrel - SQL"), MsgIcon::Exclamation, MsgButtons::YesNo, 1) != MsgAnswer::Yes)
        return;
    platform::MessageBox::show(QStringLiteral("Keep in mind... all info you execute will be immediate... there's no "
                                              "going back if it runs without errors. All changes are final!"),
                               QStringLiteral("Vondrel - SQL"), MsgIcon::Information, MsgButtons::Ok);
    ShowDirectSQL();
}

ShutDown::Steps MDIMain::shutDownSteps()
{
    // Hands over three callables: closing the windows, with false when one stays open, saving the
    // placement, and compacting. They capture this, so they must not be called after the window is
    // gone.
    return ShutDown::Steps{[this] { return closeOtherWindows(); }, [this] { savePlacement(); },
                           [this] {
                               if (compactRepair) {
                                   compactRepair();
                               } else {
                                   auto f = std::make_unique<CFormat>();
                                   f->CompactRepair();
                               }
                           }};
}

void MDIMain::doCompactRepair()
{
    const QString title = QStringLiteral("Vondrel - Compact/Repair");
    // Compaction replaces the file: never under a window that is still using it.
    const QStringList users = DbConnection::openOwners(CatalogFilePath());
    if (!users.isEmpty()) {
        // Named as the user knows them: by the window's title, never its internal name.
        QStringList named;
        // An owner is looked up as a form name. One with no loaded window is described as another
        // task, and a window without a title gets a general phrase.
        for (const QString &owner : users) {
            const QWidget *w = LoadedForm(owner);
            const QString shown = !w                          ? QStringLiteral("another task of Vondrel")
                                  : w->windowTitle().isEmpty() ? QStringLiteral("an open window")
                                                               : QStringLiteral("the %1 window").arg(w->windowTitle());
            // Owners that read the same are listed once: two untitled windows give "an open
            // window" a single time.
            if (!named.contains(shown))
                named << shown;
        }
        platform::MessageBox::show(
            QStringLiteral("The catalogue is in use by %1. Close the windows that use it, then compact it again.")
                .arg(named.join(QStringLiteral(", "))),
            title, MsgIcon::Exclamation);
        return;
    }
    bool ok = false;
    QString cause;
    // A callable that has been set replaces the built-in compaction. It returns only success or
    // failure, so the cause stays empty and the message then carries no detail.
    if (compactRepair) {
        ok = compactRepair();
    } else {
        auto f = std::make_unique<CFormat>();
        ok = f->CompactRepair();
        cause = f->CompactError();
    }
    if (ok)
        platform::MessageBox::show(QStringLiteral("Database Successfully compacted and repaired."), title,
                                   MsgIcon::Information);
    else
        platform::MessageBox::show(QStringLiteral("Problem compacting database...") +
                                       (cause.isEmpty() ? QString() : QStringLiteral("\n\n") + cause),
                                   title, MsgIcon::Exclamation);
}

QList<QWidget *> MDIMain::openWindows() const
{
    QList<QWidget *> out;
    // A closed child may merely be hidden and remain in the area's list, so visibility decides
    // what counts as open.
    for (QMdiSubWindow *sub : m_mdi->subWindowList())
        if (sub->isVisible())
            out << sub;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        // The main window itself, menus, popups and tool tips are left out; otherwise
        // closeOtherWindows would try to close them and could never report that all is closed.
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
            // A null pointer means the window was deleted while an earlier one was closing; a
            // hidden one has already closed. Neither counts towards this round.
            if (!w || !w->isVisible())
                continue;
            const QString name = formNameOf(w);
            // A close that guarded reports as failed is not counted, and the round goes on with
            // the next window.
            if (!guarded(QStringLiteral("Unload ") + name, [&w] { w->close(); }))
                continue;
            // A window has closed when it is either deleted or hidden, since not every window is
            // deleted on closing.
            if (!w || !w->isVisible())
                ++closed;
        }
        if (closed == 0)
            break;
    }
    // Looks afresh instead of trusting the count. With two windows of which one refuses, round one
    // closes one, round two closes none and ends the loop, and the window left over makes the
    // result false.
    return openWindows().isEmpty();
}

void MDIMain::closeEvent(QCloseEvent *e)
{
    m_shutDown.closeEvent(e);
}

void MDIMain::doCloseAll()
{
    setUpdatesEnabled(false);
    // Painting stays off while the windows close one by one, so the area is not redrawn after
    // each. The guard turns it on again on every way out.
    const auto unlock = qScopeGuard([this] { setUpdatesEnabled(true); });
    if (CountChildForms(QString()) >= 1)
        closeOtherWindows();
    // Closing a maximised child can leave its name in the caption, so the title is put right once
    // the windows are gone.
    restoreTitle();
}

void MDIMain::restoreTitle()
{
    for (QMdiSubWindow *sub : m_mdi->subWindowList())
        if (sub->isVisible() && sub->isMaximized())
            return;  // its title is rightly shown beside this one
    // Setting the title only when it differs spares a needless change each time a child is
    // activated.
    if (windowTitle() != m_caption)
        setWindowTitle(m_caption);
}

// --- events ---------------------------------------------------------------------------

void MDIMain::keyPressEvent(QKeyEvent *e)
{
    // F1 that no working window answered with its own topic (every one has one).
    if (e->key() == Qt::Key_F1 && e->modifiers() == Qt::NoModifier) {
        if (displayHelp)
            displayHelp(1000);
        // The key is accepted even when no help callable is set, so it goes no further.
        e->accept();
        return;
    }
    QMainWindow::keyPressEvent(e);
}

bool MDIMain::event(QEvent *e)
{
    if (e->type() == QEvent::WindowActivate && m_progressShowing) {
        // The progress window goes back on top without taking the focus.
        if (QWidget *progress = LoadedForm(QStringLiteral("frmProgressVN")); progress && progress->isWindow()) {
            // Without this attribute, showing the progress window again would take the focus from
            // the main window just activated.
            progress->setAttribute(Qt::WA_ShowWithoutActivating);
            // Changing a window flag hides the window, so it is set only when missing, and the
            // show call below brings the window back.
            if (!(progress->windowFlags() & Qt::WindowStaysOnTopHint))
                progress->setWindowFlag(Qt::WindowStaysOnTopHint, true);
            progress->show();
            progress->raise();
        }
    }
    return QMainWindow::event(e);
}

// --- access ---------------------------------------------------------------------------

MDIMain *MainForm()
{
    // The existence test comes first, so MainWindow() is asked only once there is a window. The
    // cast gives null if the link is some other class, so callers must test the result.
    return MainWindowExists() ? dynamic_cast<MDIMain *>(MainWindow()) : nullptr;
}

void InstallMainWindow()
{
    // Nothing is built at this point. The lambda creates the window when it is called and runs
    // Form_Load before returning, so the caller receives a loaded window.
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
    // The main window counts too, and so does any other visible top-level widget; children inside
    // the MDI area are not top-level and are not looked at.
    const auto tops = QApplication::topLevelWidgets();
    for (QWidget *w : tops)
        if (w->isVisible())
            return true;
    return false;
}

void SetShowTipsCheck(bool on)
{
    // Changes only the tick and stores nothing itself. Without a main window it does nothing, and
    // Form_Load later sets the tick from the stored setting.
    if (MDIMain *m = MainForm())
        if (QAction *a = m->action(QStringLiteral("menuHelpShowTipsAtStartup")))
            a->setChecked(on);
}
