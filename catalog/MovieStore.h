#pragma once
// Reads and whole changes of the movie tables. Each function opens its own connection to the
// catalogue file it is given (G().CatalogConnectString for the program's own), runs one
// transaction where it changes anything, and returns an Outcome whose error text (empty on
// success) is for the caller to log and show. After a failure nothing was changed.
#include "catalog/Export.h"
#include "catalog/MovieRecord.h"
#include "catalog/Outcome.h"

#include <QDateTime>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>

namespace catalog {

// The movie with that ID, its cast (by `ID`) and crew (by `TID`) in stored order; the value
// is nullopt when no row has the ID, or, when a title is given, when the row's title differs
// (compared as the catalogue compares titles: ASCII letters without regard to case). Opens
// the file read-only, so any catalogue can be read.
VN_CATALOG_EXPORT Outcome<std::optional<MovieRecord>> LoadMovie(const QString &catalog, qint32 id,
                                                                const std::optional<QString> &title = std::nullopt);

// What StoreMovie writes into that column of Vondrel for the movie; nullopt when it writes
// nothing there (also for a name that is no column). For this library's own use.
std::optional<QVariant> MovieColumnValue(const MovieRecord &movie, const QString &column);

// Stores a new movie (ID 0) or over the stored one (ID > 0): the row, then the cast and
// crew, which replace those stored. `Modified` is set to now and `Uploaded` to false (a
// stored movie is a changed one); optional columns that hold nullopt are not written. The
// value is the movie's ID. Storing over an ID that no row has fails.
VN_CATALOG_EXPORT Outcome<qint32> StoreMovie(const QString &catalog, const MovieRecord &movie);

// Moves the movie, its crew and its cast into DeletedMovies, DeletedPeopleList and
// DeletedActorCharacterList. Fails when no row has the ID. Loans and cover files stay.
VN_CATALOG_EXPORT Outcome<void> DeleteMovie(const QString &catalog, qint32 id);

// Sets the movie's `Status`; fails when no row has the ID. The program passes no title: a
// title is a test seam, and then the row's title must be that one (compared as LoadMovie
// compares it).
VN_CATALOG_EXPORT Outcome<void> SetMovieStatus(const QString &catalog, qint32 id, MovieStatus status,
                                               const std::optional<QString> &title = std::nullopt);

// Appends to `VondrelCopy` every row of `Vondrel` modified at or after `since` (the start of
// the run), at shut-down. Fails without a valid time.
VN_CATALOG_EXPORT Outcome<void> CopyChangedMovies(const QString &catalog, const QDateTime &since);

// Movies per status, Null titles not counted; Null and unknown statuses count for nothing.
struct StatusCounts {
    qint32 InLibrary = 0;
    qint32 Desired = 0;
    qint32 Borrowed = 0;
    qint32 Ordered = 0;

    bool operator==(const StatusCounts &) const = default;
};
VN_CATALOG_EXPORT Outcome<StatusCounts> ReadStatusCounts(const QString &catalog);

// Writes movies as given (ID when > 0, `Modified` and `Uploaded` included) inside a
// transaction the caller holds on `db`, statements prepared once: for bulk writers such as
// the catalogue generator. A failure throws SqlFailure.
class VN_CATALOG_EXPORT MovieWriter {
public:
    explicit MovieWriter(QSqlDatabase &db);
    ~MovieWriter();
    MovieWriter(const MovieWriter &) = delete;
    MovieWriter &operator=(const MovieWriter &) = delete;

    // A new row with its cast and crew; returns its ID.
    qint32 insert(const MovieRecord &movie);
    // Over the row movie.ID, cast and crew replaced; throws when no row has the ID.
    void update(const MovieRecord &movie);

private:
    QSqlQuery &prepared(const QString &sql);
    void writePeople(const MovieRecord &movie, qint32 id);

    QSqlDatabase &m_db;
    QHash<QString, std::shared_ptr<QSqlQuery>> m_statements;
};

} // namespace catalog
