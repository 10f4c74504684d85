/*
 * Supplies the upload with the movies whose Uploaded flag is 0 and sets that flag once they have
 * been sent. The constructor opens a read-only connection, begins a transaction and prepares three
 * statements; next() then steps the movie statement and re-runs the cast and crew statements with
 * the ID of the row it reached. A failure is kept as the error text, and from then on next()
 * returns false. MarkUploaded works apart from that reader, on a read-write connection of its own,
 * with the ID and Modified values that next() gave out.
 */
#include "catalog/Uploads.h"

#include "catalog/SqlUtil.h"
#include "core/FieldReaders.h"
#include "core/Database.h"

#include <QSqlError>
#include <QSqlQuery>
#include <exception>
#include <optional>

namespace catalog {

namespace {

const QString kWhat = QStringLiteral("reading the movies to upload");

QString text(const QVariant &v)
{
    return GetFieldString(v, QStringLiteral(""));
}

void prepare(QSqlQuery &q, const QString &sql)
{
    // Forward-only has to be set before the statement runs; it spares Qt from caching the rows
    // already passed, and in return they cannot be revisited.
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        Fail(kWhat, q.lastError());
}

void execute(QSqlQuery &q)
{
    if (!q.exec())
        Fail(kWhat, q.lastError());
}

// The cast or crew rows of one movie, each as {name, character or position}.
template <typename Entry>
void readPeople(QSqlQuery &q, qint32 id, QVector<Entry> &out)
{
    // The statement stays prepared between movies, so a new ID is all that has to be bound.
    q.bindValue(0, id);
    execute(q);
    while (q.next())
        out << Entry{text(q.value(0)), text(q.value(1))};
    // q.next() returns false at the end of the rows and also on a read error. Without this test a
    // list cut short would pass for a complete one.
    if (q.lastError().isValid())
        Fail(kWhat, q.lastError());
    q.finish();
}

} // namespace

struct PendingUploads::Impl {
    std::optional<DbConnection> connection;
    // Declared after the connection: the statements finish before it closes.
    std::optional<QSqlQuery> movies, cast, crew;
    bool inSnapshot = false;
    qint32 count = 0;
    QString error;

