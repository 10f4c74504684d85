/*
 * Judges and runs one SQL command typed by the user, with SQLite's authorizer as the judge. While
 * a guard lives, its callback sits on the connection, and SQLite asks it about the actions of a
 * statement being compiled; the first refusal is kept in m_refused. check() compiles the command
 * without running it and turns the result into a message, then execute() runs it and counts the
 * changed rows. VACUUM is recognised by its first word in check() and selects(), not in execute(),
 * so a command has to pass check() first.
 */
#include "catalog/UserCommand.h"
#include "catalog/RawStatement.h"
#include "core/Database.h"

#include <QSqlDriver>
#include <QSqlQuery>
#include <QVariant>

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace catalog {

namespace {

// Skips blanks, "--" comments and "/* */" comments (and, with `semicolons`, empty statements).
const char *skipNothing(const char *p, bool semicolons)
{
    for (;;) {
        while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n' || *p == '\f' || (semicolons && *p == ';'))
            ++p;
        if (p[0] == '-' && p[1] == '-') {
            while (*p && *p != '\n')
                ++p;
        } else if (p[0] == '/' && p[1] == '*') {
            const char *end = std::strstr(p + 2, "*/");
            p = end ? end + 2 : p + std::strlen(p);
        } else {
            return p;
        }
    }
}

// The command's first word is `word` (ASCII letters, any case), after blanks and comments.
bool firstWordIs(const char *p, const char *word)
{
    p = skipNothing(p, true);
    const size_t n = std::strlen(word);
    // The word must also end there: "VACUUM;" matches "vacuum", "vacuum_log" does not. p[n] is
    // read after n characters have matched, so it is at most the terminating zero.
    return sqlite3_strnicmp(p, word, int(n)) == 0 && !(std::isalnum(static_cast<unsigned char>(p[n])) || p[n] == '_');
}

QString text(const char *s)
{
    return s ? QString::fromUtf8(s) : QString();
}

} // namespace

UserCommandGuard::UserCommandGuard(QSqlDatabase &db)
    : m_db(db)
{
    m_handle = SqliteHandle(db);
    // SQLite keeps this pointer, so the guard must stay at its address until the destructor takes
    // the authorizer off. With no handle nothing is installed, and check() then turns down every
    // command.
    if (m_handle)
        sqlite3_set_authorizer(m_handle, &UserCommandGuard::authorize, this);
}

bool UserCommandGuard::execute(const QString &command, qint64 *rowsChanged, QSqlError *error)
{
    *rowsChanged = 0;
    // The total is taken before the run to tell afterwards whether the command changed anything.
    // An UPDATE of 3 rows whose trigger writes 3 more raises it by 6, yet the result given is 3.
    const qint64 before = m_handle ? sqlite3_total_changes64(m_handle) : 0;
    QSqlQuery q(m_db);
    if (!q.exec(command)) {
        *error = q.lastError();
        return false;
    }
    // SQLite's change count belongs to the last completed statement, so this one is ended before
    // the counters are read.
    q.finish();
    if (!m_handle) {
        *rowsChanged = std::max(0, q.numRowsAffected());
        return true;
    }
    // sqlite3_changes() counts what the last INSERT, UPDATE or DELETE changed itself, without
    // its triggers' rows; a command that changed nothing leaves the total as it was and the
    // last count standing.
    if (sqlite3_total_changes64(m_handle) != before)
        *rowsChanged = sqlite3_changes64(m_handle);
    return true;
}

UserCommandGuard::~UserCommandGuard()
{
    // A connection holds one authorizer at a time, and this removes whichever is installed, so two
    // guards on the same connection must not overlap.
    if (m_handle)
        sqlite3_set_authorizer(m_handle, nullptr, nullptr);
}

QString UserCommandGuard::refusalText(const QString &what)
{
    return QStringLiteral("This command is not allowed: %1.\n\nDirect SQL reads and changes the catalogue's tables "
                          "only; PRAGMA, ATTACH, DETACH, VACUUM, transaction statements and extensions are refused.")
        .arg(what);
}

bool UserCommandGuard::isSelect(const QString &command)
{
    return firstWordIs(command.toUtf8().constData(), "select");
}

bool UserCommandGuard::selects(const QString &command)
{
    if (isSelect(command))
        return true;
    // VACUUM passes the authorizer unasked (check() refuses it).
    if (!m_handle || firstWordIs(command.toUtf8().constData(), "vacuum"))
        return false;
    // Cleared before the compile so that an older refusal does not count against this command, and
    // again afterwards so that refused() does not report what was a mere question.
    m_refused.clear();
    RawStatement statement(m_db);
    const bool made = statement.prepare(command, nullptr);
    const bool readOnly = made && m_refused.isEmpty() && statement.readOnly();
    m_refused.clear();
    return readOnly;
}

QString UserCommandGuard::check(const QString &command)
{
    m_refused.clear();
    if (!m_handle)
        return QStringLiteral("The catalogue's connection cannot be guarded, so no command is run.");
    const QByteArray sql = command.toUtf8();
    // VACUUM compiles without asking the authorizer, so it is known by its first word.
    if (firstWordIs(sql.constData(), "vacuum")) {
        m_refused = QStringLiteral("VACUUM");
        return refusalText(m_refused);
    }
    RawStatement statement(m_db);
    QString rest;
    const bool made = statement.prepare(command, &rest);
    // Tested before the compile result: a denied statement also fails to compile, and the engine's
    // own message would not say what was refused.
    if (!m_refused.isEmpty())
        return refusalText(m_refused);
    if (!made)
        return statement.error();
    // Text made up of blanks or comments compiles without an error but yields no statement.
    if (!statement.prepared())
        return QStringLiteral("There is no command to execute.");
    if (!rest.trimmed().isEmpty())  // judged as the driver judges it
        return QStringLiteral("Only one command can be run at a time: the text holds more than one.");
    return {};
}

// SQLite may call this several times for one statement: a DROP TABLE, for example, also asks about
// deletes. Every action has to be allowed, as one SQLITE_DENY makes the compile fail.
int UserCommandGuard::authorize(void *self, int action, const char *a, const char *b, const char *, const char *)
{
    auto *guard = static_cast<UserCommandGuard *>(self);
    QString refused;
    switch (action) {
    case SQLITE_SELECT:
    case SQLITE_READ:
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
    case SQLITE_RECURSIVE:
    case SQLITE_CREATE_INDEX:
    case SQLITE_CREATE_TABLE:
    case SQLITE_CREATE_TEMP_INDEX:
    case SQLITE_CREATE_TEMP_TABLE:
    case SQLITE_CREATE_TEMP_TRIGGER:
    case SQLITE_CREATE_TEMP_VIEW:
    case SQLITE_CREATE_TRIGGER:
    case SQLITE_CREATE_VIEW:
    case SQLITE_DROP_INDEX:
    case SQLITE_DROP_TABLE:
    case SQLITE_DROP_TEMP_INDEX:
    case SQLITE_DROP_TEMP_TABLE:
    case SQLITE_DROP_TEMP_TRIGGER:
    case SQLITE_DROP_TEMP_VIEW:
    case SQLITE_DROP_TRIGGER:
    case SQLITE_DROP_VIEW:
    case SQLITE_ALTER_TABLE:
    case SQLITE_REINDEX:
    case SQLITE_ANALYZE:
        return SQLITE_OK;
    case SQLITE_FUNCTION:
        // The function's name comes second.
        if (sqlite3_stricmp(b ? b : "", "load_extension") != 0)
            return SQLITE_OK;
        refused = QStringLiteral("load_extension()");
        break;
    case SQLITE_PRAGMA: refused = QStringLiteral("PRAGMA ") + text(a); break;
    case SQLITE_ATTACH: refused = QStringLiteral("ATTACH"); break;
    case SQLITE_DETACH: refused = QStringLiteral("DETACH"); break;
    case SQLITE_TRANSACTION: refused = text(a).toUpper(); break;
    case SQLITE_SAVEPOINT: refused = QStringLiteral("SAVEPOINT"); break;
    case SQLITE_CREATE_VTABLE:
    case SQLITE_DROP_VTABLE: refused = QStringLiteral("virtual tables"); break;
    // Actions not listed above are refused, so a code added by a newer SQLite stays barred until
    // it gets a case of its own.
    default: refused = QStringLiteral("this kind of statement"); break;
    }
    // The first refusal stays, and the message names it. check() and selects() empty the text
    // before they compile.
    if (guard->m_refused.isEmpty())
        guard->m_refused = refused;
    return SQLITE_DENY;
}

} // namespace catalog
