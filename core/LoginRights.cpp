#include "core/LoginRights.h"

#include "core/Globals.h"
#include "core/Registry.h"

// Free access until the login window and the rights of the main window exist.
void ProcessLogin(bool)
{
    GlobalState &g = G();
    if (GetRegNumber(QStringLiteral("Login"), QString(), -666) == -666)
        SaveRegSetting(QStringLiteral("Login"), QString(), 0, QString(), kRegNumber);
    g.PermissionLevel = kLevelAdmin;
    g.LoggedIn = true;
}

void EnableMenus() {}

void ApplySecurity() {}
