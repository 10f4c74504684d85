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
#include <vector>

namespace catalog {

MovieEntries::MovieEntries(std::initializer_list<MovieListEntry> entries)
{
    reserve(static_cast<qsizetype>(entries.size()));
    for (const MovieListEntry &e : entries)
        push_back(e);
}

void MovieEntries::reserve(qsizetype movies, qsizetype titleBytes)
{
    m_slots.reserve(movies);
    m_titles.reserve(titleBytes);
}

int MovieEntries::formatIndex(const QString &format)
{
    // Most movies name the format the one before named.
    if (!m_formats.isEmpty() && m_formats.constLast() == format)
        return static_cast<int>(m_formats.size() - 1);
    const auto it = m_formatIndex.constFind(format);
    if (it != m_formatIndex.cend())
        return *it;
    const int i = static_cast<int>(m_formats.size());
    m_formats << format;
    m_formatIndex.insert(format, i);
    return i;
}

void MovieEntries::push_back(const MovieListEntry &e)
{
    appendUtf8(e.ID, e.Title.toUtf8(), formatIndex(e.Format), e.Status);
}

void MovieEntries::appendUtf8(qint32 id, QByteArrayView title, int format, std::optional<MovieStatus> status)
{
    Slot s;
    s.id = id;
    s.format = format;
    s.titleAt = m_titles.size();
    s.titleSize = static_cast<qint32>(title.size());
    s.hasStatus = status.has_value();
    s.status = status ? static_cast<qint32>(*status) : 0;
    m_titles.append(title);
    m_slots.push_back(s);
}

QByteArrayView MovieEntries::titleUtf8(qsizetype i) const
{
    const Slot &s = m_slots.at(i);
    return QByteArrayView(m_titles.constData() + s.titleAt, s.titleSize);
}

QString MovieEntries::title(qsizetype i) const
{
    return QString::fromUtf8(titleUtf8(i));
}

std::optional<MovieStatus> MovieEntries::status(qsizetype i) const
{
    const Slot &s = m_slots.at(i);
    return s.hasStatus ? std::optional<MovieStatus>(static_cast<MovieStatus>(s.status)) : std::nullopt;
}

MovieListEntry MovieEntries::at(qsizetype i) const
{
    const Slot &s = m_slots.at(i);
    return MovieListEntry{s.id, title(i), m_formats.at(s.format), status(i)};
}

void MovieEntries::sortByTitle()
{
    const char *const text = m_titles.constData();
    const auto before = [text](const Slot &a, const Slot &b) {
        return CompareTextUtf8(text + a.titleAt, a.titleSize, text + b.titleAt, b.titleSize) < 0;
    };
    // Mostly in order already (the catalogue's index ignores case but not accents): the
    // movies that keep the order stay, the few that break it are sorted apart and merged in.
    // Equal titles keep their order: those kept all came before those put apart.
    Slot *const all = m_slots.data();
    std::vector<Slot> apart;
    qsizetype kept = 0;
    for (qsizetype i = 0; i < m_slots.size(); ++i) {
        if (kept == 0 || !before(all[i], all[kept - 1]))
            all[kept++] = all[i];
        else
            apart.push_back(all[i]);
    }
    if (apart.empty())
        return;
    std::stable_sort(apart.begin(), apart.end(), before);
    // Merged from the back, into the room the movies put apart left.
    qsizetype out = m_slots.size();
    auto from = apart.end();
    while (from != apart.begin()) {
        if (kept > 0 && before(*(from - 1), all[kept - 1]))
            all[--out] = all[--kept];
        else
            all[--out] = *--from;
    }
}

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
        if (top.prepare("SELECT MAX(ID) FROM Vondrel") && top.next()) {
            const qsizetype n = qBound(qsizetype(0), qsizetype(top.integer(0)), qsizetype(4 * 1024 * 1024));
            out.Movies.reserve(n, 32 * n);  // titles are seldom longer
        }
    }
    // The few formats are kept once, not per movie.
    QByteArray lastFormatBytes;
    int lastFormat = -1;
    int sinceProgress = 0;
    while (s.next()) {
        bool ok = false;
        qint32 movieId = longOf(s, id, &ok);
        if (!ok)
            movieId = 0;
        const QByteArrayView f = s.isNull(format) ? QByteArrayView() : s.textBytes(format);
        if (lastFormat < 0 || f != lastFormatBytes) {
            lastFormatBytes = f.toByteArray();
            lastFormat = out.Movies.formatIndex(QString::fromUtf8(lastFormatBytes));
        }
        out.Movies.appendUtf8(movieId, s.textBytes(title), lastFormat, statusOf(s, status));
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
    out.Movies.sortByTitle();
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
