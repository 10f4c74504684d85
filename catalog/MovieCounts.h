#pragma once
// The status-bar counts of the catalogue.
#include "catalog/Export.h"

#include <QString>

// Counts the titles per status of the catalogue file into panel 1 of the main window's status bar (also when
// the catalogue has become empty: the panel is then cleared). Returns In Library +
// Borrowed, -1 after a failure (logged).
VN_CATALOG_EXPORT qint32 MovieCounts(const QString &catalogFile);
