#pragma once
// VN_BUILDER_EXPORT marks what leaves the library; everything else is hidden. The build generates it.
#include "catalog_builder/Exports.h"
