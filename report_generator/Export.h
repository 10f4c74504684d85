#pragma once
// VN_PAGES_EXPORT marks what leaves the library; everything else is hidden. The build generates it.
#include "report_generator/Exports.h"
