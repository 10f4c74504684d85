#include "catalog/ChangeCounter.h"

#include "catalog/SqlUtil.h"

namespace catalog {

namespace {

const char *const kTable = "ChangeCounter";
const char *const kEvents[] = {"Insert", "Update", "Delete"};

QString triggerName(const QString &table, const char *event)
{
    return QStringLiteral("trg") + table + QLatin1String(event);
}

QStringList triggerNames()
{
    QStringList names;
    for (const QString &t : CountedTables())
        for (const char *e : kEvents)
            names << triggerName(t, e);
    return names;
}

} // namespace

const QStringList &CountedTables()
{
    static const QStringList tables{QStringLiteral("Vondrel"), QStringLiteral("ActorCharacterList"),
                                    QStringLiteral("PeopleList")};
    return tables;
}

QStringList ChangeCounterStatements()
{
    const QString table = QLatin1String(kTable);
    QStringList sql{
        QStringLiteral("CREATE TABLE IF NOT EXISTS [%1] ([Generation] TEXT NOT NULL, [Changes] INTEGER NOT NULL DEFAULT 0)")
            .arg(table),
        QStringLiteral("INSERT INTO [%1] ([Generation], [Changes]) SELECT lower(hex(randomblob(8))), 0 "
                       "WHERE NOT EXISTS (SELECT 1 FROM [%1])")
            .arg(table),
    };
    // Row by row (SQLite has no statement triggers); one small row, so a bulk change pays
    // about a microsecond per row.
    for (const QString &t : CountedTables())
        for (const char *e : kEvents)
            sql << QStringLiteral("CREATE TRIGGER IF NOT EXISTS [%1] AFTER %2 ON [%3] BEGIN UPDATE [%4] SET [Changes] = [Changes] + 1; END")
                       .arg(triggerName(t, e), QLatin1String(e).toString().toUpper(), t, table);
    return sql;
}

namespace {

// The table and the triggers by name are all there.
bool allThere(QSqlDatabase &db, const QString &table, const QStringList &triggers)
{
    const QStringList &names = triggers;
    QString marks;
    QVariantList values{table};
    for (const QString &n : names) {
        marks += marks.isEmpty() ? QStringLiteral("?") : QStringLiteral(", ?");
        values << n;
    }
    const auto rows = Rows(db,
                           QStringLiteral("SELECT count(*) FROM sqlite_master WHERE (type = 'table' AND name = ?) "
                                          "OR (type = 'trigger' AND name IN (%1))")
                               .arg(marks),
                           values, QStringLiteral("looking for the change counter"));
    return !rows.isEmpty() && rows.first().at(0).toInt() == names.size() + 1;
}

const char *const kStatusTable = "StatusCounts";

QStringList statusTriggerNames()
{
    return {QStringLiteral("trgVondrelInsertStatus"), QStringLiteral("trgVondrelUpdateStatus"),
            QStringLiteral("trgVondrelDeleteStatus")};
}

} // namespace

bool HasChangeCounter(QSqlDatabase &db)
{
    return allThere(db, QLatin1String(kTable), triggerNames());
}

bool HasStatusCounts(QSqlDatabase &db)
{
    return allThere(db, QLatin1String(kStatusTable), statusTriggerNames());
}

QStringList StatusCountStatements()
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
    const QStringList names = statusTriggerNames();
    return {
        QStringLiteral("CREATE TABLE IF NOT EXISTS [%1] ([Status] NUMERIC PRIMARY KEY, [Titles] INTEGER NOT NULL DEFAULT 0)").arg(t),
        // Counted afresh whenever a part was missing: while a trigger was gone, the counts
        // may have gone wrong.
        QStringLiteral("DELETE FROM [%1]").arg(t),
        QStringLiteral("INSERT INTO [%1] ([Status], [Titles]) SELECT Status, Count(Title) FROM Vondrel "
                       "WHERE Status IS NOT NULL GROUP BY Status")
            .arg(t),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS [%1] AFTER INSERT ON [Vondrel] BEGIN %2 END").arg(names.at(0), add),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS [%1] AFTER UPDATE OF [Status], [Title] ON [Vondrel] BEGIN %2 %3 END")
            .arg(names.at(1), remove, add),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS [%1] AFTER DELETE ON [Vondrel] BEGIN %2 END").arg(names.at(2), remove),
    };
}

ChangeMark ReadChangeMark(QSqlDatabase &db)
{
    const QString what = QStringLiteral("reading the change counter");
    if (!HasChangeCounter(db))
        Fail(what, QStringLiteral("the catalogue keeps no change counter"));
    const auto rows = Rows(db, QStringLiteral("SELECT [Generation], [Changes] FROM [%1] ORDER BY rowid LIMIT 1").arg(QLatin1String(kTable)),
                           {}, what);
    if (rows.isEmpty())
        Fail(what, QStringLiteral("the change counter has no row"));
    return ChangeMark{rows.first().at(0).toString(), rows.first().at(1).toLongLong()};
}

Outcome<ChangeMark> ReadChangeMark(const QString &catalog)
{
    return OnCatalog<ChangeMark>(catalog, DbOpenMode::ReadOnly, QStringLiteral("ChangeCounter"),
                                 [](QSqlDatabase &db) { return ReadChangeMark(db); });
}

} // namespace catalog
