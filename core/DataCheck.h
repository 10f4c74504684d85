#pragma once
// Status-bar counts and the start-up data check.
#include "core/Export.h"

#include <QtGlobal>

// Writes the counts into the main window's status bar; In Library + Borrowed, -1 on failure.
VN_CORE_EXPORT qint32 MovieCounts();
// Repairs running times at start-up.
VN_CORE_EXPORT void VerifyData();
