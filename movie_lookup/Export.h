#pragma once
// VN_LOOKUP_EXPORT marks what leaves the library; everything else is hidden. The build generates it.
#include "movie_lookup/Exports.h"
