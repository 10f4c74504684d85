/*
 * Moves a MovieRecord into and out of the table Vondrel and the two people tables. One walk over
 * the columns, forEachColumn, serves every direction: the toDb overloads turn a member into a
 * value to bind, the fromDb overloads turn a column value back into a member, and the member's
 * type picks the overload. StoreMovie writes through MovieWriter, while the other operations run
 * their own SQL. The work of each operation is a callback given to onCatalog or changeCatalog, and
 * a problem inside it leaves through Fail, so the steps after it are not reached.
 */
#include "catalog/MovieStore.h"

#include "catalog/CatalogAccess.h"
#include "catalog/ChangeCounter.h"
#include "catalog/SqlUtil.h"
#include "core/FieldReaders.h"
#include "core/Database.h"

#include <QSqlError>
#include <QStringList>
#include <exception>

namespace catalog {

namespace {

// Every column of Vondrel but ID, in the table's order, with the member that holds it.
template <typename Record, typename F>
void forEachColumn(Record &m, F &&f)
{
    // The callable gets members of several types, so it has to be generic (`auto &`). Record is
    // deduced as const when writing and as non-const when LoadMovie fills the members. The order
    // matters to LoadMovie, which builds its SELECT list in one walk and reads the row by position
    // in a second.
    f("Owner", m.Owner);
    f("Title", m.Title);
    f("YearReleased", m.YearReleased);
    f("Genre", m.Genre);
    f("Presentation", m.Presentation);
    f("MovieType", m.MovieType);
    f("Studio", m.Studio);
    f("Format", m.Format);
    f("RunningTime", m.RunningTime);
    f("Plot", m.Plot);
    f("Rating", m.Rating);
    f("Language", m.Language);
    f("Color", m.Color);
    f("Edition", m.Edition);
    f("Region", m.Region);
    f("Side", m.Side);
    f("Layer", m.Layer);
    f("Status", m.Status);
    f("SoundCert", m.SoundCert);
    f("CloseCaptioning", m.CloseCaptioning);
    f("SubTitles", m.SubTitles);
    f("PurchaseDate", m.PurchaseDate);
    f("PurchasePrice", m.PurchasePrice);
    f("ReplacementCost", m.ReplacementCost);
    f("PurchaseCondition", m.PurchaseCondition);
    f("YourRating", m.YourRating);
    f("Website", m.Website);
    f("AdditionalInfo", m.AdditionalInfo);
    f("UPC", m.UPC);
    f("FrontCoverID", m.FrontCoverID);
    f("BackCoverID", m.BackCoverID);
    f("Modified", m.Modified);
    f("Uploaded", m.Uploaded);
}

// What a member writes; nullopt leaves the column unwritten.
std::optional<QVariant> toDb(const std::optional<QString> &v)
{
    // Only a missing text leaves the column out; a present but empty one still goes through
    // textValue and is written.
    return v ? std::optional<QVariant>(textValue(*v)) : std::nullopt;
}
std::optional<QVariant> toDb(const std::optional<qint32> &v)
{
    return v ? std::optional<QVariant>(QVariant(*v)) : std::nullopt;
}
std::optional<QVariant> toDb(const std::optional<double> &v)
{
    return v ? std::optional<QVariant>(QVariant(*v)) : std::nullopt;
}
std::optional<QVariant> toDb(const std::optional<QDateTime> &v)
{
    // A date that is present but invalid counts as missing, so an update keeps the stored date in
    // that case.
    return v && v->isValid() ? std::optional<QVariant>(DbDate(*v)) : std::nullopt;
}
std::optional<QVariant> toDb(const std::optional<MovieStatus> &v)
{
    return v ? std::optional<QVariant>(QVariant(static_cast<qint32>(*v))) : std::nullopt;
}
std::optional<QVariant> toDb(bool v)
{
    // A plain bool has no unset state, so its column is part of each INSERT and UPDATE.
    return DbBool(v);
}

// What a member reads; Null gives nullopt (a yes/no column keeps the member's default).
void fromDb(const QVariant &v, std::optional<QString> &out)
{
    out = v.isNull() ? std::nullopt : std::optional<QString>(GetFieldString(v, QString()));
}
void fromDb(const QVariant &v, std::optional<qint32> &out)
{
    bool ok = false;
    const qint32 n = GetFieldLong(v, 0, &ok);
    // A value that does not convert is treated like Null, so it does not turn up as a real 0 in
    // the record.
    out = v.isNull() || !ok ? std::nullopt : std::optional<qint32>(n);
}
void fromDb(const QVariant &v, std::optional<double> &out)
{
    bool ok = false;
    const double d = v.toDouble(&ok);
    out = v.isNull() || !ok ? std::nullopt : std::optional<double>(d);
}
void fromDb(const QVariant &v, std::optional<QDateTime> &out)
{
    // An invalid date stands for Null and for a value that gives no date, so one test covers both.
    const QDateTime d = GetFieldDate(v);
    out = d.isValid() ? std::optional<QDateTime>(d) : std::nullopt;
}
void fromDb(const QVariant &v, std::optional<MovieStatus> &out)
{
    std::optional<qint32> code;
    fromDb(v, code);
    // The code is not compared with the named statuses: a number without a name is carried in the
    // record as it is.
    out = code ? std::optional<MovieStatus>(static_cast<MovieStatus>(*code)) : std::nullopt;
}
void fromDb(const QVariant &v, bool &out)
{
    out = GetFieldBool(v, out);
}

// The values must stand in the order of the placeholders, counted from 0. Statements from
// prepared() are used again and again, and binding every position anew is what replaces the values
// of the previous run.
void run(QSqlQuery &q, const QVariantList &values, const QString &what)
{
    for (int i = 0; i < values.size(); ++i)
        BindValue(q, i, values.at(i));
    if (!q.exec())
        Fail(what, q.lastError());
}

// DeleteMovie and CopyChangedMovies put this one list on both sides of an INSERT ... SELECT, so
// columns are paired by name and the physical order of the two tables does not matter.
QString columnList(const QVector<ColumnDef> &columns)
{
    QStringList names;
    for (const ColumnDef &c : columns)
        names << bracket(c.Name);
    return names.join(QStringLiteral(", "));
}

// The names come from literals in this code, so a missing table means that code and schema
// disagree. Fail leaves the function, and the dereference below is reached only with a table.
const TableDef &schemaTable(const char *name)
{
    const TableDef *t = CatalogTable(QLatin1String(name));
    if (!t)
        Fail(QString(), QStringLiteral("The schema has no table %1.").arg(QLatin1String(name)));
    return *t;
}

QString noMovie(qint32 id)
{
    return QStringLiteral("No movie has the ID %1.").arg(id);
}

} // namespace

// --- MovieWriter -------------------------------------------------------------------------

MovieWriter::MovieWriter(QSqlDatabase &db) : m_db(db) {}

MovieWriter::~MovieWriter() = default;

// Statements are kept under their SQL text. Movies that fill the same columns give the same INSERT
// text and share a statement; another set of columns prepares another one. The hash holds
// pointers, so a reference handed out earlier stays good when a later insertion makes the hash
// grow. Nothing is removed before the writer itself goes.
QSqlQuery &MovieWriter::prepared(const QString &sql)
{
    auto it = m_statements.find(sql);
    if (it == m_statements.end()) {
        auto q = std::make_shared<QSqlQuery>(m_db);
        if (!q->prepare(sql))
            Fail(QStringLiteral("storing the movie"), q->lastError());
        it = m_statements.insert(sql, q);
    }
    return **it;
}

qint32 MovieWriter::insert(const MovieRecord &movie)
{
    QStringList names, marks;
    QVariantList values;
    // Without a positive ID the column is left out, and the engine assigns the key that is read
    // back below.
    if (movie.ID > 0) {
        names << bracket("ID");
        values << movie.ID;
    }
    // Name and value are added in the same step, which keeps placeholder and value paired. With ID
    // 7, no Owner and the title "Alien", the names begin ID, Title and the values 7, "Alien".
    forEachColumn(movie, [&](const char *name, const auto &field) {
        if (const std::optional<QVariant> v = toDb(field)) {
            names << bracket(name);
            values << *v;
        }
    });
    for (qsizetype i = 0; i < names.size(); ++i)
        marks << QStringLiteral("?");
    QSqlQuery &q = prepared(QStringLiteral("INSERT INTO [Vondrel] (%1) VALUES (%2)")
                                .arg(names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))));
    run(q, values, QStringLiteral("storing the movie"));
    // Must be read before writePeople: SQLite keeps the last inserted row ID per connection, and
    // the cast and crew rows would replace it.
    const qint32 id = movie.ID > 0 ? movie.ID : q.lastInsertId().toInt();
    if (id <= 0)
        Fail(QStringLiteral("storing the movie"), QStringLiteral("The new movie got no ID."));
    writePeople(movie, id);
    return id;
}

