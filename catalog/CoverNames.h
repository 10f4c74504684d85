#pragma once
// The names a store gives the cover files it writes, and the start-up's finishing of the
// stores that a killed program left unfinished.
//
// A store copies the chosen picture into the staging folder (inside the picture folder, so a
// rename moves it) under a staged name; inside the store's transaction it renames that copy,
// still in the staging folder, to the cover's name, which the row then names in the picture
// folder; after the commit the copy moves to that name in the picture folder. The staging
// folder thus records every store that has not finished, and the picture folder holds only
// placed covers, which the start-up never lists nor removes. Every removal and move goes
// through OwnFolder (core/OwnFiles.h).
#include "catalog/Export.h"
#include "catalog/Outcome.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace catalog {

// The staging folder of the picture folder `pictures`.
VN_CATALOG_EXPORT QString CoverStagingFolder(const QString &pictures);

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

// What the start-up did with the files of unfinished stores.
struct UnfinishedCovers {
    QStringList placed;   // copies placed in a store moved to their name in the picture folder
    QStringList removed;  // copies never placed (no row can name them)
    QStringList kept;     // placed copies whose name in the picture folder is taken: left in staging
};

// Finishes the stores that a killed program left in the staging folder of `pictures`, for
// files last written before `writtenBefore` (a store running now in another instance keeps
// its own): a copy never placed is removed; a copy placed under a cover's name goes to that
// name in the picture folder when it is free, and stays in staging otherwise. Whether a row
// names it is not asked: the open catalogue may not be the one it was stored in, and a
// leftover costs disk where a removal may cost the only copy. Only the staging folder is
// listed, only regular files in it are touched, and nothing in the picture folder is ever
// removed. A staging folder that is a link or no folder is left alone and named in the error.
VN_CATALOG_EXPORT Outcome<UnfinishedCovers> FinishCoverStores(const QString &pictures, const QDateTime &writtenBefore);

} // namespace catalog
