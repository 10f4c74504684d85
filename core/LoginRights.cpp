#include "core/LoginRights.h"

#include "core/Globals.h"
#include "core/MainWindowLink.h"
#include "core/Registry.h"
#include "core/RunLog.h"
#include "platform/MessageBox.h"
#include "platform/Twips.h"

#include <QAction>
#include <QMainWindow>
#include <QToolBar>
#include <QWidget>

namespace {

std::function<bool()> &loginWindow()
{
    static std::function<bool()> f;
    return f;
}

std::function<UsersState(QString *)> &usersReader()
{
    static std::function<UsersState(QString *)> f;
    return f;
}

// The main window when it exists; these routines never create it.
QMainWindow *mainWindow()
{
    if (!MainWindowExists())
        return nullptr;
    MainWindowLink *mw = MainWindow();
    return mw ? mw->window() : nullptr;
}

QAction *item(const QString &name)
{
    QMainWindow *w = mainWindow();
    return w ? w->findChild<QAction *>(name) : nullptr;
}

QToolBar *toolBar()
{
    QMainWindow *w = mainWindow();
    return w ? w->findChild<QToolBar *>(QStringLiteral("tb")) : nullptr;
}

// The tool buttons in their order on the bar (separators are not buttons).
QList<QAction *> toolButtons()
{
    QList<QAction *> out;
    if (QToolBar *tb = toolBar())
        for (QAction *a : tb->actions())
            if (!a->isSeparator())
                out << a;
    return out;
}

void setLoginItemEnabled(bool on)
{
    if (QAction *a = item(QStringLiteral("menuFileLoginLogout")))
        a->setEnabled(on);
}

void freeAccess()
{
    GlobalState &g = G();
    g.LoggedIn = true;
    g.PermissionLevel = kLevelAdmin;
}

void noAccess()
{
    GlobalState &g = G();
    g.LoggedIn = false;
    g.PermissionLevel = kLevelNoAccess;
}

struct Right {
    const char *name;
    qint32 level;
};

// Menu items and tool buttons with the level from which they are shown.
constexpr Right kMenuRights[] = {
    {"menuFile", 0},
    {"menuFileExit", 0},
    {"menuFileLoginLogout", 0},
    {"menuFileSpacer0", 0},
    {"menuHelp", 0},
    {"menuHelpAboutVondrel", 0},
    {"menuMovies", 1},
    {"menuMoviesSearch", 1},
    {"menuMoviesSpacer0", 1},
    {"menuMoviesViewExisting", 1},
    {"menuMoviesAddMovie", kLevelAddMovie},
    {"menuTools", kLevelUpdateDefaults},
    {"menuToolsOptions", kLevelUpdateDefaults},
    {"menuToolsSecuritySettings", kLevelSecurity},
    {"menuToolsSpacer0", kLevelSecurity},
    // Items that would otherwise be open to every level of their menu.
    {"menuMoviesBorrowed", kLevelAddMovie},
    {"menuReports", 1},
    {"menuToolsDirectSQL", kLevelSecurity},
    {"menuOnline", 1},
};

constexpr Right kToolRights[] = {
    {"tbView", 1},
    {"tbAddMovie", kLevelAddMovie},
    {"tbBorrowed", kLevelAddMovie},
    {"tbOptions", kLevelUpdateDefaults},
    {"tbSecurity", kLevelSecurity},
    {"tbExit", 0},
};

} // namespace

void SetLoginWindow(std::function<bool()> show)
{
    loginWindow() = std::move(show);
}

bool RunLoginWindow()
{
    if (!loginWindow()) {
        noAccess();
        return false;
    }
    const bool ok = loginWindow()();
    // A cancelled or failed login leaves nobody logged in, whatever the window left behind.
    if (!ok)
        noAccess();
    return ok && G().LoggedIn;
}

bool HasRight(qint32 level)
{
    const GlobalState &g = G();
    return g.LoggedIn && g.PermissionLevel >= level;
}

void SetUsersReader(std::function<UsersState(QString *error)> reader)
{
    usersReader() = std::move(reader);
}

UsersState CheckUsersExist()
{
    QString error = QStringLiteral("No reader of the user table is installed.");
    const UsersState state = usersReader() ? usersReader()(&error) : UsersState::Error;
    if (state == UsersState::Error)
        RecordLog(QString(), QStringLiteral("UsersExist"), error, 1);
    setLoginItemEnabled(state == UsersState::Some);
    return state;
}

bool UsersExist()
{
    return CheckUsersExist() == UsersState::Some;
}

void ProcessLogin(bool fromStartup)
{
    GlobalState &g = G();
    if (!fromStartup) {
        g.LoggedIn = false;
        return;
    }
    const UsersState users = CheckUsersExist();
    const qint32 login = GetRegNumber(QStringLiteral("Login"), QString(), -666);
    const bool firstRun = login == -666;

    if (login == 0) {
        freeAccess();
    } else if (users == UsersState::Error) {
        // Whether a login is needed cannot be known: nobody gets in.
        noAccess();
        RecordLog(QString(), QStringLiteral("ProcessLogin"),
                  QStringLiteral("The list of users could not be read, so nobody can log in. "
                                 "Check the catalogue file and start the program again."),
                  1, false, true);
    } else if (users == UsersState::Some) {
        // Users exist: a login is required, also when the setting is missing.
        RunLoginWindow();
    } else if (firstRun) {
        SaveRegSetting(QStringLiteral("Login"), QString(), 0, QString(), kRegNumber);
        freeAccess();
        setLoginItemEnabled(false);
    } else {
        platform::MessageBox::show(
            QStringLiteral("Login required, but no users exist! Please add users. Required login has be removed."),
            QStringLiteral("Vondrel - Required Login"), platform::MsgIcon::Information);
        SaveRegSetting(QStringLiteral("Login"), QString(), 0, QString(), kRegNumber);
        freeAccess();
    }

    // Tool buttons of one even width.
    if (QToolBar *tb = toolBar())
        for (QAction *a : toolButtons())
            if (QWidget *b = tb->widgetForAction(a))
                b->setMinimumWidth(platform::twipsToPixels(560, b));
}

void EnableMenus()
{
    const bool on = G().LoggedIn;
    for (const char *name : {"menuMovies", "menuTools", "menuReports", "menuWindow", "menuOnline",
                             "menuFileOpenOtherDBForViewing"})
        if (QAction *a = item(QString::fromLatin1(name)))
            a->setEnabled(on);
    // Every tool button but the last (exit) follows the login.
    const QList<QAction *> buttons = toolButtons();
    for (qsizetype i = 0; i + 1 < buttons.size(); ++i)
        buttons.at(i)->setEnabled(on);
}

void ApplySecurity()
{
    const qint32 level = G().PermissionLevel;
    for (const Right &r : kMenuRights)
        if (QAction *a = item(QString::fromLatin1(r.name)))
            a->setVisible(level >= r.level);
    if (QToolBar *tb = toolBar()) {
        tb->setVisible(true);
        for (const Right &r : kToolRights)
            if (QAction *a = item(QString::fromLatin1(r.name)))
                a->setVisible(level >= r.level);
    }
    if (MainWindowExists())
        if (MainWindowLink *mw = MainWindow())
            mw->drawSideButtons();
}