void MovieWriter::update(const MovieRecord &movie)
{
    QStringList sets;
    QVariantList values;
    // A member without a value is missing from the SET list, so the row keeps what it had there;
    // update cannot clear a column through nullopt.
    forEachColumn(movie, [&](const char *name, const auto &field) {
        if (const std::optional<QVariant> v = toDb(field)) {
            sets << bracket(name) + QStringLiteral(" = ?");
            values << *v;
        }
    });
    // The ID goes last because its placeholder, in the WHERE clause, follows those of the SET
    // list.
    values << movie.ID;
    QSqlQuery &q = prepared(QStringLiteral("UPDATE [Vondrel] SET %1 WHERE [ID] = ?").arg(sets.join(QStringLiteral(", "))));
    run(q, values, QStringLiteral("storing the movie"));
    // SQLite counts the rows the WHERE clause matched, even if their values stay the same, so 0
    // means that the ID does not exist. The test comes before the people rows are touched.
    if (q.numRowsAffected() == 0)
        Fail(QStringLiteral("storing the movie"), noMovie(movie.ID));
    // The crew refers to the movie by TID, the cast by ID. Both sets are deleted first because
    // writePeople only adds rows; without this, each update would double them.
    run(prepared(QStringLiteral("DELETE FROM [PeopleList] WHERE [TID] = ?")), {movie.ID}, QStringLiteral("storing the crew"));
    run(prepared(QStringLiteral("DELETE FROM [ActorCharacterList] WHERE [ID] = ?")), {movie.ID},
        QStringLiteral("storing the cast"));
    writePeople(movie, movie.ID);
}

