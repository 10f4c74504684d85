#pragma once
// The one place that runs a statement straight on the SQLite handle of a connection the one
// connection helper opened. The Qt layer turns every value of every row into a QVariant and
// every text into UTF-16; the reports and the movie list read millions of values, so they
// read them where SQLite keeps them, with the same results as the Qt layer's values give.
#include "catalog/Export.h"

#include <QByteArrayView>
#include <QSqlDatabase>
#include <QString>
#include <QStringView>
#include <QVariant>

#include <atomic>
#include <functional>

struct sqlite3;
struct sqlite3_stmt;

class ForeignRead;

namespace catalog {

class VN_CATALOG_EXPORT RawStatement {
public:
    // SQLite's kinds of value.
    enum Type { Integer = 1, Float = 2, Text = 3, Blob = 4, Null = 5 };

    explicit RawStatement(QSqlDatabase &db);
    ~RawStatement();
    RawStatement(const RawStatement &) = delete;
    RawStatement &operator=(const RawStatement &) = delete;

    // False with error() set when the statement cannot be made.
    bool prepare(const char *sql);
    // The first statement of the text; what follows it goes to *rest. False with error() set
    // when it cannot be made; an empty text (or only comments) makes none, which is no error.
    bool prepare(const QString &sql, QString *rest);
    // A statement was made and can be run.
    bool prepared() const { return m_stmt != nullptr; }
    // The engine's own word that the prepared statement changes nothing.
    bool readOnly() const;
    void bindText(int position, const QString &text);
    void bindInteger(int position, qint64 value);
    // A value of the Qt layer; text from outside is made clean as every bound value is.
    void bindValue(int position, const QVariant &value);
    // The next row; false at the end or after a failure (see failed()).
    bool next();
    bool failed() const { return !m_error.isEmpty(); }
    QString error() const { return m_error; }

    int columnCount() const;
    QString columnName(int column) const;
    // The first column of that name (any case), or -1.
    int columnIndex(const char *name) const;
    Type type(int column) const;
    bool isNull(int column) const { return type(column) == Null; }
    // The value as the Qt layer gives it (Null as a null text, numbers, text, bytes).
    QVariant value(int column) const;
    // The value as a whole number, as the Qt layer's value would convert.
    qint64 integer(int column) const;
    double real(int column) const;
    // The bytes of a text or bytes value as stored (UTF-8 for text).
    const char *bytes(int column, int *size) const { return bytes(column, type(column), size); }
    // The same for a value whose kind was read already (one call less per value).
    const char *bytes(int column, Type known, int *size) const;
    // The value's bytes as text, numbers as the engine writes them (UTF-8).
    QByteArrayView textBytes(int column) const;
    // The same read as UTF-8 (null for Null).
    QString text(int column) const;
    // The value's text as SQLite turns it into UTF-16 (what the Qt layer reads).
    QStringView utf16(int column) const;

protected:
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_stmt = nullptr;
    QString m_error;
};

// Calls `progress` every few thousand steps of the engine on the connection while it lives,
// also while a single row takes long (a sort reads every row before the first comes), and
// interrupts the engine within a thousand steps once `stop` is true.
class VN_CATALOG_EXPORT EngineProgress {
public:
    EngineProgress(QSqlDatabase &db, const std::function<void()> &progress, const std::atomic<bool> *stop = nullptr);
    ~EngineProgress();
    EngineProgress(const EngineProgress &) = delete;
    EngineProgress &operator=(const EngineProgress &) = delete;

private:
    static constexpr int kStopSteps = 1000;
    static constexpr int kProgressEvery = 20;
    static int call(void *self);
    sqlite3 *m_h = nullptr;
    ForeignRead *m_limits = nullptr;  // those of another program's file, kept at every step
    unsigned m_calls = 0;
    unsigned m_steps = 0;
    const std::function<void()> &m_progress;
    const std::atomic<bool> *m_stop = nullptr;
};

} // namespace catalog
