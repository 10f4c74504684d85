#pragma once
// Login decision and menu rights: who may use what of the main window.
#include "core/Export.h"

#include <QString>
#include <functional>

// What the user table says. A table that cannot be read is an error, never "no users".
enum class UsersState { None, Some, Error };

// Decides between free access and a required login (the "Login" setting). With false it
// only marks the user as logged out.
VN_CORE_EXPORT void ProcessLogin(bool fromStartup);
// Tells the main window the logged-in flag: whole menus and tool buttons follow it.
VN_CORE_EXPORT void EnableMenus();
// Tells the main window PermissionLevel: it shows its items by the level each needs and
// redraws the side bar. Which item needs which level is the main window's table.
VN_CORE_EXPORT void ApplySecurity();
// True when the user table holds a user; File > Login/Logout is enabled exactly then.
// A failure is logged and gives false.
VN_CORE_EXPORT bool UsersExist();
// UsersExist with the error kept apart from "no users".
VN_CORE_EXPORT UsersState CheckUsersExist();
// How the user table of a catalogue file is read (with the error text when it cannot be): the
// catalogue library installs its reader when it is loaded. Without one the table counts as
// unreadable.
VN_CORE_EXPORT void SetUsersReader(std::function<UsersState(const QString &catalog, QString *error)> reader);

// The modal login window. It sets LoggedIn and PermissionLevel and returns true when a
// user logged in. The program installs the real window; tests install their own.
VN_CORE_EXPORT void SetLoginWindow(std::function<bool()> show);
// Shows it; without one installed nobody can log in.
VN_CORE_EXPORT bool RunLoginWindow();

// True when a user is logged in with at least this level.
VN_CORE_EXPORT bool HasRight(qint32 level);

// Levels of the rights that are not levels of a user.
constexpr qint32 kLevelAddMovie = 2;
