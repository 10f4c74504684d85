#pragma once
// The cover pictures of a store: each chosen picture is copied into the staging folder before
// the catalogue is written to, takes the cover's name there once the movie has its ID, goes
// to the picture folder once the store is committed, and only then does the copy it replaces
// go. A killed store is finished at the next start (catalog::FinishCoverStores).
#include "catalog/Outcome.h"

#include <QString>
#include <optional>

namespace editor {

// One cover on its way into the picture folder.
struct StagedCover {
    bool write = false;  // the column is written ("" for an emptied box)
    QString source;      // the chosen picture
    QString staged;      // our copy under a name of its own, until it is placed
    QString placing;     // the copy under the cover's name in the staging folder, until the commit
    QString placed;      // its place in the picture folder, which the row names
    QString old;         // what the column held before the store
};

// Where the covers are kept.
QString PicturesFolder();

// The cover a box names, copied under a name of its own. An unchanged cover of an edited
// movie is not written; an emptied box writes the empty text. The error says why the
// picture cannot be used.
catalog::Outcome<StagedCover> StageCover(const QString &typed, const QString &loaded, bool editMode);

// Once the row has its ID: the cover's column to write (nullopt keeps it); the copy takes the
// cover's name in the staging folder. The error says the picture could not be placed.
catalog::Outcome<std::optional<QString>> PlaceCover(StagedCover &cover, bool front, qint32 id,
                                                    const std::optional<QString> &stored);

// After the store: copies no row names are removed; a stored store moves its copies to the
// picture folder and removes the picture folder's copy that the new cover replaced.
void SettleCovers(StagedCover (&covers)[2], bool stored);

} // namespace editor
