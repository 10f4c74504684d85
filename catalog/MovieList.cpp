#include "catalog/MovieList.h"

#include "catalog/SearchStatement.h"
#include "catalog/SqlUtil.h"
#include "core/DataCheck.h"
#include "core/Database.h"
#include "platform/TextFile.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <sqlite3.h>

#include <algorithm>
#include <exception>
#include <limits>
#include <memory>

namespace catalog {

namespace {

constexpr int kProgressRows = 256;

// The statement must read and nothing else (the connection is read-only as well).
bool isSelect(const QString &statement)
{
    const QString s = statement.trimmed();
    return s.startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive) &&
           (s.size() == 6 || !s.at(6).isLetterOrNumber());
}

QString textOf(sqlite3_stmt *st, int column)
{
    // As stored (UTF-8): Qt's conversion is several times faster than the engine's.
    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(st, column));
    return p ? QString::fromUtf8(p, sqlite3_column_bytes(st, column)) : QString();
}

// A column's value as the Qt driver gives it, for a value that is not what the column
// should hold.
QVariant variantOf(sqlite3_stmt *st, int column)
{
    switch (sqlite3_column_type(st, column)) {
    case SQLITE_NULL:
        return QVariant();
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(st, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(st, column));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char *>(sqlite3_column_blob(st, column)),
                                   sqlite3_column_bytes(st, column)));
    default:
        return QVariant(textOf(st, column));
    }
}

// A whole number that fits: read directly; anything else as GetFieldLong reads it.
qint32 longOf(sqlite3_stmt *st, int column, bool *ok)
{
    if (sqlite3_column_type(st, column) == SQLITE_INTEGER) {
        const sqlite3_int64 v = sqlite3_column_int64(st, column);
        if (v >= std::numeric_limits<qint32>::min() && v <= std::numeric_limits<qint32>::max()) {
            *ok = true;
            return static_cast<qint32>(v);
        }
    }
    return GetFieldLong(variantOf(st, column), 0, ok);
}

std::optional<MovieStatus> statusOf(sqlite3_stmt *st, int column)
{
    if (sqlite3_column_type(st, column) == SQLITE_NULL)
        return std::nullopt;
    bool ok = false;
    const qint32 code = longOf(st, column, &ok);
    if (!ok)
        return std::nullopt;
    return static_cast<MovieStatus>(code);
}

int columnOf(sqlite3_stmt *st, const char *name, const QString &what)
{
    for (int i = 0, n = sqlite3_column_count(st); i < n; ++i)
        if (const char *c = sqlite3_column_name(st, i); c && sqlite3_stricmp(c, name) == 0)
            return i;
    Fail(what, QStringLiteral("The statement returns no column %1.").arg(QLatin1String(name)));
}

struct Statement {
    sqlite3_stmt *st = nullptr;
    ~Statement() { sqlite3_finalize(st); }
};

// Calls `progress` every few thousand steps of the engine while it is set, also while a
// single row takes long (a search reads every cast row before its first movie, the formats
// are read from every movie before the first comes), and interrupts the engine once `stop`
// is true.
class EngineProgress {
public:
    EngineProgress(sqlite3 *h, const std::function<void()> &progress, const std::atomic<bool> *stop)
        : m_h(h), m_progress(progress), m_stop(stop)
    {
        if ((m_progress || m_stop) && m_h)
            sqlite3_progress_handler(m_h, kSteps, &EngineProgress::call, this);
    }
    ~EngineProgress()
    {
        if ((m_progress || m_stop) && m_h)
            sqlite3_progress_handler(m_h, 0, nullptr, nullptr);
    }
    EngineProgress(const EngineProgress &) = delete;
    EngineProgress &operator=(const EngineProgress &) = delete;

private:
    static constexpr int kSteps = 20000;
    static int call(void *self)
    {
        const auto *p = static_cast<EngineProgress *>(self);
        if (p->m_progress)
            p->m_progress();
        return p->m_stop && p->m_stop->load() ? 1 : 0;  // non-zero interrupts
    }
    sqlite3 *m_h;
    const std::function<void()> &m_progress;
    const std::atomic<bool> *m_stop;
};

