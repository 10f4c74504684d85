#pragma once
// VN_PLATFORM_EXPORT marks what leaves the library; everything else is hidden. The build generates it.
#include "platform/Exports.h"
