#pragma once
// Small SQLite helpers of the builder: statements that throw, transactions, schema reads and
// the rebuild of a table (SQLite can neither alter a column nor add a constraint in place).
#include "catalog_builder/Schema.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QVariant>
#include <QVector>

namespace vnbuilder {

// A failed statement: what was being done, the engine's message and whether trying again
// later can help (the file was locked).
struct SqlFailure {
    QString what;
    QString message;
    bool transient = false;

    QString text() const { return what.isEmpty() ? message : what + QStringLiteral(": ") + message; }
};

bool IsTransient(const QSqlError &e);
[[noreturn]] void Fail(const QString &what, const QSqlError &e);
[[noreturn]] void Fail(const QString &what, const QString &message, bool transient = false);

void Exec(QSqlDatabase &db, const QString &sql, const QString &what = QString());
void ExecBound(QSqlDatabase &db, const QString &sql, const QVariantList &values, const QString &what = QString());
// All rows of a query, read to the end so that no statement stays open.
QVector<QVariantList> Rows(QSqlDatabase &db, const QString &sql, const QVariantList &values = {},
                           const QString &what = QString());

// BEGIN IMMEDIATE ... COMMIT; rolled back unless committed. With foreign keys off for the
// transaction's time (the switch only works outside a transaction).
class Transaction {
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

bool TableExists(QSqlDatabase &db, const QString &name);
bool ViewExists(QSqlDatabase &db, const QString &name);
bool IndexExists(QSqlDatabase &db, const QString &name);

struct ExistingColumn {
    QString name;
    QString type;  // as declared
    bool notNull = false;
    QString defaultValue;  // the default's expression text, empty for none
    bool hasDefault = false;
    int pk = 0;  // position in the primary key, 0 when not part of it
};
QVector<ExistingColumn> TableColumns(QSqlDatabase &db, const QString &table);
// The column is the table's rowid (INTEGER PRIMARY KEY), an auto-number.
bool IsRowIdAlias(const QVector<ExistingColumn> &columns, const ExistingColumn &c);

struct ExistingForeignKey {
    QStringList from;
    QString refTable;
    QStringList to;
    QString onUpdate, onDelete;
};
QVector<ExistingForeignKey> ForeignKeys(QSqlDatabase &db, const QString &table);

struct RebuildSpec {
    QHash<QString, QString> replace;         // lower-case column name -> new type and constraints
    QVector<QPair<QString, QString>> append;  // new columns with type and constraints
    QVector<ForeignKeyDef> addForeignKeys;
};
// Rebuilds a table to its definition, keeping every row, its rowid, the other columns as they
// are, keys, unique constraints, foreign keys, indexes, triggers, views and the auto-number
// sequence. The caller holds a transaction with foreign keys off.
void RebuildTable(QSqlDatabase &db, const QString &table, const RebuildSpec &spec);

} // namespace vnbuilder
