#include "catalog_builder/CFormat.h"

bool CFormat::CreateDB(bool) { return false; }
bool CFormat::CreateDBStruct() { return false; }
bool CFormat::CompactRepair() { return false; }
