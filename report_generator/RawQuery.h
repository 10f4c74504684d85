#pragma once
// A statement run straight on the SQLite handle of a connection the one connection helper
// opened. The Qt layer turns every value of every row into a QVariant and every text into
// UTF-16; the reports write millions of values into single bytes, so they read them where
// SQLite keeps them, with the same results as the Qt layer's values would give.
#include "report_generator/Export.h"
#include "report_generator/XmlText.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace vnpages {

// Exported for the test that checks it against the Qt layer's values.
class VN_PAGES_EXPORT RawQuery {
public:
    // SQLite's kinds of value.
    enum Type { Integer = 1, Float = 2, Text = 3, Blob = 4, Null = 5 };

    explicit RawQuery(QSqlDatabase &db);
    ~RawQuery();
    RawQuery(const RawQuery &) = delete;
    RawQuery &operator=(const RawQuery &) = delete;

    // False with error() set when the statement cannot be made.
    bool prepare(const char *sql);
    void bindText(int position, const QString &text);
    void bindInteger(int position, qint64 value);
    // The next row; false at the end or after a failure (see failed()).
    bool next();
    bool failed() const { return !m_error.isEmpty(); }
    QString error() const { return m_error; }

    int columnCount() const;
    QString columnName(int column) const;
    Type type(int column) const;
    bool isNull(int column) const { return type(column) == Null; }
    // The value as the Qt layer gives it (Null as a null text, numbers, text, bytes).
    QVariant value(int column) const;
    // The value as a whole number, as the Qt layer's value would convert.
    qint64 integer(int column) const;
    // The bytes of a text or bytes value as stored (UTF-8 for text).
    const char *bytes(int column, int *size) const;
    // Appends a value as the reports write one read from the catalogue (numbers in their
    // shortest form, text as stored; nothing for Null), in the form appendLatin1 gives.
    void append(std::string &out, int column, bool escape) const;
    // The value's text in UTF-16, as the Qt layer's value would read; empty for Null.
    void text16(int column, std::u16string &out) const;

private:
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_stmt = nullptr;
    QString m_error;
};

} // namespace vnpages