// Expects that the movie has no people rows yet: insert has just made the movie, and update has
// just deleted the old ones. The movie's title is repeated in each people row, as Null when the
// record has none.
void MovieWriter::writePeople(const MovieRecord &movie, qint32 id)
{
    const QVariant title = movie.Title ? textValue(*movie.Title) : nullValue();
    QSqlQuery &cast = prepared(
        QStringLiteral("INSERT INTO [ActorCharacterList] ([ActorName], [CharacterName], [Title], [ID]) VALUES (?, ?, ?, ?)"));
    // An entry without an actor is skipped, while one without a character is stored with Null in
    // its place. Entries go in by list order, and LoadMovie reads them back by rowid.
    for (const CastEntry &e : movie.Cast) {
        if (e.Actor.isEmpty())
            continue;
        run(cast, {e.Actor, e.Character.isEmpty() ? nullValue() : QVariant(e.Character), title, id},
            QStringLiteral("storing the cast"));
    }
    QSqlQuery &crew =
        prepared(QStringLiteral("INSERT INTO [PeopleList] ([Name], [Position], [Title], [TID]) VALUES (?, ?, ?, ?)"));
    // Unlike the cast, no crew entry is skipped, even one with an empty name.
    for (const CrewEntry &e : movie.Crew)
        run(crew, {textValue(e.Name), textValue(e.Position), title, id}, QStringLiteral("storing the crew"));
}

// --- whole operations --------------------------------------------------------------------

