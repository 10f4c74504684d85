#pragma once
// The system log stands in for the application event log.
#include "platform/Export.h"

#include <QString>

namespace platform {

// level: 1 error, 2 warning, 4 information, anything else notice.
VN_PLATFORM_EXPORT void writeEventLog(int level, const QString &line);

} // namespace platform
