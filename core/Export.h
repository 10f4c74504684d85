#pragma once
// VN_CORE_EXPORT marks what leaves the library; everything else is hidden. The build generates it.
#include "core/Exports.h"
