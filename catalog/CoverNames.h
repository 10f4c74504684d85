#pragma once
// The names a store gives the cover files it writes into the picture folder, and the
// start-up's tidying of the files a store that never finished (a killed program) left there.
#include "catalog/Export.h"
#include "catalog/Outcome.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace catalog {

// "new_cover_XXXXXX.jpg": the file template a chosen picture is copied under before its movie
// has an ID, with the picture's own extension (none when `suffix` is empty).
VN_CATALOG_EXPORT QString StagedCoverTemplate(const QString &suffix);

// "tid42_f.jpg": the cover's file name in the picture folder, with the extension of the
// source file (none when the source file name has none). A variant above 0 gives another
// name for the same cover ("tid42_f_1.jpg"), used while the first one still holds the
// picture being replaced.
VN_CATALOG_EXPORT QString CoverFileName(qint32 id, bool front, const QString &source, int variant = 0);

// True for a name of either kind above: a file a store wrote.
VN_CATALOG_EXPORT bool IsStoreCoverName(const QString &fileName);

// Removes from `folder` the regular files with a store's name that were last written before
// `writtenBefore` and that no row of the catalogue names (any table's FrontCoverID or
// BackCoverID, by file name, so a row naming the file in another folder keeps it too). Runs
// while holding the catalogue's write lock, so no store is between placing a cover and its
// commit. The value lists the names removed; when the rows cannot be read, nothing is removed.
VN_CATALOG_EXPORT Outcome<QStringList> RemoveUnusedCoverFiles(const QString &catalog, const QString &folder,
                                                              const QDateTime &writtenBefore);

} // namespace catalog
