#pragma once
// VN_CATALOG_EXPORT marks what leaves the library; everything else is hidden. The build generates it.
#include "catalog/Exports.h"
