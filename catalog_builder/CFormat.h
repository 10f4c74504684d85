#pragma once
// The catalogue database builder.
#include "catalog_builder/Export.h"

class VN_BUILDER_EXPORT CFormat {
public:
    bool CreateDB(bool DeleteDBIfExist);
    // True when tables were created.
    bool CreateDBStruct();
    bool CompactRepair();
};
