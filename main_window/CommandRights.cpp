/*
 * Answers what a command of the main window needs and whether it may be shown, enabled or run. The
 * three questions all go through RequiredLevel, which searches one constant table. Showing depends
 * on a level passed in, enabling on the login state alone, and running on the current user through
 * HasRight.
 */
#include "main_window/CommandRights.h"

#include "core/Globals.h"
#include "core/LoginRights.h"

namespace {

struct Right {
    MainCommand command;
    qint32 level;
};

using C = MainCommand;

constexpr Right kRights[] = {
    {C::LoginLogout, kRightAnyone},
    {C::OpenOtherDB, kLevelNoAccess},
    {C::Exit, kRightAnyone},
    {C::AddMovie, kLevelAddMovie},
    {C::ViewExisting, kLevelViewOnly},
    {C::Search, kLevelViewOnly},
    {C::Borrowed, kLevelAddMovie},
    {C::ReportSettings, kLevelViewOnly},
    {C::Report, kLevelViewOnly},
    {C::DirectSQL, kLevelSecurity},
    {C::Security, kLevelSecurity},
    {C::CompactRepair, kLevelUpdateDefaults},
    {C::Defaults, kLevelUpdateDefaults},
    {C::Options, kLevelUpdateDefaults},
    {C::Upload, kLevelViewOnly},
    {C::WebSite, kRightAnyone},
    {C::Cascade, kLevelNoAccess},
    {C::TileHorizontal, kLevelNoAccess},
    {C::TileVertical, kLevelNoAccess},
    {C::Minimize, kLevelNoAccess},
    {C::Maximize, kLevelNoAccess},
    {C::Restore, kLevelNoAccess},
    {C::CloseAll, kLevelNoAccess},
    {C::Help, kRightAnyone},
    {C::About, kRightAnyone},
    {C::KnownIssues, kRightAnyone},
    {C::DesiredChanges, kRightAnyone},
    {C::ViewRunLog, kRightAnyone},
    {C::ClearRunLog, kRightAnyone},
    {C::ViewTip, kRightAnyone},
    {C::ShowTips, kRightAnyone},
    {C::PopupEdit, kLevelAddMovie},
    {C::PopupBorrowed, kLevelAddMovie},
    {C::PopupReturned, kLevelAddMovie},
    {C::PopupOrdered, kLevelAddMovie},
    {C::PopupInLibrary, kLevelAddMovie},
    {C::PopupDelete, kLevelAddMovie},
};

} // namespace

qint32 RequiredLevel(MainCommand c)
{
    // The first match wins, so a second row for the same command would have no effect.
    for (const Right &r : kRights)
        if (r.command == c)
            return r.level;
    return kLevelAdmin;  // a command missing from the table is for nobody but the administrator
}

bool CommandShownAt(MainCommand c, qint32 level)
{
    // kRightAnyone is -1 and is lifted to 0 here, so such an item shows from level 0 up and a
    // negative level shows nothing.
    return level >= qMax(RequiredLevel(c), 0);
}

bool CommandEnabledWhen(MainCommand c, bool loggedIn)
{
    return loggedIn || RequiredLevel(c) == kRightAnyone;
}

bool CommandAllowed(MainCommand c)
{
    const qint32 need = RequiredLevel(c);
    // HasRight is asked only for a real level, never for the -1 marker.
    return need == kRightAnyone || HasRight(need);
}
