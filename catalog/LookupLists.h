#pragma once
// The lookup lists of the catalogue (StudioList, GenreList, EncodingCountryList ...).
#include "catalog/Export.h"
#include "catalog/Outcome.h"
#include "catalog/Schema.h"

#include <QString>
#include <QStringList>
#include <QVector>

namespace catalog {

struct LookupEntry {
    QString Value;           // the key column as text
    QString Detail;          // the column between key and flag: Description of GenreList, Region of
                             // EncodingCountryList; empty for the other lists
    bool IsDefault = false;  // UseDefault; false when Null or where the list has no flag

    bool operator==(const LookupEntry &) const = default;
};

// The list tables of the schema, in creation order.
VN_CATALOG_EXPORT const QStringList &LookupListTables();
// The definition of a lookup list. Throws SqlFailure for any other name, so that no other
// name ever reaches a statement.
const TableDef &LookupListDef(const QString &table);

// The entries of a list in key order (CompareText; EncodingCountryList by Region, then
// Country). A name that is not one of LookupListTables() is refused. Opens the file read-only.
VN_CATALOG_EXPORT Outcome<QVector<LookupEntry>> ReadLookupList(const QString &catalog, const QString &table);

// Adds an entry with the value as key, its other columns left to their defaults (not the
// default entry, no description). Fails when the value is already listed or too long.
VN_CATALOG_EXPORT Outcome<void> AddLookupEntry(const QString &catalog, const QString &table, const QString &value);

} // namespace catalog
