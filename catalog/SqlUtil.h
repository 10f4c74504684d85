#pragma once
// The one way the program runs SQL: statements that throw a failure, transactions, schema reads
// and the rebuild of a table (SQLite can neither alter a column nor add a constraint in place).
#include "catalog/Export.h"
#include "catalog/Outcome.h"
#include "catalog/Schema.h"
#include "core/Database.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QVariant>
#include <QVector>

#include <exception>

class QSqlQuery;

namespace catalog {

// A failed statement: what was being done, the engine's message and whether trying again
// later can help (the file was locked).
struct VN_CATALOG_EXPORT SqlFailure {
    QString what;
    QString message;
    bool transient = false;
    bool readOnly = false;  // the file cannot be written (a read-only file, folder or medium)

    QString text() const { return what.isEmpty() ? message : what + QStringLiteral(": ") + message; }
};

bool IsTransient(const QSqlError &e);
[[noreturn]] VN_CATALOG_EXPORT void Fail(const QString &what, const QSqlError &e);
[[noreturn]] VN_CATALOG_EXPORT void Fail(const QString &what, const QString &message, bool transient = false);

// Binds a value into a prepared statement: a text is made clean first (no NUL, no unpaired
// surrogate, which the engine would join with the character after it). Every value that
// goes into the catalogue's SQL is bound through here.
VN_CATALOG_EXPORT void BindValue(QSqlQuery &q, int position, const QVariant &value);

// [name]: an identifier quoted for a statement; names come from the schema, never from input.
VN_CATALOG_EXPORT QString bracket(const QString &name);
inline QString bracket(const char *name) { return bracket(QLatin1String(name)); }
// [a], [b], [c]
QString bracketList(const QStringList &names);

VN_CATALOG_EXPORT void Exec(QSqlDatabase &db, const QString &sql, const QString &what = QString());
// Returns how many rows the statement changed.
VN_CATALOG_EXPORT int ExecBound(QSqlDatabase &db, const QString &sql, const QVariantList &values, const QString &what = QString());
// INSERT INTO [table] ([c1], [c2] ...) VALUES (?, ? ...) with the values bound in order.
VN_CATALOG_EXPORT void InsertRow(QSqlDatabase &db, const QString &table, const QStringList &columns,
                                 const QVariantList &values, const QString &what = QString());
// All rows of a query, read to the end so that no statement stays open.
VN_CATALOG_EXPORT QVector<QVariantList> Rows(QSqlDatabase &db, const QString &sql, const QVariantList &values = {},
                           const QString &what = QString());

// BEGIN IMMEDIATE ... COMMIT; rolled back unless committed. With foreign keys off for the
// transaction's time (the switch only works outside a transaction).
class VN_CATALOG_EXPORT Transaction {
public:
    explicit Transaction(QSqlDatabase &db, bool foreignKeysOff = false);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    void commit();

private:
    QSqlDatabase &m_db;
    bool m_fkOff;
    bool m_open = false;
};

VN_CATALOG_EXPORT bool TableExists(QSqlDatabase &db, const QString &name);
VN_CATALOG_EXPORT bool ViewExists(QSqlDatabase &db, const QString &name);
VN_CATALOG_EXPORT bool IndexExists(QSqlDatabase &db, const QString &name);

struct ExistingColumn {
    QString name;
    QString type;  // as declared
    bool notNull = false;
    QString defaultValue;  // the default's expression text, empty for none
    bool hasDefault = false;
    int pk = 0;  // position in the primary key, 0 when not part of it
};
VN_CATALOG_EXPORT QVector<ExistingColumn> TableColumns(QSqlDatabase &db, const QString &table);
// The column is the table's rowid (INTEGER PRIMARY KEY), an auto-number.
VN_CATALOG_EXPORT bool IsRowIdAlias(const QVector<ExistingColumn> &columns, const ExistingColumn &c);

struct ExistingForeignKey {
    QStringList from;
    QString refTable;
    QStringList to;
    QString onUpdate, onDelete;
};
VN_CATALOG_EXPORT QVector<ExistingForeignKey> ForeignKeys(QSqlDatabase &db, const QString &table);

struct RebuildSpec {
    QHash<QString, QString> replace;         // lower-case column name -> new type and constraints
    QVector<QPair<QString, QString>> append;  // new columns with type and constraints
    QVector<ForeignKeyDef> addForeignKeys;
};
// Rebuilds a table to its definition, keeping every row, its rowid, the other columns as they
// are, keys, unique constraints, foreign keys, indexes, triggers, views and the auto-number
// sequence. The caller holds a transaction with foreign keys off.
VN_CATALOG_EXPORT void RebuildTable(QSqlDatabase &db, const QString &table, const RebuildSpec &spec);

// Opens the catalogue file and runs work(db) on that connection, which is closed afterwards.
// Failing to open it, a failed statement or any other exception becomes the outcome's error,
// with the value left as default. Work that changes several rows holds its own Transaction.
template <typename T, typename Work>
Outcome<T> OnCatalog(const QString &file, DbOpenMode mode, const QString &owner, Work &&work)
{
    Outcome<T> out;
    try {
        DbConnection c(file, mode, owner);
        if (!c.isOpen()) {
            out.error = c.errorText();
            return out;
        }
        out.value = work(c.db());
    } catch (const SqlFailure &f) {
        out = Outcome<T>{};
        out.error = f.text();
    } catch (const std::exception &e) {
        out = Outcome<T>{};
        out.error = QString::fromLocal8Bit(e.what());
    }
    return out;
}

} // namespace catalog
