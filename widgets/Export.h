#pragma once
// VN_WIDGETS_EXPORT marks what leaves the library; everything else is hidden. The build generates it.
#include "widgets/Exports.h"
