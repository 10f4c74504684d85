#include "catalog/MovieList.h"

#include "catalog/RawStatement.h"
#include "catalog/SearchStatement.h"
#include "catalog/SqlUtil.h"
#include "core/FieldReaders.h"
#include "core/Database.h"
#include "core/TextOrder.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <exception>
#include <limits>
#include <memory>

namespace catalog {

namespace {

constexpr int kProgressRows = 256;

// A column's value as the Qt driver gives it, for a value that is not what the column
// should hold.
QVariant variantOf(const RawStatement &st, int column)
{
    switch (st.type(column)) {
    case RawStatement::Null:
        return QVariant();
    case RawStatement::Integer:
        return QVariant(qlonglong(st.integer(column)));
    case RawStatement::Float:
        return QVariant(st.real(column));
    case RawStatement::Blob: {
        int size = 0;
        const char *b = st.bytes(column, &size);
        return QVariant(QByteArray(b, size));
    }
    default:
        return QVariant(st.text(column));
    }
}

// A whole number that fits: read directly; anything else as GetFieldLong reads it.
qint32 longOf(const RawStatement &st, int column, bool *ok)
{
    if (st.type(column) == RawStatement::Integer) {
        const qint64 v = st.integer(column);
        if (v >= std::numeric_limits<qint32>::min() && v <= std::numeric_limits<qint32>::max()) {
            *ok = true;
            return static_cast<qint32>(v);
        }
    }
    return GetFieldLong(variantOf(st, column), 0, ok);
}

std::optional<MovieStatus> statusOf(const RawStatement &st, int column)
{
    if (st.isNull(column))
        return std::nullopt;
    bool ok = false;
    const qint32 code = longOf(st, column, &ok);
    if (!ok)
        return std::nullopt;
    return static_cast<MovieStatus>(code);
}

int columnOf(const RawStatement &st, const char *name, const QString &what)
{
    const int i = st.columnIndex(name);
    if (i < 0)
        Fail(what, QStringLiteral("The statement returns no column %1.").arg(QLatin1String(name)));
    return i;
}

const QString kStopped = QStringLiteral("The search was stopped.");

void readFormats(QSqlDatabase &db, MovieList &out)
{
    const QString what = QStringLiteral("reading the formats");
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // Distinct as stored ("dvd" is not "DVD"), in the order of titles.
    if (!q.exec(QStringLiteral("SELECT DISTINCT [Format] COLLATE BINARY AS f FROM [Vondrel] ORDER BY f COLLATE " VN_TEXT_ORDER)))
        Fail(what, q.lastError());
    while (q.next())
        out.Formats << GetFieldString(q.value(0), QString());
    if (q.lastError().isValid())
        Fail(what, q.lastError());
}

void readMovies(QSqlDatabase &db, const MovieQuery &query, const std::function<void()> &progress,
                const std::atomic<bool> *stop, MovieList &out)
{
    const QString what = QStringLiteral("reading the movie list");
    RawStatement s(db);
    if (s.failed())
        Fail(what, QStringLiteral("The catalogue is no SQLite database."));
    // Every movie: from an index that holds the listed columns, so no visit of the movies'
    // rows is needed, in the order of its NOCASE column: close to the order of titles, which
    // also takes accents off, and put in that order below. Any other statement selects few
    // enough to be sorted here.
    const bool everyMovie = query.isEveryMovie();
    const QString sql = everyMovie ? QStringLiteral("SELECT ID, Title, Format, Status FROM [Vondrel] ORDER BY [Vondrel].Title")
                                   : query.statement();
    QString rest;
    if (!s.prepare(sql, &rest) || !s.prepared())
        Fail(what, s.error());
    // One statement only: nothing may follow it.
    if (!rest.trimmed().isEmpty())
        Fail(what, QStringLiteral("Only one statement can list movies."));
    // The engine's own word that the statement only reads (the connection is read-only too).
    if (!s.readOnly())
        Fail(what, QStringLiteral("Only a SELECT statement can list movies."));
    for (int i = 0; i < query.values().size(); ++i)
        s.bindValue(i + 1, query.values().at(i));
    if (s.failed())
        Fail(what, s.error());
    const int id = columnOf(s, "ID", what);
    const int title = columnOf(s, "Title", what);
    const int format = columnOf(s, "Format", what);
    const int status = columnOf(s, "Status", what);
    if (everyMovie) {
        // Room for every movie at once: the highest ID is a close enough count, read from
        // the table's key alone.
        RawStatement top(db);
        if (top.prepare("SELECT MAX(ID) FROM Vondrel") && top.next())
            out.Movies.reserve(qBound(qsizetype(0), qsizetype(top.integer(0)), qsizetype(4 * 1024 * 1024)));
    }
    // The few formats are shared by all movies rather than copied into each.
    QString lastFormat;
    QByteArray lastFormatBytes;
    int sinceProgress = 0;
    while (s.next()) {
        MovieListEntry e;
        bool ok = false;
        e.ID = longOf(s, id, &ok);
        if (!ok)
            e.ID = 0;
        e.Title = s.text(title);
        if (!s.isNull(format)) {
            const QByteArrayView f = s.textBytes(format);
            if (f != lastFormatBytes) {
                lastFormatBytes = f.toByteArray();
                lastFormat = QString::fromUtf8(lastFormatBytes);
            }
            e.Format = lastFormat;
        }
        e.Status = statusOf(s, status);
        out.Movies.push_back(std::move(e));
        if ((progress || stop) && ++sinceProgress == kProgressRows) {
            sinceProgress = 0;
            if (progress)
                progress();
            if (stop && stop->load())
                Fail(what, kStopped);
        }
    }
    if (stop && stop->load())
        Fail(what, kStopped);  // the engine was interrupted, or the last rows came meanwhile
    if (s.failed())
        Fail(what, s.error());
    // The order of titles; equal titles keep the order the catalogue gave them.
    const auto before = [](const MovieListEntry &a, const MovieListEntry &b) { return CompareText(a.Title, b.Title) < 0; };
    if (!std::is_sorted(out.Movies.begin(), out.Movies.end(), before))
        std::stable_sort(out.Movies.begin(), out.Movies.end(), before);
}

} // namespace

Outcome<MovieList> ReadMovieList(const QString &catalog, const MovieQuery &query, const std::function<void()> &progress,
                                 const std::atomic<bool> *stop)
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
        const EngineProgress engineProgress(c.db(), progress, stop);
        readFormats(c.db(), out.value);
        readMovies(c.db(), query, progress, stop, out.value);
        c.db().commit();
    } catch (const SqlFailure &f) {
        out.error = f.text();
    } catch (const std::exception &e) {
        out.error = QString::fromLocal8Bit(e.what());
    }
    return out;
}

} // namespace catalog