Outcome<std::optional<MovieRecord>> LoadMovie(const QString &catalog, qint32 id, const std::optional<QString> &title)
{
    return onCatalog<std::optional<MovieRecord>>(catalog, "LoadMovie", false, [&](QSqlDatabase &db) {
        std::optional<MovieRecord> out;
        QStringList names{bracket("ID")};
        MovieRecord m;
        // The record is still blank here and is walked for the column names alone. ID is put in
        // front by hand, since forEachColumn leaves it out.
        forEachColumn(m, [&](const char *name, auto &) { names << bracket(name); });
        const QString what = QStringLiteral("reading the movie");
        QString sql = QStringLiteral("SELECT %1 FROM [Vondrel] WHERE [ID] = ?").arg(names.join(QStringLiteral(", ")));
        QVariantList values{id};
        if (title) {
            sql += QStringLiteral(" AND [Title] = ?");
            values << textValue(*title);
        }
        // No matching row is an answer and not a failure: the outcome then holds nullopt and no
        // error text.
        const auto rows = Rows(db, sql, values, what);
        if (rows.isEmpty())
            return out;
        const QVariantList &row = rows.first();
        m.ID = row.at(0).toInt();
        int i = 1;
        // Position 0 is the ID, so the walk starts at 1: Owner is read from 1, Title from 2,
        // YearReleased from 3. It must visit the columns in the same order as the walk that built
        // the SELECT.
        forEachColumn(m, [&](const char *, auto &field) { fromDb(row.at(i++), field); });
        for (const QVariantList &r :
             Rows(db, QStringLiteral("SELECT [ActorName], [CharacterName] FROM [ActorCharacterList] WHERE [ID] = ? ORDER BY rowid"),
                  {id}, QStringLiteral("reading the cast")))
            m.Cast << CastEntry{GetFieldString(r.at(0), QString()), GetFieldString(r.at(1), QString())};
        for (const QVariantList &r : Rows(db, QStringLiteral("SELECT [Name], [Position] FROM [PeopleList] WHERE [TID] = ? ORDER BY [LID]"),
                                          {id}, QStringLiteral("reading the crew")))
            m.Crew << CrewEntry{GetFieldString(r.at(0), QString()), GetFieldString(r.at(1), QString())};
        out = m;
        return out;
    });
}

// Uses toDb as the writer does, so a caller can test the very value that would be bound. The name
// must match in case, and "ID" gives nullopt because the walk does not include it.
std::optional<QVariant> MovieColumnValue(const MovieRecord &movie, const QString &column)
{
    std::optional<QVariant> out;
    forEachColumn(movie, [&](const char *name, const auto &member) {
        if (column == QLatin1String(name))
            out = toDb(member);
    });
    return out;
}

Outcome<qint32> StoreMovie(const QString &catalog, const MovieRecord &movie)
{
    // MovieWriter::insert takes any ID that is not positive for a new movie, so a negative one has
    // to be turned away before that.
    if (movie.ID < 0)
        return Outcome<qint32>{0, noMovie(movie.ID)};
    return onCatalog<qint32>(catalog, "StoreMovie", true, [&](QSqlDatabase &db) {
        MovieRecord m = movie;
        const QDateTime now = QDateTime::currentDateTime();
        // The time is cut to whole seconds: 14:05:09.730 is stored as 14:05:09. The stamp goes
        // into the copy, and the caller's record keeps its own.
        m.Modified = QDateTime(now.date(), QTime(now.time().hour(), now.time().minute(), now.time().second()));
        m.Uploaded = false;
        MovieWriter w(db);
        if (m.ID > 0) {
            w.update(m);
            return m.ID;
        }
        return w.insert(m);
    });
}

Outcome<void> DeleteMovie(const QString &catalog, qint32 id)
{
    return changeCatalog(catalog, "DeleteMovie", [&](QSqlDatabase &db) {
        const QString what = QStringLiteral("deleting the movie");
        // Each archive table has its source's columns.
        const auto archive = [&](const char *archiveTable, const char *table, const char *key) {
            // The columns are those of the archive table, and %2 puts the same list into the
            // INSERT and the SELECT. The copy has to run before the DELETE, which removes its
            // source. The count of deleted rows is the result.
            const QString columns = columnList(schemaTable(archiveTable).CreateColumns);
            ExecBound(db,
                      QStringLiteral("INSERT INTO [%1] (%2) SELECT %2 FROM [%3] WHERE [%4] = ?")
                          .arg(QLatin1String(archiveTable), columns, QLatin1String(table), QLatin1String(key)),
                      {id}, what);
            return ExecBound(db, QStringLiteral("DELETE FROM [%1] WHERE [%2] = ?").arg(QLatin1String(table), QLatin1String(key)),
                            {id}, what);
        };
        // The movie goes first so that an unknown ID fails before the people tables are touched.
        // The counts of the other two are not looked at: a movie may well have no cast or crew.
        if (archive("DeletedMovies", "Vondrel", "ID") == 0)
            Fail(what, noMovie(id));
        archive("DeletedPeopleList", "PeopleList", "TID");
        archive("DeletedActorCharacterList", "ActorCharacterList", "ID");
    });
}

