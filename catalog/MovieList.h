#pragma once
// The library tree's bulk read: the formats a catalogue holds and the movies a query
// selects, in title order, through one read-only connection and forward-only queries.
#include "catalog/Export.h"
#include "catalog/MovieQuery.h"
#include "catalog/MovieRecord.h"
#include "catalog/Outcome.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVector>
#include <atomic>
#include <functional>
#include <optional>

namespace catalog {

// One listed movie.
struct MovieListEntry {
    qint32 ID = 0;
    QString Title;                      // a Null title reads as empty
    QString Format;                     // a Null format reads as empty
    std::optional<MovieStatus> Status;  // nullopt for Null or a value that is no whole number

    bool operator==(const MovieListEntry &) const = default;
};

struct MovieList {
    // Every format of `Vondrel`, whatever the statement selects: each stored spelling once
    // (letter case kept), in the order of CompareText; Null reads as empty.
    QStringList Formats;
    QVector<MovieListEntry> Movies;  // in title order (CompareText)
};

// Reads the list from the catalogue file, opened read-only: the movies the query selects, in
// title order (CompareText; equal titles in the catalogue's order). Its LIKE tests ignore the
// case of every letter (InstallSearchLike).
// `progress`, when set, is called every few hundred rows so that a window can let its events
// run. `stop`, when set, ends the read once it turns true (also within a long step of the
// engine) as a failure. After a failure the value holds what was read before it.
VN_CATALOG_EXPORT Outcome<MovieList> ReadMovieList(const QString &catalog, const MovieQuery &query = {},
                                                   const std::function<void()> &progress = {},
                                                   const std::atomic<bool> *stop = nullptr);

} // namespace catalog
