#pragma once
// The lookup list editor's change set: kept in memory while the user edits, written here in
// one short transaction when the user applies or confirms it.
#include "catalog/Export.h"
#include "catalog/Outcome.h"

#include <QString>
#include <QVector>

namespace catalog {

// One change to one entry of a lookup list.
struct ListChange {
    enum class Kind {
        Add,         // a new entry: key, detail, flag
        Update,      // detail and flag of the entry with that key (the key itself stays)
        SetDefault,  // the flag of the entry with that key, nothing else
        Remove,      // the entry with that key
    };
    Kind kind = Kind::Add;
    QString table;           // one of LookupListTables()
    QString key;             // the key column; matched without regard to case, as the table's key
    QString detail;          // Add/Update: Description of GenreList, Region of EncodingCountryList;
                             // ignored for the other lists
    bool isDefault = false;  // Add/Update/SetDefault: UseDefault

    bool operator==(const ListChange &) const = default;
};

// Writes the changes in their order in one transaction: all of them or none. The error says
// what failed. An update, flag change or removal that finds no entry fails, as
// does a removal of an entry that rows of the catalogue use, an empty key, a value longer
// than its column and a set that leaves the owner list empty. *failedAt (when given) gets the
// index of the change that failed, -1 when the failure was no single change's.
VN_CATALOG_EXPORT Outcome<void> WriteListChanges(const QString &catalog, const QVector<ListChange> &changes,
                                                 int *failedAt = nullptr);

// The text of the refusal of a set that would leave the catalogue without an owner.
VN_CATALOG_EXPORT QString NoOwnerLeftText();

// How many rows of the catalogue refer to the entry (movies, for the lists the editor keeps).
// Opens the file read-only.
VN_CATALOG_EXPORT Outcome<qint64> CountEntryUses(const QString &catalog, const QString &table, const QString &key);

} // namespace catalog
