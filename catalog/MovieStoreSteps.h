#pragma once
// Storing a movie whose columns depend on the row as it is stored: the status rule of the
// record editor reads the stored status, and the cover file names need the movie's ID,
// which a new movie only has once its row exists. Everything runs in one transaction.
#include "catalog/Export.h"
#include "catalog/MovieRecord.h"
#include "catalog/Outcome.h"

#include <QString>
#include <functional>
#include <optional>

namespace catalog {

// The stored row's columns that the steps read; all nullopt for a new movie.
struct StoredColumns {
    bool Exists = false;
    std::optional<MovieStatus> Status;
    std::optional<QString> FrontCoverID;
    std::optional<QString> BackCoverID;
};

struct StoreSteps {
    // Before the row is written; may change what is written (nullopt leaves a column as it is).
    std::function<void(const StoredColumns &stored, MovieRecord &movie)> beforeWrite;
    // Once the row has its ID, before the commit: the cover columns to write (nullopt keeps
    // the column). Throwing rolls the whole store back, whatever is thrown: an SqlFailure or
    // any std::exception (the record editor throws std::runtime_error when a cover cannot be
    // placed); its text becomes the outcome's error.
    std::function<void(qint32 id, const StoredColumns &stored, std::optional<QString> &front,
                       std::optional<QString> &back)>
        covers;
};

// What the row holds after the store.
struct StoredMovie {
    qint32 ID = 0;
    std::optional<MovieStatus> Status;
    std::optional<QString> Title;
};

// Stores as StoreMovie does (new for ID 0, over the row for ID > 0, `Modified` now,
// `Uploaded` false, cast and crew replaced), running the steps inside the transaction.
VN_CATALOG_EXPORT Outcome<StoredMovie> StoreMovieWithSteps(const QString &catalog, const MovieRecord &movie,
                                                           const StoreSteps &steps);

// A value of a movie that its lookup list does not hold: an entry removed from the list
// meanwhile (by the list editor), which the catalogue's key then refuses.
struct UnlistedValue {
    QString Column;  // the movie's column (Studio, Genre ...), or Position for a crew entry
    QString List;    // the list table the column refers to
    QString Value;

    bool operator==(const UnlistedValue &) const = default;
};

// The first of the movie's values that its list lacks: the lookup columns in the table's
// order, then the crew's positions; nullopt when every one is listed. Opens the file read-only.
VN_CATALOG_EXPORT Outcome<std::optional<UnlistedValue>> FindUnlistedValue(const QString &catalog,
                                                                        const MovieRecord &movie);

} // namespace catalog
