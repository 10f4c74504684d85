#include "catalog/MovieList.h"

#include "catalog/SqlUtil.h"
#include "core/DataCheck.h"
#include "core/Database.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <exception>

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

int columnOf(const QSqlRecord &record, const char *name, const QString &what)
{
    const int i = record.indexOf(QLatin1String(name));
    if (i < 0)
        Fail(what, QStringLiteral("The statement returns no column %1.").arg(QLatin1String(name)));
    return i;
}

std::optional<MovieStatus> statusOf(const QVariant &v)
{
    bool ok = false;
    const qint32 code = GetFieldLong(v, 0, &ok);
    if (v.isNull() || !ok)
        return std::nullopt;
    return static_cast<MovieStatus>(code);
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
                const std::function<void()> &progress, MovieList &out)
{
    const QString what = QStringLiteral("reading the movie list");
    if (!isSelect(statement))
        Fail(what, QStringLiteral("Only a SELECT statement can list movies."));
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(statement))
        Fail(what, q.lastError());
    for (int i = 0; i < values.size(); ++i)
        BindValue(q, i, values.at(i));
    if (!q.exec())
        Fail(what, q.lastError());
    const QSqlRecord record = q.record();
    const int id = columnOf(record, "ID", what);
    const int title = columnOf(record, "Title", what);
    const int format = columnOf(record, "Format", what);
    const int status = columnOf(record, "Status", what);
    int sinceProgress = 0;
    while (q.next()) {
        MovieListEntry e;
        e.ID = GetFieldLong(q.value(id), 0);
        e.Title = GetFieldString(q.value(title), QString());
        e.Format = GetFieldString(q.value(format), QString());
        e.Status = statusOf(q.value(status));
        out.Movies.push_back(std::move(e));
        if (progress && ++sinceProgress == kProgressRows) {
            sinceProgress = 0;
            progress();
        }
    }
    if (q.lastError().isValid())
        Fail(what, q.lastError());
    // Titles that compare equal keep the order the catalogue gave them.
    std::stable_sort(out.Movies.begin(), out.Movies.end(), [](const MovieListEntry &a, const MovieListEntry &b) {
        return CompareNoCase(a.Title, b.Title) < 0;
    });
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
                                 const std::function<void()> &progress)
{
    Outcome<MovieList> out;
    try {
        DbConnection c(catalog, DbOpenMode::ReadOnly, QStringLiteral("ReadMovieList"));
        if (!c.isOpen()) {
            out.error = c.errorText();
            return out;
        }
        // One snapshot for both reads: every movie finds its format among the formats.
        c.db().transaction();
        readFormats(c.db(), out.value);
        readMovies(c.db(), statement.isEmpty() ? DefaultMovieListStatement() : statement, values, progress, out.value);
        c.db().commit();
    } catch (const SqlFailure &f) {
        out.error = f.text();
    } catch (const std::exception &e) {
        out.error = QString::fromLocal8Bit(e.what());
    }
    return out;
}

} // namespace catalog
