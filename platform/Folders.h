#pragma once
// Where the program keeps and finds its files.
#include "platform/Export.h"

#include <QString>

namespace platform {

// The writable application folder: $VONDREL_HOME when set, otherwise the per-user data
// folder. Created when missing. Never ends with a separator.
VN_PLATFORM_EXPORT QString appFolder();

// The read-only folder of delivered data: <program>/../share/vondrel (build tree and install).
VN_PLATFORM_EXPORT QString shareFolder();

// A delivered file or folder: the user's own copy in the application folder wins, then
// the share folder. Returns the application-folder path when neither exists.
VN_PLATFORM_EXPORT QString deliveredPath(const QString &relative);

// appFolder() + "/" + relative.
VN_PLATFORM_EXPORT QString appPath(const QString &relative);

} // namespace platform