Outcome<void> SetMovieStatus(const QString &catalog, qint32 id, MovieStatus status, const std::optional<QString> &title)
{
    return changeCatalog(catalog, "SetMovieStatus", [&](QSqlDatabase &db) {
        const QString what = QStringLiteral("setting the status");
        QString sql = QStringLiteral("UPDATE [Vondrel] SET [Status] = ? WHERE [ID] = ?");
        QVariantList values{static_cast<qint32>(status), id};
        if (title) {
            sql += QStringLiteral(" AND [Title] = ?");
            values << textValue(*title);
        }
        // With a title given, 0 rows may also mean that the ID exists under another title, hence
        // the second message. The title is filled in last, so a title that contains "%1" is not
        // taken for a placeholder.
        if (ExecBound(db, sql, values, what) == 0)
            Fail(what, title ? QStringLiteral("No movie has the ID %1 and the title \"%2\".").arg(id).arg(*title)
                             : noMovie(id));
    });
}

Outcome<void> CopyChangedMovies(const QString &catalog, const QDateTime &since)
{
    // Without a start time every row would count as changed.
    if (!since.isValid())
        return {QStringLiteral("copying the changed movies: no start time")};
    return changeCatalog(catalog, "CopyChangedMovies", [&](QSqlDatabase &db) {
        // The names come from the definition of VondrelCopy and must exist in Vondrel too. A row
        // whose Modified is Null is not copied, since a comparison with Null is not true.
        const QString columns = columnList(schemaTable("VondrelCopy").Columns);
        ExecBound(db, QStringLiteral("INSERT INTO [VondrelCopy] (%1) SELECT %1 FROM [Vondrel] WHERE [Modified] >= ?").arg(columns),
                  {DbDate(since)}, QStringLiteral("copying the changed movies"));
    });
}

Outcome<StatusCounts> ReadStatusCounts(const QString &catalog)
{
    return onCatalog<StatusCounts>(catalog, "MovieCounts", false, [&](QSqlDatabase &db) {
        StatusCounts counts;
        // Titles per status as the catalogue keeps them (a few rows, whatever the size).
        // A catalogue without them: the rows per status from the status index alone, less
        // the few rows without a title (found through the title index).
        const QString what = QStringLiteral("counting the movies");
        // Both branches fill this with pairs of status and count, so the loop at the end need not
        // know where they came from.
        QVector<QVariantList> perStatus;
        if (HasStatusCounts(db)) {
            perStatus = Rows(db, QStringLiteral("SELECT Status, Titles FROM StatusCounts"), {}, what);
        } else {
            perStatus = Rows(db, QStringLiteral("SELECT Status, count(*) FROM Vondrel GROUP BY Status"), {}, what);
            // Takes the untitled rows off the total of their status: 120 rows with 3 untitled give
            // 117. A status without untitled rows has no row here and keeps its total.
            for (const QVariantList &untitled :
                 Rows(db, QStringLiteral("SELECT Status, count(*) FROM Vondrel WHERE Title IS NULL GROUP BY Status"), {}, what)) {
                for (QVariantList &r : perStatus)
                    if (r.at(0) == untitled.at(0))
                        r[1] = r.at(1).toLongLong() - untitled.at(1).toLongLong();
            }
        }
        for (const QVariantList &r : perStatus) {
            bool statusOk = false, countOk = false;
            // Null is sorted out before the conversion, and a status or count that does not
            // convert is passed over below without failing the whole read.
            if (r.at(0).isNull() || r.at(1).isNull())
                continue;
            const qint32 s = GetFieldLong(r.at(0), 0, &statusOk);
            const qint32 n = GetFieldLong(r.at(1), 0, &countOk);
            if (!statusOk || !countOk)
                continue;
            // The count is assigned and not added, as GROUP BY gives one row per status. A status
            // without a row stays at 0.
            switch (s) {
            case static_cast<qint32>(MovieStatus::InLibrary):
                counts.InLibrary = n;
                break;
            case static_cast<qint32>(MovieStatus::Desired):
                counts.Desired = n;
                break;
            case static_cast<qint32>(MovieStatus::Borrowed):
                counts.Borrowed = n;
                break;
            case static_cast<qint32>(MovieStatus::Ordered):
                counts.Ordered = n;
                break;
            default:
                break;
            }
        }
        return counts;
    });
}

} // namespace catalog
