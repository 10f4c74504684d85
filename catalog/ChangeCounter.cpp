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

bool HasChangeCounter(QSqlDatabase &db)
{
    const QStringList names = triggerNames();
    QString marks;
    QVariantList values{QLatin1String(kTable)};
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
