#pragma once
// The one way tests change a catalogue behind the program's back: statements run as written.
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

namespace vntest {

// Runs the statements (separated by ";;") on an open connection, each with `values` bound to
// its placeholders in order. The error of the first that fails, with that statement; empty
// when every one ran.
QString ExecOn(QSqlDatabase &db, const QString &sql, const QVariantList &values = {});
// The same on the catalogue file, through a connection of its own opened as the program opens
// one (foreign keys on unless `foreignKeys` is false).
QString Exec(const QString &file, const QString &sql, const QVariantList &values = {}, bool foreignKeys = true);

// A connection as another program opens one: plain, none of the program's settings, outside
// its register of connections. Closed and removed when it goes.
class PlainConnection {
public:
    PlainConnection(const QString &file, const QString &name);
    ~PlainConnection();
    PlainConnection(const PlainConnection &) = delete;
    PlainConnection &operator=(const PlainConnection &) = delete;

    bool isOpen() const { return m_db.isOpen(); }
    QSqlDatabase &db() { return m_db; }
    // As ExecOn.
    QString exec(const QString &sql, const QVariantList &values = {}) { return ExecOn(m_db, sql, values); }

private:
    QString m_name;
    QSqlDatabase m_db;
};

} // namespace vntest
