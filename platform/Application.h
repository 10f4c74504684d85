#pragma once
// The program towards the desktop: its name, and handing addresses to the user's programs.
// No display name is set: Qt would append it to every window title that does not already
// end with it ("Vondrel - Quit — Vondrel"), and message boxes and windows carry exactly
// their own titles.
#include "platform/Export.h"

#include <QUrl>
#include <functional>

namespace platform {

VN_PLATFORM_EXPORT void nameApplication();

// Hands an address to the desktop, which opens it in the user's program for it (a web page,
// local or not, in the web browser). `failed` runs, at once or a moment later, when nothing
// opened it: xdg-open is missing or reports that it failed. Without `failed` the user is told
// which page did not open (ReportUnopenedUrl), so that they can open it by hand.
VN_PLATFORM_EXPORT void OpenUrl(const QUrl &url, std::function<void()> failed = {});
// Says that the page did not open, naming it as the user can type it into a browser.
void ReportUnopenedUrl(const QUrl &url);
// The address as a user would type it: a local file by its path where that says it all.
VN_PLATFORM_EXPORT QString AddressForUser(const QUrl &url);

// How addresses reach the desktop; tests replace it (an empty launcher restores xdg-open).
using UrlLauncher = std::function<void(const QUrl &url, std::function<void()> failed)>;
VN_PLATFORM_EXPORT void SetUrlLauncher(UrlLauncher launcher);
// The desktop's launcher: xdg-open, watched for a failure it reports soon after it starts.
VN_PLATFORM_EXPORT void LaunchWithXdgOpen(const QUrl &url, std::function<void()> failed);

} // namespace platform
