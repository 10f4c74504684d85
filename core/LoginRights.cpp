#include "core/LoginRights.h"

#include "core/Globals.h"
#include "core/MainWindowLink.h"
#include "core/Registry.h"
#include "core/RunLog.h"
#include "platform/MessageBox.h"


namespace {

std::function<bool()> &loginWindow()
{
    static std::function<bool()> f;
    return f;
}

std::function<UsersState(const QString &, QString *)> &usersReader()
{
    static std::function<UsersState(const QString &, QString *)> f;
    return f;
}

// The main window when it exists; these routines never create it.
MainWindowLink *mainWindow()
{
    return MainWindowExists() ? MainWindow() : nullptr;
}

void setLoginItemEnabled(bool on)
{
    if (MainWindowLink *mw = mainWindow())
        mw->setLoginAvailable(on);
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

void SetUsersReader(std::function<UsersState(const QString &catalog, QString *error)> reader)
{
    usersReader() = std::move(reader);
}

UsersState CheckUsersExist()
{
    QString error = QStringLiteral("No reader of the user table is installed.");
    const UsersState state = usersReader() ? usersReader()(G().CatalogConnectString, &error) : UsersState::Error;
    if (state == UsersState::Error)
        RecordLog(QString(), QStringLiteral("UsersExist"), error, LogLevel::Error);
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
    const qint32 login = GetRegNumber(QStringLiteral("Login"), QString(), -666);
    const bool firstRun = login == -666;
    if (!g.CatalogProblem.isEmpty()) {
        // The start-up has told the user what is wrong with the catalogue file; whatever its
        // user list holds, or fails to give, says nothing about who may log in.
        setLoginItemEnabled(false);
        if (login == 0) {
            freeAccess();
        } else {
            noAccess();
            RecordLog(QString(), QStringLiteral("ProcessLogin"),
                      QStringLiteral("Nobody can log in while the catalogue cannot be used."), LogLevel::Warning);
        }
        return;
    }
    const UsersState users = CheckUsersExist();

    if (login == 0) {
        freeAccess();
    } else if (users == UsersState::Error) {
        // Whether a login is needed cannot be known: nobody gets in.
        noAccess();
        RecordLog(QString(), QStringLiteral("ProcessLogin"),
                  QStringLiteral("The list of users could not be read, so nobody can log in. "
                                 "Check the catalogue file and start the program again."),
                  LogLevel::Error, false, true);
    } else if (users == UsersState::Some) {
        // Users exist: a login is required, also when the setting is missing.
        RunLoginWindow();
    } else if (firstRun) {
        SaveRegSetting(QStringLiteral("Login"), QString(), 0, QString(), SettingKind::Number);
        freeAccess();
        setLoginItemEnabled(false);
    } else {
        platform::MessageBox::show(
            QStringLiteral("Login required, but no users exist! Please add users. Required login has be removed."),
            QStringLiteral("Vondrel - Required Login"), platform::MsgIcon::Information);
        SaveRegSetting(QStringLiteral("Login"), QString(), 0, QString(), SettingKind::Number);
        freeAccess();
    }
}

void EnableMenus()
{
    if (MainWindowLink *mw = mainWindow())
        mw->applyLogin(G().LoggedIn);
}

void ApplySecurity()
{
    if (MainWindowLink *mw = mainWindow())
        mw->applyRights(G().PermissionLevel);
}
