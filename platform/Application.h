#pragma once
// The program's name towards the desktop. No display name is set: Qt would append it to
// every window title that does not already end with it ("Vondrel - Quit — Vondrel"), and
// message boxes and windows carry exactly their own titles.
#include "platform/Export.h"

namespace platform {

VN_PLATFORM_EXPORT void nameApplication();

} // namespace platform