const QString kStopped = QStringLiteral("The search was stopped.");

void bind(sqlite3_stmt *st, int i, const QVariant &v)
{
    if (v.isNull()) {
        sqlite3_bind_null(st, i);
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
        sqlite3_bind_int64(st, i, v.toLongLong());
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        sqlite3_bind_double(st, i, v.toDouble());
        break;
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        sqlite3_bind_blob(st, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        break;
    }
    default: {
        // Text from outside is made clean as every bound value is (see BindValue).
        const QString t = platform::cleanText(v.toString());
        sqlite3_bind_text16(st, i, t.utf16(), int(t.size() * 2), SQLITE_TRANSIENT);
    }
    }
}

void readFormats(QSqlDatabase &db, MovieList &out)
{
    const QString what = QStringLiteral("reading the formats");
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // Distinct as stored ("dvd" is not "DVD"), in the catalogue's order of texts.
    if (!q.exec(QStringLiteral("SELECT DISTINCT [Format] COLLATE BINARY AS f FROM [Vondrel] ORDER BY f COLLATE NOCASE, f")))
        Fail(what, q.lastError());
    while (q.next())
        out.Formats << GetFieldString(q.value(0), QString());
    if (q.lastError().isValid())
        Fail(what, q.lastError());
}

void readMovies(QSqlDatabase &db, const QString &statement, const QVariantList &values,
                const std::function<void()> &progress, const std::atomic<bool> *stop, MovieList &out)
{
    const QString what = QStringLiteral("reading the movie list");
    if (!isSelect(statement))
        Fail(what, QStringLiteral("Only a SELECT statement can list movies."));
    sqlite3 *h = SqliteHandle(db);
    if (!h)
        Fail(what, QStringLiteral("The catalogue is no SQLite database."));
    // Every movie: in title order from an index that holds the listed columns, so neither a
    // sort nor a visit of the movies' rows is needed. Any other statement selects few enough
    // to be sorted here.
    const bool everyMovie = statement == DefaultMovieListStatement();
    const QString sql = everyMovie ? statement + QStringLiteral("ORDER BY [Vondrel].Title") : statement;
    Statement s;
    const void *tail = nullptr;
    if (sqlite3_prepare16_v2(h, sql.utf16(), int(sql.size() * 2), &s.st, &tail) != SQLITE_OK || !s.st)
        Fail(what, QString::fromUtf8(sqlite3_errmsg(h)));
    // One statement only: nothing may follow it.
    const qsizetype used = (static_cast<const char16_t *>(tail) - reinterpret_cast<const char16_t *>(sql.utf16()));
    if (!sql.mid(used).trimmed().isEmpty())
        Fail(what, QStringLiteral("Only one statement can list movies."));
    for (int i = 0; i < values.size(); ++i)
        bind(s.st, i + 1, values.at(i));
    const int id = columnOf(s.st, "ID", what);
    const int title = columnOf(s.st, "Title", what);
    const int format = columnOf(s.st, "Format", what);
    const int status = columnOf(s.st, "Status", what);
    if (everyMovie) {
        // Room for every movie at once: the highest ID is a close enough count, read from
        // the table's key alone.
        Statement top;
        if (sqlite3_prepare_v2(h, "SELECT MAX(ID) FROM Vondrel", -1, &top.st, nullptr) == SQLITE_OK &&
            sqlite3_step(top.st) == SQLITE_ROW)
            out.Movies.reserve(qBound(qsizetype(0), qsizetype(sqlite3_column_int64(top.st, 0)), qsizetype(4 * 1024 * 1024)));
    }
    // The few formats are shared by all movies rather than copied into each.
    QString lastFormat;
    QByteArray lastFormatBytes;
    int sinceProgress = 0;
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(s.st)) == SQLITE_ROW) {
        MovieListEntry e;
        bool ok = false;
        e.ID = longOf(s.st, id, &ok);
        if (!ok)
            e.ID = 0;
        e.Title = textOf(s.st, title);
        if (sqlite3_column_type(s.st, format) != SQLITE_NULL) {
            const auto *f = reinterpret_cast<const char *>(sqlite3_column_text(s.st, format));
            const int n = sqlite3_column_bytes(s.st, format);
            if (f && QByteArrayView(f, n) != lastFormatBytes) {
                lastFormatBytes = QByteArray(f, n);
                lastFormat = QString::fromUtf8(lastFormatBytes);
            }
            e.Format = lastFormat;
        }
        e.Status = statusOf(s.st, status);
        out.Movies.push_back(std::move(e));
        if ((progress || stop) && ++sinceProgress == kProgressRows) {
            sinceProgress = 0;
            if (progress)
                progress();
            if (stop && stop->load())
                Fail(what, kStopped);
        }
    }
    if (rc == SQLITE_INTERRUPT && stop && stop->load())
        Fail(what, kStopped);
    if (rc != SQLITE_DONE)
        Fail(what, QString::fromUtf8(sqlite3_errmsg(h)));
    // Titles that compare equal keep the order the catalogue gave them.
    const auto before = [](const MovieListEntry &a, const MovieListEntry &b) { return CompareNoCase(a.Title, b.Title) < 0; };
    if (!std::is_sorted(out.Movies.begin(), out.Movies.end(), before))
        std::stable_sort(out.Movies.begin(), out.Movies.end(), before);
}

