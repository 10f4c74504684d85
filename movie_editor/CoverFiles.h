#pragma once
// The cover pictures of a store: each chosen picture is copied into the picture folder before
// the catalogue is written to, takes the cover's name once the movie has its ID, and the copy
// it replaces goes only once the store is committed.
#include "catalog/Outcome.h"

#include <QString>
#include <optional>

namespace editor {

// One cover on its way into the picture folder.
struct StagedCover {
    bool write = false;  // the column is written ("" for an emptied box)
    QString source;      // the chosen picture
    QString staged;      // our copy under a name of its own, until it is placed
    QString placed;      // the copy under the cover's name
    QString old;         // what the column held before the store
};

// Where the covers are kept.
QString PicturesFolder();

// The cover a box names, copied under a name of its own. An unchanged cover of an edited
// movie is not written; an emptied box writes the empty text. The error says why the
// picture cannot be used.
catalog::Outcome<StagedCover> StageCover(const QString &typed, const QString &loaded, bool editMode);

// Once the row has its ID: the cover's column to write (nullopt keeps it); the copy takes the
// cover's name. The error says the picture could not be placed.
catalog::Outcome<std::optional<QString>> PlaceCover(StagedCover &cover, bool front, qint32 id,
                                                    const std::optional<QString> &stored);

// After the store: copies no row names are removed; a stored store removes the picture
// folder's copy that the new cover replaced.
void SettleCovers(StagedCover (&covers)[2], bool stored);

} // namespace editor
