/*
 * Runs raw SQL for tests: Exec opens a connection of its own and hands it to ExecOn, which returns
 * an error text or, on success, a null string.
 */
#include "tests/support/SqlExec.h"

#include "core/Database.h"

#include <QSqlError>
#include <QSqlQuery>

namespace vntest {

QString ExecOn(QSqlDatabase &db, const QString &sql, const QVariantList &values)
{
    QSqlQuery q(db);
    // Nothing here opens a transaction, so the statements before a failing one keep their effect.
    for (const QString &s : sql.split(QStringLiteral(";;"), Qt::SkipEmptyParts)) {
        if (!q.prepare(s))
            return s + QStringLiteral(": ") + q.lastError().text();
        for (int i = 0; i < values.size(); ++i)
            q.bindValue(i, values.at(i));
        if (!q.exec())
            return s + QStringLiteral(": ") + q.lastError().text();
    }
    return QString();
}

QString Exec(const QString &file, const QString &sql, const QVariantList &values, bool foreignKeys)
{
    DbConnection c(file, DbOpenMode::ReadWrite, QStringLiteral("test"));
    if (!c.isOpen())
        return c.errorText();
    if (!foreignKeys)
        QSqlQuery(c.db()).exec(QStringLiteral("PRAGMA foreign_keys = OFF"));
    return ExecOn(c.db(), sql, values);
}

PlainConnection::PlainConnection(const QString &file, const QString &name)
    : m_name(name), m_db(QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name))
{
    m_db.setDatabaseName(file);
    m_db.open();
}

PlainConnection::~PlainConnection()
{
    m_db.close();
    // removeDatabase wants no QSqlDatabase left on the connection, so the member lets go of it
    // first.
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_name);
}

} // namespace vntest
