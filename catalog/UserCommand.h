#pragma once
// A command typed by the user (the direct SQL window) runs under a guard: it may read and
// change the catalogue's tables, but nothing that changes the database engine or reaches
// outside the file (PRAGMA, ATTACH/DETACH, VACUUM, transaction statements, extensions).
#include "catalog/Export.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

struct sqlite3;

namespace catalog {

class VN_CATALOG_EXPORT UserCommandGuard {
public:
    // Every statement compiled on `db` while the guard lives is judged.
    explicit UserCommandGuard(QSqlDatabase &db);
    ~UserCommandGuard();
    UserCommandGuard(const UserCommandGuard &) = delete;
    UserCommandGuard &operator=(const UserCommandGuard &) = delete;

    // Compiles the command without running it. Empty when it is one statement the guard
    // allows; otherwise the message for the user: the refusal, "one command at a time",
    // or the engine's own error.
    QString check(const QString &command);
    // Runs the command (one the guard allowed) and gives the number of rows the command
    // itself changed: not the rows the catalogue's triggers write in turn, and 0 for a
    // command that changes no rows (a SELECT, a CREATE TABLE), never an earlier command's
    // count. False when it failed: `error` holds the engine's error, refused() a refusal.
    bool execute(const QString &command, qint64 *rowsChanged, QSqlError *error);
    // What the guard refused last ("PRAGMA journal_mode"); empty when nothing was.
    QString refused() const { return m_refused; }
    // The message for a refused command.
    static QString refusalText(const QString &what);
    // The command starts with SELECT, whatever blanks or comments come first.
    static bool isSelect(const QString &command);
    // The command starts with SELECT, or its first statement compiles under the guard and
    // the engine reports it as one that changes nothing (WITH ... SELECT, VALUES, EXPLAIN).
    // A refused or faulty command is none: check() names its problem.
    bool selects(const QString &command);

private:
    static int authorize(void *self, int action, const char *a, const char *b, const char *c, const char *d);

    QSqlDatabase m_db;
    sqlite3 *m_handle = nullptr;
    QString m_refused;
};

} // namespace catalog
