/*
 * Stores a movie in one transaction with two optional callbacks of the caller in between, and
 * checks beforehand whether its lookup values are still listed. StoreMovieWithSteps reads the
 * stored columns, lets beforeWrite adjust a copy of the record, writes it through MovieWriter,
 * asks covers for the cover columns now that the ID is known, reads the row back and commits.
 * FindUnlistedValue changes nothing and stops at the first value its list lacks.
 */
#include "catalog/MovieStoreSteps.h"

#include "catalog/MovieStore.h"
#include "catalog/SqlUtil.h"
#include "core/FieldReaders.h"
#include "core/Database.h"

#include <exception>

namespace catalog {

namespace {

std::optional<QString> optionalText(const QVariant &v)
{
    return v.isNull() ? std::nullopt : std::optional<QString>(GetFieldString(v, QString()));
}

std::optional<MovieStatus> optionalStatus(const QVariant &v)
{
    bool ok = false;
    const qint32 code = GetFieldLong(v, 0, &ok);
    return v.isNull() || !ok ? std::nullopt : std::optional<MovieStatus>(static_cast<MovieStatus>(code));
}

} // namespace

Outcome<std::optional<UnlistedValue>> FindUnlistedValue(const QString &catalog, const MovieRecord &movie)
{
    return OnCatalog<std::optional<UnlistedValue>>(
        catalog, DbOpenMode::ReadOnly, QStringLiteral("FindUnlistedValue"),
        [&movie](QSqlDatabase &db) -> std::optional<UnlistedValue> {
            // Table and column names cannot be bound in SQL, so they go into the text in brackets;
            // only the value is bound.
            const auto listed = [&db](const QString &list, const QString &key, const QVariant &value) {
                return !Rows(db, QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ?").arg(bracket(list), bracket(key)),
                             {value}, QStringLiteral("reading ") + list)
                            .isEmpty();
            };
            // A value that would not be written, or would be written as Null, is passed over: a
            // foreign key does not apply to Null.
            for (const ForeignKeyDef &fk : LookupMatches()) {
                const std::optional<QVariant> value = MovieColumnValue(movie, fk.Column);
                if (value && !value->isNull() && !listed(fk.RefTable, fk.RefColumn, *value))
                    return UnlistedValue{fk.Column, fk.RefTable, value->toString()};
            }
            for (const CrewEntry &e : movie.Crew)
                if (!listed(QStringLiteral("PeoplePositionList"), QStringLiteral("Position"), e.Position))
                    return UnlistedValue{QStringLiteral("Position"), QStringLiteral("PeoplePositionList"), e.Position};
            return std::nullopt;
        });
}

Outcome<StoredMovie> StoreMovieWithSteps(const QString &catalog, const MovieRecord &movie, const StoreSteps &steps)
{
    Outcome<StoredMovie> out;
    if (movie.ID < 0) {
        out.error = QStringLiteral("No movie has the ID %1.").arg(movie.ID);
        return out;
    }
    try {
        DbConnection c(catalog, DbOpenMode::ReadWrite, QStringLiteral("StoreMovieWithSteps"));
        if (!c.isOpen()) {
            out.error = c.errorText();
            return out;
        }
        QSqlDatabase &db = c.db();
        // Leaving the block without reaching commit() rolls back, which is how an exception from a
        // step or a statement undoes the writes before it.
        Transaction t(db);
        StoredColumns stored;
        if (movie.ID > 0) {
            const auto rows = Rows(db, QStringLiteral("SELECT [Status], [FrontCoverID], [BackCoverID] FROM [Vondrel] WHERE [ID] = ?"),
                                   {movie.ID}, QStringLiteral("reading the movie"));
            if (rows.isEmpty())
                Fail(QStringLiteral("storing the movie"), QStringLiteral("No movie has the ID %1.").arg(movie.ID));
            stored.Exists = true;
            stored.Status = optionalStatus(rows.first().at(0));
            stored.FrontCoverID = optionalText(rows.first().at(1));
            stored.BackCoverID = optionalText(rows.first().at(2));
        }
        MovieRecord m = movie;
        // The cover columns are held back from the main write, so an existing row keeps its covers
        // until the covers step has run. beforeWrite sees the record without them.
        m.FrontCoverID.reset();
        m.BackCoverID.reset();
        if (steps.beforeWrite)
            steps.beforeWrite(stored, m);
        // Stamped after beforeWrite, so whatever that step puts into these two members is
        // overwritten.
        const QDateTime now = QDateTime::currentDateTime();
        m.Modified = QDateTime(now.date(), QTime(now.time().hour(), now.time().minute(), now.time().second()));
        m.Uploaded = false;

        MovieWriter w(db);
        qint32 id = m.ID;
        if (id > 0)
            w.update(m);
        else
            id = w.insert(m);

        // Starts from the caller's record, because the copy had its covers cleared. Without a
        // covers step these values are written as given; the step may replace them or reset them
        // to keep the column.
        std::optional<QString> front = movie.FrontCoverID, back = movie.BackCoverID;
        if (steps.covers)
            steps.covers(id, stored, front, back);
        const QString what = QStringLiteral("storing the covers");
        // A null text would be bound as Null; an empty cover is the empty text.
        const auto text = [](const QString &s) { return s.isNull() ? QVariant(QStringLiteral("")) : QVariant(s); };
        if (front)
            ExecBound(db, QStringLiteral("UPDATE [Vondrel] SET [FrontCoverID] = ? WHERE [ID] = ?"), {text(*front), id}, what);
        if (back)
            ExecBound(db, QStringLiteral("UPDATE [Vondrel] SET [BackCoverID] = ? WHERE [ID] = ?"), {text(*back), id}, what);

        // Read from the row and not from the record, where a column left unwritten has no value.
        // This happens before the commit, so a row that has gone still fails the whole store.
        const auto after = Rows(db, QStringLiteral("SELECT [Status], [Title] FROM [Vondrel] WHERE [ID] = ?"), {id},
                                QStringLiteral("reading the stored movie"));
        if (after.isEmpty())
            Fail(QStringLiteral("storing the movie"), QStringLiteral("The stored movie has gone."));
        out.value.ID = id;
        out.value.Status = optionalStatus(after.first().at(0));
        out.value.Title = optionalText(after.first().at(1));
        t.commit();
    } catch (const SqlFailure &f) {
        // The value may be filled already when the commit throws; starting afresh keeps a failed
        // outcome from carrying an ID.
        out = Outcome<StoredMovie>{};
        out.error = f.text();
    } catch (const std::exception &e) {
        out = Outcome<StoredMovie>{};
        out.error = QString::fromLocal8Bit(e.what());
    }
    return out;
}

} // namespace catalog
