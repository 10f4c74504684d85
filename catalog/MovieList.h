#pragma once
// The library tree's bulk read: the formats a catalogue holds and the movies a query
// selects, in title order, through one read-only connection and forward-only queries.
#include "catalog/Export.h"
#include "catalog/MovieQuery.h"
#include "catalog/MovieRecord.h"
#include "catalog/Outcome.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVector>
#include <atomic>
#include <functional>
#include <initializer_list>
#include <iterator>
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

// The listed movies, held compactly for a list of hundreds of thousands: every title in one
// UTF-8 text as the catalogue gave it, and per movie its ID, where its title lies, its format
// (one of the few kept once) and its status. A movie reads as a MovieListEntry, or its parts
// one by one; a title becomes a QString only when asked for.
class VN_CATALOG_EXPORT MovieEntries {
public:
    MovieEntries() = default;
    MovieEntries(std::initializer_list<MovieListEntry> entries);

    qsizetype size() const { return m_slots.size(); }
    bool isEmpty() const { return m_slots.isEmpty(); }
    // Room for the movies and their titles' bytes.
    void reserve(qsizetype movies, qsizetype titleBytes = 0);
    void push_back(const MovieListEntry &e);
    // A movie from its parts: the title as UTF-8 and the format as an index that formatIndex
    // gave.
    void appendUtf8(qint32 id, QByteArrayView title, int format, std::optional<MovieStatus> status);
    // The index of a format text among the formats kept, kept now when new.
    int formatIndex(const QString &format);

    MovieListEntry at(qsizetype i) const;
    MovieListEntry first() const { return at(0); }
    qint32 id(qsizetype i) const { return m_slots.at(i).id; }
    QString title(qsizetype i) const;
    QByteArrayView titleUtf8(qsizetype i) const;
    int format(qsizetype i) const { return m_slots.at(i).format; }
    std::optional<MovieStatus> status(qsizetype i) const;
    // Every format text the movies name, by index.
    const QStringList &formats() const { return m_formats; }

    // Into title order (CompareText); equal titles keep their order.
    void sortByTitle();

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = MovieListEntry;
        using difference_type = qsizetype;
        using pointer = void;
        using reference = MovieListEntry;
        const_iterator() = default;
        const_iterator(const MovieEntries *entries, qsizetype i)
            : m_entries(entries), m_i(i) {}
        MovieListEntry operator*() const { return m_entries->at(m_i); }
        const_iterator &operator++()
        {
            ++m_i;
            return *this;
        }
        const_iterator operator++(int)
        {
            const const_iterator was = *this;
            ++m_i;
            return was;
        }
        bool operator==(const const_iterator &o) const { return m_i == o.m_i; }

    private:
        const MovieEntries *m_entries = nullptr;
        qsizetype m_i = 0;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

private:
    struct Slot {
        qsizetype titleAt = 0;
        qint32 titleSize = 0;
        qint32 id = 0;
        qint32 format = 0;
        qint32 status = 0;
        bool hasStatus = false;
    };
    QByteArray m_titles;  // every title, one after the other
    QStringList m_formats;
    QHash<QString, int> m_formatIndex;
    QVector<Slot> m_slots;
};

struct MovieList {
    // Every format of `Vondrel`, whatever the statement selects: each stored spelling once
    // (letter case kept), in the order of CompareText; Null reads as empty.
    QStringList Formats;
    MovieEntries Movies;  // in title order (CompareText)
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