// Code point order of UTF-16 units: surrogates (beyond U+FFFF) after U+E000..U+FFFF.
char16_t codePointRank(char16_t c)
{
    if (c >= 0xD800)
        return c >= 0xE000 ? static_cast<char16_t>(c - 0x800) : static_cast<char16_t>(c + 0x2000);
    return c;
}

} // namespace

int CompareNoCase(const QString &a, const QString &b)
{
    const qsizetype n = qMin(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        char16_t x = a.at(i).unicode();
        char16_t y = b.at(i).unicode();
        if (x != y) {
            if (x >= u'A' && x <= u'Z')
                x += 32;
            if (y >= u'A' && y <= u'Z')
                y += 32;
            if (x != y)
                return codePointRank(x) < codePointRank(y) ? -1 : 1;
        }
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

QString DefaultMovieListStatement()
{
    return QStringLiteral("SELECT ID, Title, Format, Status FROM [Vondrel] ");
}

Outcome<MovieList> ReadMovieList(const QString &catalog, const QString &statement, const QVariantList &values,
                                 const std::function<void()> &progress, const std::atomic<bool> *stop)
{
    Outcome<MovieList> out;
    if (stop && stop->load()) {
        out.error = kStopped;  // before it began
        return out;
    }
    try {
        DbConnection c(catalog, DbOpenMode::ReadOnly, QStringLiteral("ReadMovieList"));
        if (!c.isOpen()) {
            out.error = c.errorText();
            return out;
        }
        // A search statement's LIKE tests fold every letter's case.
        InstallSearchLike(c.db());
        // One snapshot for both reads: every movie finds its format among the formats.
        c.db().transaction();
        const EngineProgress engineProgress(SqliteHandle(c.db()), progress, stop);
        readFormats(c.db(), out.value);
        readMovies(c.db(), statement.isEmpty() ? DefaultMovieListStatement() : statement, values, progress, stop,
                   out.value);
        c.db().commit();
    } catch (const SqlFailure &f) {
        out.error = f.text();
    } catch (const std::exception &e) {
        out.error = QString::fromLocal8Bit(e.what());
    }
    return out;
}

} // namespace catalog
