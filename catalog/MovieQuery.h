#pragma once
// Which movies the library lists: every movie, or those a search selected. A search's query is
// its statement together with the values bound to its placeholders, and only the search's own
// builder in catalog/ makes one: a window hands the value on and never sees or builds SQL text.
#include <QString>
#include <QVariantList>
#include <utility>

namespace catalog {

class SearchStatement;
struct MovieQueryTestSeam;

class MovieQuery {
public:
    // Every movie.
    MovieQuery() = default;

    bool isEveryMovie() const { return m_statement.isEmpty(); }
    // For the catalogue's readers: one SELECT of the columns ID, Title, Format and Status of
    // `Vondrel` without ORDER BY (empty for every movie), and the values of its placeholders.
    const QString &statement() const { return m_statement; }
    const QVariantList &values() const { return m_values; }

    bool operator==(const MovieQuery &) const = default;

private:
    MovieQuery(QString statement, QVariantList values) : m_statement(std::move(statement)), m_values(std::move(values)) {}
    friend class SearchStatement;
    // tests/support/MovieQueryTestSeam.h: a query from any text, for the readers' own tests.
    friend struct MovieQueryTestSeam;

    QString m_statement;
    QVariantList m_values;
};

} // namespace catalog
