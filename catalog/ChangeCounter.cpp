#include "catalog/ChangeCounter.h"

#include "catalog/SqlUtil.h"

#include <QHash>
#include <QVector>

namespace catalog {

namespace {

const char *const kTable = "ChangeCounter";
const char *const kStatusTable = "StatusCounts";
const char *const kEvents[] = {"Insert", "Update", "Delete"};

// A trigger as this file makes it: `sql` is the text the engine keeps of it.
struct TriggerDef {
    QString name;
    QString table;
    QString sql;
    QString older;  // as an earlier build made it: made anew without a word
};

QVector<TriggerDef> changeTriggers()
{
    // Row by row (SQLite has no statement triggers); one small row, so a bulk change pays
    // about a microsecond per row. The token is drawn anew with every change: the count
    // alone is reached again by a copy put back and changed as often since.
    QVector<TriggerDef> out;
    const QString sql = QStringLiteral("CREATE TRIGGER [%1] AFTER %2 ON [%3] BEGIN UPDATE [%4] SET [Changes] = [Changes] + 1%5; END");
    for (const QString &t : CountedTables())
        for (const char *e : kEvents) {
            const QString name = QStringLiteral("trg") + t + QLatin1String(e);
            const QString event = QLatin1String(e).toString().toUpper();
            out << TriggerDef{name, t,
                              sql.arg(name, event, t, QLatin1String(kTable), QStringLiteral(", [Token] = randomblob(8)")),
                              sql.arg(name, event, t, QLatin1String(kTable), QString())};
        }
    return out;
}

bool hasToken(QSqlDatabase &db)
{
    for (const ExistingColumn &c : TableColumns(db, QLatin1String(kTable)))
        if (c.name.compare(QLatin1String("Token"), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QVector<TriggerDef> statusTriggers()
{
    // Titles per status as "SELECT Status, Count(Title) ... GROUP BY Status" counts them: a
    // movie without a title or without a status counts for nothing.
    const QString t = QLatin1String(kStatusTable);
    const QString add = QStringLiteral("INSERT OR IGNORE INTO [%1] ([Status], [Titles]) SELECT NEW.Status, 0 "
                                       "WHERE NEW.Status IS NOT NULL AND NEW.Title IS NOT NULL; "
                                       "UPDATE [%1] SET [Titles] = [Titles] + 1 WHERE NEW.Title IS NOT NULL AND [Status] = NEW.Status;")
                            .arg(t);
    const QString remove =
        QStringLiteral("UPDATE [%1] SET [Titles] = [Titles] - 1 WHERE OLD.Title IS NOT NULL AND [Status] = OLD.Status;").arg(t);
    const QString movies = QStringLiteral("Vondrel");
    const auto def = [&](const char *name, const QString &sql) {
        return TriggerDef{QLatin1String(name), movies, sql.arg(QLatin1String(name)), QString()};
    };
    return {
        def("trgVondrelInsertStatus", QStringLiteral("CREATE TRIGGER [%1] AFTER INSERT ON [Vondrel] BEGIN ") + add + QStringLiteral(" END")),
        def("trgVondrelUpdateStatus", QStringLiteral("CREATE TRIGGER [%1] AFTER UPDATE OF [Status], [Title] ON [Vondrel] BEGIN ") +
                                          remove + QLatin1Char(' ') + add + QStringLiteral(" END")),
        def("trgVondrelDeleteStatus", QStringLiteral("CREATE TRIGGER [%1] AFTER DELETE ON [Vondrel] BEGIN ") + remove + QStringLiteral(" END")),
    };
}

// Every trigger made anew: one of the name that is not as made (left on a table renamed
// since, say) would keep the new one from being made.
QStringList remakeTriggers(const QVector<TriggerDef> &triggers)
{
    QStringList sql;
    for (const TriggerDef &t : triggers)
        sql << QStringLiteral("DROP TRIGGER IF EXISTS [%1]").arg(t.name) << t.sql;
    return sql;
}

struct TriggerCheck {
    int missing = 0;
    QStringList astray;  // there, but on another table or changed
};

TriggerCheck check(QSqlDatabase &db, const QVector<TriggerDef> &triggers)
{
    TriggerCheck out;
    QString marks;
    QVariantList names;
    for (const TriggerDef &t : triggers) {
        marks += marks.isEmpty() ? QStringLiteral("?") : QStringLiteral(", ?");
        names << t.name;
    }
    QHash<QString, QVariantList> found;
    for (const QVariantList &r : Rows(db,
                                      QStringLiteral("SELECT name, tbl_name, sql FROM sqlite_master WHERE type = 'trigger' AND name IN (%1)")
                                          .arg(marks),
                                      names, QStringLiteral("looking for the change counter")))
        found.insert(r.at(0).toString(), r);
    for (const TriggerDef &t : triggers) {
        const auto it = found.constFind(t.name);
        if (it == found.constEnd() || (!t.older.isEmpty() && it->at(2).toString() == t.older))
            ++out.missing;
        else if (it->at(1).toString().compare(t.table, Qt::CaseInsensitive) != 0)
            out.astray << QStringLiteral("the trigger %1 is on the table \"%2\" instead of %3").arg(t.name, it->at(1).toString(), t.table);
        else if (it->at(2).toString() != t.sql)
            out.astray << QStringLiteral("the trigger %1 is not as made").arg(t.name);
    }
    return out;
}

bool whole(QSqlDatabase &db, const char *table, const QVector<TriggerDef> &triggers)
{
    if (!TableExists(db, QLatin1String(table)))
        return false;
    const TriggerCheck c = check(db, triggers);
    return c.missing == 0 && c.astray.isEmpty();
}

} // namespace

const QStringList &CountedTables()
{
    static const QStringList tables{QStringLiteral("Vondrel"), QStringLiteral("ActorCharacterList"),
                                    QStringLiteral("PeopleList")};
    return tables;
}

QStringList ChangeCounterStatements(QSqlDatabase &db)
{
    const QString table = QLatin1String(kTable);
    QStringList sql;
    if (!TableExists(db, table))
        sql << QStringLiteral("CREATE TABLE [%1] ([Generation] TEXT NOT NULL, [Changes] INTEGER NOT NULL DEFAULT 0, "
                              "[Token] BLOB NOT NULL DEFAULT x'')")
                   .arg(table);
    else if (!hasToken(db))
        sql << QStringLiteral("ALTER TABLE [%1] ADD COLUMN [Token] BLOB NOT NULL DEFAULT x''").arg(table);
    sql << QStringLiteral("INSERT INTO [%1] ([Generation], [Changes]) SELECT lower(hex(randomblob(8))), 0 "
                          "WHERE NOT EXISTS (SELECT 1 FROM [%1])")
               .arg(table)
        << QStringLiteral("UPDATE [%1] SET [Token] = randomblob(8)").arg(table);
    return sql + remakeTriggers(changeTriggers());
}

QStringList ChangeCounterFindings(QSqlDatabase &db)
{
    return check(db, changeTriggers()).astray;
}

QStringList StatusCountFindings(QSqlDatabase &db)
{
    return check(db, statusTriggers()).astray;
}

bool HasChangeCounter(QSqlDatabase &db)
{
    return whole(db, kTable, changeTriggers()) && hasToken(db);
}

bool HasStatusCounts(QSqlDatabase &db)
{
    return whole(db, kStatusTable, statusTriggers());
}

QStringList StatusCountStatements()
{
    const QString t = QLatin1String(kStatusTable);
    return QStringList{
               QStringLiteral("CREATE TABLE IF NOT EXISTS [%1] ([Status] NUMERIC PRIMARY KEY, [Titles] INTEGER NOT NULL DEFAULT 0)").arg(t),
               // Counted afresh whenever a part was missing: while a trigger was gone, the counts
               // may have gone wrong.
               QStringLiteral("DELETE FROM [%1]").arg(t),
               QStringLiteral("INSERT INTO [%1] ([Status], [Titles]) SELECT Status, Count(Title) FROM Vondrel "
                              "WHERE Status IS NOT NULL GROUP BY Status")
                   .arg(t),
           } +
           remakeTriggers(statusTriggers());
}

ChangeMark ReadChangeMark(QSqlDatabase &db)
{
    const QString what = QStringLiteral("reading the change counter");
    if (!HasChangeCounter(db))
        Fail(what, QStringLiteral("the catalogue keeps no change counter"));
    const auto rows = Rows(
        db, QStringLiteral("SELECT [Generation], [Changes], lower(hex([Token])) FROM [%1] ORDER BY rowid LIMIT 1").arg(QLatin1String(kTable)),
        {}, what);
    if (rows.isEmpty())
        Fail(what, QStringLiteral("the change counter has no row"));
    return ChangeMark{rows.first().at(0).toString(), rows.first().at(1).toLongLong(), rows.first().at(2).toString()};
}

Outcome<ChangeMark> ReadChangeMark(const QString &catalog)
{
    return OnCatalog<ChangeMark>(catalog, DbOpenMode::ReadOnly, QStringLiteral("ChangeCounter"),
                                 [](QSqlDatabase &db) { return ReadChangeMark(db); });
}

} // namespace catalog
