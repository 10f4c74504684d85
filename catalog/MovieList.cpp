#include "catalog/MovieList.h"

#include "catalog/SqlUtil.h"
#include "core/DataCheck.h"
#include "core/Database.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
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
    if (!q.prepare(statement + QStringLiteral(" ORDER BY [Vondrel].Title")))
        Fail(what, q.lastError());
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values.at(i));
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
}

} // namespace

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
