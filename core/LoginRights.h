#pragma once
// Login decision and menu rights.
#include "core/Export.h"

// Decides between free access and a required login (Login setting).
VN_CORE_EXPORT void ProcessLogin(bool fromStartup);
// Enables menus and tool buttons by the logged-in flag.
VN_CORE_EXPORT void EnableMenus();
// Shows or hides menu items, tool buttons and side-bar items by PermissionLevel.
VN_CORE_EXPORT void ApplySecurity();
