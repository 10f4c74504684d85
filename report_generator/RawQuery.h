#pragma once
// A statement run straight on the SQLite handle of a connection the one connection helper
// opened. The Qt layer turns every value of every row into a QVariant and every text into
// UTF-16; the reports write millions of values into single bytes, so they read them where
// SQLite keeps them, with the same results as the Qt layer's values would give.
#include "report_generator/XmlText.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace vnpages {

class RawQuery {
public:
    explicit RawQuery(QSqlDatabase &db);
    ~RawQuery();
    RawQuery(const RawQuery &) = delete;
    RawQuery &operator=(const RawQuery &) = delete;

    // False with error() set when the statement cannot be made.
    bool prepare(const char *sql);
    void bindText(int position, const QString &text);
    // The next row; false at the end or after a failure (see failed()).
    bool next();
    bool failed() const { return !m_error.isEmpty(); }
    QString error() const { return m_error; }

    int columnCount() const;
    QString columnName(int column) const;
    bool isNull(int column) const;
    // The value as the Qt layer gives it (Null as a null text, numbers, text, bytes).
    QVariant value(int column) const;
    // Appends a value as the reports write one read from the catalogue (numbers in their
    // shortest form, text as stored; nothing for Null), in the form appendLatin1 gives.
    void append(QByteArray &out, int column, bool escape) const;
    // The value's text in UTF-16, as the Qt layer's value would read; empty for Null.
    void text16(int column, std::u16string &out) const;
    // The value's text in UTF-8 when it is text of ASCII characters only; nullptr otherwise.
    const char *asciiText(int column, int *size) const;

private:
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_stmt = nullptr;
    QString m_error;
};

} // namespace vnpages
