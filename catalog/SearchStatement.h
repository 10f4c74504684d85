#pragma once
// The search window's criteria and the one SELECT built from them, without widgets: the
// condition and summary text of each category, the statement, its match count, the summary
// of all criteria and the running-time choices.
//
// The statement has "?" placeholders and travels with the values bound to them in order, as
// one MovieQuery (the library browser lists what it selects): no typed text and no chosen genre
// or studio is ever part of the statement. "%", "_" and "[...]" typed by the user keep their LIKE
// meaning. Each cast or crew category is one test on the movie's own rows (by ID), so
// same-titled movies never share cast or crew and any mix of categories works.
#include "catalog/Export.h"
#include "catalog/MovieQuery.h"
#include "catalog/Outcome.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <array>
#include <atomic>
#include <functional>

class QSqlDatabase;

namespace catalog {

// LIKE as the search and the local lookup read it: "%" any run of characters, "_" any one
// character, "[...]" one character of a set ("a-z" inside it a range, a leading "!" none of
// the set; a "[" without its "]" is itself), and every letter without regard to case
// (Unicode case folding, so "ANAÏS" finds "Anaïs"), where SQLite's own LIKE folds A-Z only.
// Installed on a connection, it serves every "x LIKE pattern" that connection runs. False
// when the connection is no open SQLite one.
VN_CATALOG_EXPORT bool InstallSearchLike(QSqlDatabase &db);
// One character as that LIKE compares it: A-Z as a-z, any other by its Unicode case folding.
// Whatever else groups titles by their letters folds through here, so it agrees with the search.
VN_CATALOG_EXPORT char32_t SearchFold(char32_t c);

// The ten categories.
enum class SearchKey : int {
    ActorActress = 0,
    Characters,
    Directors,
    ExecProducers,
    Producers,
    Writers,
    Titles,
    Genres,
    Studios,
    RunningTimes,
};
inline constexpr int kSearchKeyCount = 10;

struct SearchCategoryInfo {
    const char *key;             // as in the window's control names: "Directors" for lstDirectors
    const char *table;           // the table matched
    const char *column;          // the column matched
    const char *positionFilter;  // appended to a crew category's names; "" for the others
    const char *summaryLabel;    // the summary line's label
};
VN_CATALOG_EXPORT const SearchCategoryInfo &SearchCategoryOf(SearchKey key);

// The derived state of one category: its SQL condition (empty: no criterion), the values
// bound to the condition's placeholders in order, and its summary text.
struct SearchCategory {
    QString Condition;
    QVariantList Values;
    QString Display;

    bool operator==(const SearchCategory &) const = default;
};

// The condition of a list category: one LIKE per entry ("%entry%" bound), joined by OR, the
// crew categories' names in parentheses followed by their position filter. `entries` are a
// typed list's entries or the selected genres or studios; none gives the empty category.
// Running times take RunningTimeCriteria.
VN_CATALOG_EXPORT SearchCategory ListCriteria(SearchKey key, const QStringList &entries);
// The running-time condition from the two boxes' texts as shown.
VN_CATALOG_EXPORT SearchCategory RunningTimeCriteria(const QString &start, const QString &end);

// How the statement finds the movies of rare actor or crew names: among the table's distinct
// names, read by its index by name, or by testing every row of the table. Both select the same.
enum class NameLookup {
    DistinctNames,
    EveryRow
};

// The statement of the ten categories (indexed by SearchKey); empty when none holds a
// condition. Otherwise one SELECT of the columns ID, Title, Format and Status of `Vondrel`,
// without ORDER BY, that returns each matching movie once. `values` gets the values of its
// placeholders, in order.
VN_CATALOG_EXPORT QString SearchStatementOf(const std::array<SearchCategory, kSearchKeyCount> &categories,
                                            QVariantList &values, NameLookup lookup = NameLookup::DistinctNames);
// The summary: for each category with a summary text, in the order actors, characters,
// directors, executive producers, genres, producers, running time, studios, titles, writers,
// a CR LF, its label and its text.
VN_CATALOG_EXPORT QString SearchParametersOf(const std::array<SearchCategory, kSearchKeyCount> &categories);

// The number of movies a query selects, run on the catalogue opened read-only. Once `stop`
// is true the engine gives up within a thousand steps, and the count fails.
VN_CATALOG_EXPORT Outcome<qint64> CountStatementRows(const QString &catalog, const MovieQuery &query,
                                                     const std::atomic<bool> *stop = nullptr);
// The match estimate of a query: its row count, 0 when the catalogue cannot be read, refuses
// the statement or the count was stopped. Safe on any thread (a connection of its own).
VN_CATALOG_EXPORT qint32 CountMatchesOf(const QString &catalog, const MovieQuery &query,
                                        const std::atomic<bool> *stop = nullptr);

// The running-time choices for the smallest and largest stored running times (as the
// catalogue orders texts; Null when it has none): every quarter hour "H:MM" from the first
// hour to the last. An hour is the number in front of the first ":"; a Null value, one
// without ":" or one whose hour is no number counts as hour 0. None when the first hour is
// after the last.
VN_CATALOG_EXPORT QStringList RunningTimeChoices(const QVariant &theMin, const QVariant &theMax);
// The same, read from the catalogue.
VN_CATALOG_EXPORT Outcome<QStringList> ReadRunningTimeChoices(const QString &catalog);

// The criteria of one search window: the ten categories and the statement with its values,
// kept current.
// Every change of a category rebuilds the statement and then calls the change handler,
// which shows the summary and the estimate.
class VN_CATALOG_EXPORT SearchStatement {
public:
    // A list category from its entries, then BuildSearchSQL.
    void BuildListCriteria(SearchKey key, const QStringList &entries);
    // The running time from the boxes' texts, then BuildSearchSQL.
    void BuildRunningTimeCriteria(const QString &start, const QString &end);
    // Empties one category (its choice went to All); the statement is not rebuilt.
    void ClearCategory(SearchKey key);
    // Empties every category and the statement, without calling the handler.
    void Clear();
    // Rebuilds the statement from the ten conditions, then calls the change handler.
    void BuildSearchSQL();

    const SearchCategory &Category(SearchKey key) const { return m_categories.at(static_cast<int>(key)); }
    // What the search selects, as the library browser lists it.
    const MovieQuery &Query() const { return m_query; }
    // Its statement (empty without criteria) and the values bound to its placeholders, in order.
    const QString &SearchSQL() const { return m_query.statement(); }
    const QVariantList &SearchValues() const { return m_query.values(); }
    // The summary text of the current criteria.
    QString ShowSearchParameters() const { return SearchParametersOf(m_categories); }
    // The exact number of movies the statement selects (every movie when it is empty); 0
    // when the catalogue cannot be read or refuses the statement.
    qint32 CountMatches(const QString &catalog) const;

    void setChangeHandler(std::function<void()> handler) { m_changed = std::move(handler); }

private:
    std::array<SearchCategory, kSearchKeyCount> m_categories;
    MovieQuery m_query;
    std::function<void()> m_changed;
};

} // namespace catalog
