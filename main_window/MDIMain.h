#pragma once
#include "core/MainWindowLink.h"
#include "main_window/CommandRights.h"
#include "main_window/Forms.h"
#include "main_window/MovieActions.h"
#include "main_window/MovieUpload.h"
#include "main_window/ShutDown.h"
#include "widgets/MainFrame.h"

#include <QMainWindow>
#include <QHash>
#include <QTimer>
#include <functional>

class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QToolBar;
class AdvProgressBar;
class SideBar;

// The program's main window: menus, tool bar, side bar, the area that holds the working
// windows, the status bar with the title counts, and the movie popup menu's items. Its close
// request shuts the program down.
class MDIMain : public QMainWindow, public MainWindowLink, public MainFrame {
    Q_OBJECT
    // Set by the progress window while it is shown.
    Q_PROPERTY(bool ProgressShowing READ ProgressShowing WRITE setProgressShowing)
public:
    using Command = MainCommand;
    using CloseMode = ShutDown::CloseMode;

    explicit MDIMain(QWidget *parent = nullptr);
    ~MDIMain() override;

    // MainFrame
    QMainWindow *window() override { return this; }
    QMdiArea *mdiArea() override { return m_mdi; }
    // MainWindowLink
    void setLanguageItem(int index, const QString &name, bool current) override;
    void setStatusText(int panel, const QString &text) override;
    void applyLogin(bool loggedIn) override;
    void applyRights(qint32 level) override;
    void setLoginAvailable(bool on) override;
    QString statusText(int panel) const;

    // Captions, font, placement, side bar and progress bar; then shows the window.
    void Form_Load();

    // The movie popup: its menu (built with the other menus), its movie and its actions.
    MovieActions &moviePopup() { return m_moviePopup; }

    bool ProgressShowing() const { return m_progressShowing; }
    void setProgressShowing(bool on) { m_progressShowing = on; }

    // Sends every movie not yet uploaded to the online movie data service (MovieUpload::run).
    bool UploadMovies(bool beforeLookup = false) { return m_upload.run(beforeLookup); }
    // Rebuilds the side bar for the current PermissionLevel.
    void DrawSideButtons();

    // A menu item, tool button or drop-down item by its object name.
    QAction *action(const QString &name) const;
    QToolBar *toolBar() const { return tb; }
    SideBar *sideBar() const { return vblb; }
    AdvProgressBar *progressBar() const { return pb; }

    // Runs a command when the current user may; `source` names the item for the log.
    void runCommand(Command c, const QString &source, int reportCode = 0);

    // Closes every window but this one, each with its own close handling, also those
    // that a closing window opens again. False when a window stayed open.
    bool closeOtherWindows();

    // Close requests. A request that arrives while a long operation runs waits for it.
    void requestClose(CloseMode mode) { m_shutDown.requestClose(mode); }
    bool closePending() const { return m_shutDown.closePending(); }
    void retryPendingClose() { m_shutDown.retryPendingClose(); }  // one tick of that wait
    bool shutDownDone() const { return m_shutDown.done(); }
    // A shut-down that asks no questions is under way.
    bool closingUnasked() const { return m_shutDown.closingUnasked(); }
    // The program quits its event loop after the shut-down (tests leave it off).
    void setQuitAfterShutDown(bool on) { m_shutDown.setQuitAfterShutDown(on); }
    // Keeps the window's placement for the next start.
    void savePlacement();

    // Outside effects, replaceable in tests.
    std::function<bool()> compactRepair;           // the catalogue builder's compaction
    std::function<void()> openMovieSite;           // the movie site's home page
    std::function<void(int)> displayHelp;          // the help file at a topic

protected:
    void closeEvent(QCloseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    bool event(QEvent *e) override;

private:
    QMenu *addMenu(QWidget *parent, const char *name, const char *designed, int entry);
    QAction *addItem(QMenu *menu, const char *name, const char *designed, int entry, Command c, int reportCode = 0);
    void addSeparator(QMenu *menu, const char *name);
    QAction *addToolButton(const char *name, int entry, Command c);
    void buildMenus();
    void buildToolBar();
    void LoadMenuCaptions();
    void LoadToolbarCaptions();
    void restorePlacement();
    void placeFirstTime();
    void updateToolSeparators();
    void fitMenuSeparators(QMenu *menu);
    struct MenuState {
        bool hasCommands = false;
        bool anyShown = false;
        bool anyForAnyone = false;
    };
    MenuState menuState(QMenu *menu) const;
    QList<QMenu *> ownMenus() const;
    void fillWindowList();
    void tileChildren(Qt::Orientation o);
    void bringToFront(const QString &formName);
    QList<QWidget *> openWindows() const;

    void doLoginLogout();
    void doOpenOtherDB();
    void doReport(int code);
    void doClearRunLog();
    void doShowTips();
    void doDirectSQL();
    void doCompactRepair();
    void doCloseAll();
    void restoreTitle();
    void sideItemClicked(const QString &key);

    QMdiArea *m_mdi = nullptr;
    QToolBar *tb = nullptr;
    SideBar *vblb = nullptr;
    AdvProgressBar *pb = nullptr;
    QLabel *m_counts = nullptr;
    QWidget *pic = nullptr;
    QMenu *menuLanguages = nullptr;
    QMenu *menuWindowList = nullptr;
    QMenu *tbViewMenu = nullptr;
    struct Captioned {
        QAction *action;
        int entry;
    };
    QList<Captioned> m_menuCaptions;
    QList<Captioned> m_toolCaptions;
    // Every action that runs a command, with its command (the rights table applies to them).
    QHash<QAction *, Command> m_commandOf;

    MovieActions m_moviePopup;
    QString m_caption = QStringLiteral("Vondrel");  // the window's own title
    QString m_sideGroup;  // the side-bar group the user opened last
    bool m_progressShowing = false;
    ShutDown::Steps shutDownSteps();
    ShutDown m_shutDown{*this, shutDownSteps()};
    MovieUpload m_upload{m_shutDown};
};

// Where the main window goes when no placement is kept: most of the available screen area,
// centred, but never below its minimum where the screen allows it. It is then shown
// maximised; this is the size it takes when the user restores it.
QRect FirstStartGeometry(const QRect &available, const QSize &minimum);

// The main window when it exists (never creates it).
MDIMain *MainForm();
