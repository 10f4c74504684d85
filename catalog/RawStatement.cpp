/*
 * Runs SQL straight through the SQLite C interface on the connection behind a QSqlDatabase. A
 * RawStatement holds one statement at a time: prepare it, bind, call next() for each row and read
 * the columns of that row. Errors are kept as text in the object, and next() returns false at the
 * end as well as on a failure, so the caller has to ask afterwards which it was. EngineProgress
 * hooks into the same connection while it lives, to report progress and to interrupt a long
 * statement.
 */
#include "catalog/RawStatement.h"

#include "core/Database.h"
#include "core/ForeignFile.h"
#include "platform/TextFile.h"

#include <QByteArray>

#include <sqlite3.h>

namespace catalog {

RawStatement::RawStatement(QSqlDatabase &db)
{
    m_db = SqliteHandle(db);
    if (!m_db)
        m_error = QStringLiteral("The catalogue connection is not an SQLite connection.");
}

RawStatement::~RawStatement()
{
    // SQLite accepts a null statement here, so an object that prepared nothing needs no test.
    sqlite3_finalize(m_stmt);
}

bool RawStatement::prepare(const char *sql)
{
    if (!m_db)
        return false;
    // The object can be prepared again, so the previous statement is released first. The pointer
    // is cleared with it, and nothing stale can be stepped or finalized twice.
    sqlite3_finalize(m_stmt);
    m_stmt = nullptr;
    if (sqlite3_prepare_v2(m_db, sql, -1, &m_stmt, nullptr) != SQLITE_OK) {
        m_error = QString::fromUtf8(sqlite3_errmsg(m_db));
        return false;
    }
    return true;
}

// SQLite compiles only the first statement of the text and reports where it stopped. For "SELECT
// 1; SELECT 2", `rest` receives " SELECT 2", which the caller can pass in again. The tail points
// into the local UTF-8 bytes and is therefore copied before returning.
bool RawStatement::prepare(const QString &sql, QString *rest)
{
    if (!m_db)
        return false;
    sqlite3_finalize(m_stmt);
    m_stmt = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    const char *tail = nullptr;
    if (sqlite3_prepare_v2(m_db, utf8.constData(), int(utf8.size()), &m_stmt, &tail) != SQLITE_OK) {
        m_error = QString::fromUtf8(sqlite3_errmsg(m_db));
        return false;
    }
    if (rest)
        *rest = tail ? QString::fromUtf8(tail) : QString();  // up to a NUL, where the engine stops too
    return true;
}

void RawStatement::bindText(int position, const QString &text)
{
    // SQLITE_TRANSIENT makes the engine take its own copy, needed because these bytes end with the
    // function. Positions count from 1, as SQLite does.
    const QByteArray utf8 = text.toUtf8();
    if (m_stmt && sqlite3_bind_text(m_stmt, position, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        m_error = QString::fromUtf8(sqlite3_errmsg(m_db));
}

void RawStatement::bindInteger(int position, qint64 value)
{
    if (m_stmt && sqlite3_bind_int64(m_stmt, position, value) != SQLITE_OK)
        m_error = QString::fromUtf8(sqlite3_errmsg(m_db));
}

void RawStatement::bindValue(int position, const QVariant &v)
{
    if (!m_stmt)
        return;
    int rc = SQLITE_OK;
    // Tested before the type, so a null QVariant of any type is bound as Null and not as 0 or
    // empty text.
    if (v.isNull()) {
        rc = sqlite3_bind_null(m_stmt, position);
    } else {
        switch (v.typeId()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
            rc = sqlite3_bind_int64(m_stmt, position, v.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(m_stmt, position, v.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray b = v.toByteArray();
            rc = sqlite3_bind_blob(m_stmt, position, b.constData(), int(b.size()), SQLITE_TRANSIENT);
            break;
        }
        default: {
            // As BindValue binds every text from outside.
            const QString t = platform::cleanText(v.toString());
            // The length is in bytes, two for each UTF-16 unit: a text of 5 units passes 10.
            rc = sqlite3_bind_text16(m_stmt, position, t.utf16(), int(t.size() * 2), SQLITE_TRANSIENT);
        }
        }
    }
    if (rc != SQLITE_OK)
        m_error = QString::fromUtf8(sqlite3_errmsg(m_db));
}

bool RawStatement::readOnly() const
{
    return m_stmt && sqlite3_stmt_readonly(m_stmt) != 0;
}

bool RawStatement::next()
{
    // After an error, such as a failed bind, the statement is not stepped, so it does not run with
    // a value missing.
    if (!m_stmt || failed())
        return false;
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    // The low byte is the primary result code. An extended code such as 266 (a failed read)
    // becomes 10, the general I/O error.
    const int code = rc & 0xFF;
    // A statement on another program's file stopped at its limits is said as such.
    if ((code == SQLITE_INTERRUPT || code == SQLITE_TOOBIG) && ForeignReadOf(m_db))
        m_error = QString::fromLatin1(code == SQLITE_INTERRUPT ? kForeignLimitText : kForeignValueText);
    else if (rc != SQLITE_DONE)
        m_error = QString::fromUtf8(sqlite3_errmsg(m_db));
    return false;
}

int RawStatement::columnCount() const
{
    return m_stmt ? sqlite3_column_count(m_stmt) : 0;
}

QString RawStatement::columnName(int column) const
{
    return QString::fromUtf8(sqlite3_column_name(m_stmt, column));
}

// Ignores the case of ASCII letters. The first match wins when two columns share a name, and -1
// means none.
int RawStatement::columnIndex(const char *name) const
{
    for (int i = 0, n = columnCount(); i < n; ++i)
        if (const char *c = sqlite3_column_name(m_stmt, i); c && sqlite3_stricmp(c, name) == 0)
            return i;
    return -1;
}

RawStatement::Type RawStatement::type(int column) const
{
    // The cast relies on Type having the same numbers as SQLite's column type codes.
    return static_cast<Type>(sqlite3_column_type(m_stmt, column));
}

QVariant RawStatement::value(int column) const
{
    switch (type(column)) {
    case Null:
        // A null QVariant that still has the type QString. Blob and text below are copied into the
        // result, so it outlives the next step, unlike the engine's own buffers.
        return QVariant(QMetaType::fromType<QString>());
    case Integer:
        return QVariant(qint64(sqlite3_column_int64(m_stmt, column)));
    case Float:
        return QVariant(sqlite3_column_double(m_stmt, column));
    case Blob:
        return QVariant(QByteArray(static_cast<const char *>(sqlite3_column_blob(m_stmt, column)),
                                   sqlite3_column_bytes(m_stmt, column)));
    default:
        return QVariant(utf16(column).toString());
    }
}

qint64 RawStatement::integer(int column) const
{
    // A column that is not stored as an integer is converted by Qt: the text "12" gives 12, Null
    // gives 0.
    return type(column) == Integer ? sqlite3_column_int64(m_stmt, column) : value(column).toLongLong();
}

double RawStatement::real(int column) const
{
    return sqlite3_column_double(m_stmt, column);
}

// The caller passes the type it already knows. The pointer is fetched before the size, because
// fetching may convert the value and change its length. SQLite returns a null pointer for an empty
// blob, which becomes "" with size 0, as does a type other than Text or Blob. The pointer holds
// only until the next step or conversion.
const char *RawStatement::bytes(int column, Type t, int *size) const
{
    const char *b = nullptr;
    if (t == Text)
        b = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    else if (t == Blob)
        b = static_cast<const char *>(sqlite3_column_blob(m_stmt, column));
    *size = b ? sqlite3_column_bytes(m_stmt, column) : 0;
    return b ? b : "";
}

QByteArrayView RawStatement::textBytes(int column) const
{
    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    return p ? QByteArrayView(p, sqlite3_column_bytes(m_stmt, column)) : QByteArrayView();
}

QString RawStatement::text(int column) const
{
    // Qt's conversion is several times faster than the engine's.
    const QByteArrayView b = textBytes(column);
    // Null has no data pointer and gives a null string, while an empty text has one and gives an
    // empty string.
    return b.data() ? QString::fromUtf8(b) : QString();
}

QStringView RawStatement::utf16(int column) const
{
    // As with the UTF-8 form, the text is fetched before its size; the byte count is halved to get
    // UTF-16 units. The view ends with the next step.
    const void *w = sqlite3_column_text16(m_stmt, column);
    return w ? QStringView(static_cast<const char16_t *>(w), sqlite3_column_bytes16(m_stmt, column) / 2) : QStringView();
}

// SQLite has one progress handler per connection, so this one takes the place of any other, and
// call() has to apply the foreign file's limits itself. The handler keeps the address of this
// object.
EngineProgress::EngineProgress(QSqlDatabase &db, const std::function<void()> &progress, const std::atomic<bool> *stop)
    : m_h(SqliteHandle(db)), m_limits(ForeignReadOf(m_h)), m_progress(progress), m_stop(stop)
{
    // The stop flag every so many steps of the engine (a step may compare a long text), the
    // progress every so many of those: often enough for a window to answer. The limits of
    // another program's file are its own, checked at every step as before.
    if ((m_progress || m_stop) && m_h)
        sqlite3_progress_handler(m_h, m_limits ? 1 : kStopSteps, &EngineProgress::call, this);
}

EngineProgress::~EngineProgress()
{
    // The handler must be gone before the object is, or the engine would call into a dead one.
    // KeepForeignReadLimits comes second, since clearing the slot afterwards would wipe any
    // handler set there.
    if ((m_progress || m_stop) && m_h) {
        sqlite3_progress_handler(m_h, 0, nullptr, nullptr);
        KeepForeignReadLimits(m_h);
    }
}

int EngineProgress::call(void *self)
{
    auto *p = static_cast<EngineProgress *>(self);
    // With limits the engine calls at every step, so the steps are counted here and the part below
    // runs at each kStopSteps-th one. Without limits the engine does that counting. Either way
    // progress and stop keep the same pace.
    if (p->m_limits) {
        if (ForeignRead::progress(p->m_limits))
            return 1;
        if (++p->m_steps % kStopSteps != 0)
            return 0;
    }
    // Progress runs before the flag is read, so a stop requested from inside the callback takes
    // effect in this same call.
    if (p->m_progress && ++p->m_calls % kProgressEvery == 0)
        p->m_progress();
    return p->m_stop && p->m_stop->load() ? 1 : 0;  // non-zero interrupts
}

} // namespace catalog
