#pragma once
// The one table of rights: the level each command of the main window needs. The main
// window shows, enables and runs its menu items, tool buttons and side-bar items by it;
// core only keeps the login decision and the levels.
#include <QtGlobal>

// Everything the menus, the tool bar and the side bar can ask for.
enum class MainCommand {
    LoginLogout, OpenOtherDB, Exit,
    AddMovie, ViewExisting, Search, Borrowed,
    ReportSettings, Report,
    DirectSQL, Security, CompactRepair, Defaults, Options,
    Upload, WebSite,
    Cascade, TileHorizontal, TileVertical, Minimize, Maximize, Restore, CloseAll,
    Help, About, KnownIssues, DesiredChanges, ViewRunLog, ClearRunLog, ViewTip, ShowTips,
    PopupEdit, PopupBorrowed, PopupReturned, PopupOrdered, PopupInLibrary, PopupDelete,
};

// A command anybody may use, also without a login.
constexpr qint32 kRightAnyone = -1;

// The least PermissionLevel a logged-in user needs for the command, or kRightAnyone.
qint32 RequiredLevel(MainCommand c);
// The item of the command is shown at this level (nobody is below 0).
bool CommandShownAt(MainCommand c, qint32 level);
// The item of the command is usable in this login state (before the level is looked at).
bool CommandEnabledWhen(MainCommand c, bool loggedIn);
// The current user may run the command now.
bool CommandAllowed(MainCommand c);