    ~Impl()
    {
        // The statements go before the ROLLBACK so that none is still reading when the snapshot
        // ends. Nothing was written, so the ROLLBACK merely closes the read transaction.
        movies.reset();
        cast.reset();
        crew.reset();
        if (inSnapshot)
            QSqlQuery(connection->db()).exec(QStringLiteral("ROLLBACK"));
    }
};

PendingUploads::PendingUploads(const QString &catalog) : d(std::make_unique<Impl>())
{
    try {
        d->connection.emplace(catalog, DbOpenMode::ReadOnly, QStringLiteral("UploadMovies"));
        if (!d->connection->isOpen()) {
            d->error = d->connection->errorText();
            return;
        }
        QSqlDatabase &db = d->connection->db();
        // One snapshot: the count and the rows agree, and no store waits for the read.
        Exec(db, QStringLiteral("BEGIN"), kWhat);
        // Set after BEGIN has succeeded, so the destructor does not roll back a transaction that
        // was not opened.
        d->inSnapshot = true;
        // In SQLite a plain BEGIN fixes no snapshot yet; this first SELECT does, and the movie
        // statement below reads from the same one.
        const auto counted = Rows(db, QStringLiteral("SELECT Count(*) FROM [Vondrel] WHERE [Uploaded] = 0"), {}, kWhat);
        d->count = counted.isEmpty() ? 0 : counted.first().at(0).toInt();

        d->movies.emplace(db);
        // next() reads these columns by position: 0 is the ID, 1 Modified, 2 to 4 the yes/no
        // columns and 5 to 18 the texts. A change to this list must be made there as well.
        prepare(*d->movies,
                QStringLiteral("SELECT [ID], [Modified], [CloseCaptioning], [Color], [SubTitles], [Format], [Genre], "
                               "[Language], [Layer], [Plot], [Presentation], [Rating], [RunningTime], [Side], "
                               "[SoundCert], [Studio], [Title], [UPC], [YearReleased] "
                               "FROM [Vondrel] WHERE [Uploaded] = 0 ORDER BY [Title]"));
        execute(*d->movies);
        d->cast.emplace(db);
        prepare(*d->cast, QStringLiteral("SELECT [ActorName], [CharacterName] FROM [ActorCharacterList] "
                                         "WHERE [ID] = ? ORDER BY rowid"));
        d->crew.emplace(db);
        prepare(*d->crew, QStringLiteral("SELECT [Name], [Position] FROM [PeopleList] WHERE [TID] = ? ORDER BY [LID]"));
    } catch (const SqlFailure &f) {
        d->error = f.text();
        d->count = 0;
    } catch (const std::exception &e) {
        d->error = QString::fromLocal8Bit(e.what());
        d->count = 0;
    }
}

PendingUploads::~PendingUploads() = default;

qint32 PendingUploads::count() const
{
    return d->count;
}

QString PendingUploads::error() const
{
    return d->error;
}

bool PendingUploads::next(UploadMovie &m)
{
    // The second test covers a constructor that stopped before the movie statement was made.
    if (!d->error.isEmpty() || !d->movies)
        return false;
    try {
        QSqlQuery &q = *d->movies;
        if (!q.next()) {
            if (q.lastError().isValid())
                Fail(kWhat, q.lastError());
            return false;
        }
        // readPeople() appends, so a variable reused by the caller would otherwise keep the
        // previous movie's cast and crew.
        m = UploadMovie{};
        m.ID = q.value(0).toInt();
        m.Modified = q.value(1);
        m.CloseCaptioning = GetFieldBool(q.value(2), false);
        m.Color = GetFieldBool(q.value(3), false);
        m.SubTitles = GetFieldBool(q.value(4), false);
        // The pointers stand in the order of the SELECT's text columns: Format takes column 5 and,
        // 14 texts later, YearReleased takes column 18.
        QString *texts[] = {&m.Format, &m.Genre,     &m.Language, &m.Layer, &m.Plot, &m.Presentation, &m.Rating,
                            &m.RunningTime, &m.Side, &m.SoundCert, &m.Studio, &m.Title, &m.UPC, &m.YearReleased};
        int column = 5;
        for (QString *t : texts)
            *t = text(q.value(column++));

        readPeople(*d->cast, m.ID, m.Cast);
        readPeople(*d->crew, m.ID, m.Crew);
        return true;
    } catch (const SqlFailure &f) {
        // The stored error also ends the read, as later calls stop at the first test. The movie
        // passed in may be partly filled by now.
        d->error = f.text();
        return false;
    } catch (const std::exception &e) {
        d->error = QString::fromLocal8Bit(e.what());
        return false;
    }
}

Outcome<qint32> MarkUploaded(const QString &catalog, const QVector<UploadMark> &marks)
{
    // An empty list returns at once, without opening the catalogue.
    if (marks.isEmpty())
        return {};
    return OnCatalog<qint32>(catalog, DbOpenMode::ReadWrite, QStringLiteral("MarkUploaded"), [&](QSqlDatabase &db) {
        const QString what = QStringLiteral("marking the movies as uploaded");
        Transaction t(db);
        QSqlQuery q(db);
        // IS compares a Null stamp too.
        if (!q.prepare(QStringLiteral("UPDATE [Vondrel] SET [Uploaded] = ? WHERE [ID] = ? AND [Modified] IS ?")))
            Fail(what, q.lastError());
        qint32 marked = 0;
        for (const UploadMark &m : marks) {
            q.bindValue(0, DbBool(true));
            q.bindValue(1, m.ID);
            q.bindValue(2, m.Modified);
            if (!q.exec())
                Fail(what, q.lastError());
            // A movie whose Modified has changed matches no row and adds 0: three marks, one of
            // them outdated, give 1 + 0 + 1 = 2.
            marked += q.numRowsAffected();
        }
        q.finish();
        t.commit();
        return marked;
    });
}

} // namespace catalog
