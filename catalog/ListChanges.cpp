/*
 * Writes a set of lookup list edits in one transaction and counts how often the catalogue refers
 * to a list entry. Both jobs take the column names from the schema through columnsOf, so one path
 * serves lists with and without a detail or flag column. WriteListChanges checks the table names
 * before it opens the catalogue, then runs apply on the changes in order and commits after the
 * owner check. Failures travel as exceptions and become the error of the returned Outcome.
 */
#include "catalog/ListChanges.h"

#include "catalog/LookupLists.h"
#include "catalog/Schema.h"
#include "catalog/SqlUtil.h"
#include "core/Database.h"

#include <QScopeGuard>

#include <exception>

namespace catalog {

namespace {

// The names of one list: key, the column between key and flag (may be empty) and the flag.
struct ListColumns {
    QString table, key, detail, flag;
    // Set when the detail column's declared type is numeric; detailValue then binds a number
    // instead of text.
    bool numericDetail = false;
};

// The first declared column is the key, UseDefault (in any case) the flag, and the first other
// column the detail; further columns are ignored. Detail and flag stay empty when the list has
// none, and callers test for that before they name them in SQL.
ListColumns columnsOf(const QString &table)
{
    const TableDef &t = LookupListDef(table);
    ListColumns c;
    c.table = t.Name;
    c.key = t.CreateColumns.first().Name;
    for (int i = 1; i < t.CreateColumns.size(); ++i) {
        const ColumnDef &col = t.CreateColumns.at(i);
        if (col.Name.compare(QLatin1String("UseDefault"), Qt::CaseInsensitive) == 0) {
            c.flag = col.Name;
        } else if (c.detail.isEmpty()) {
            c.detail = col.Name;
            c.numericDetail = ParseDataType(col.DataType).base == SqlTypeSpec::Numeric;
        }
    }
    return c;
}

void checkLength(const QString &what, const QString &table, const QString &column, const QString &value)
{
    // A size of 0 or less sets no limit. The length is in UTF-16 units, so a character beyond
    // U+FFFF counts as two.
    const int size = TextColumnSize(table, column);
    if (size > 0 && value.size() > size)
        Fail(what, QStringLiteral("\"%1\" is longer than %2 characters.").arg(value, QString::number(size)));
}

// Gives the value to bind for the detail column. Text is checked for length, and a null string
// becomes empty text. For a numeric column " 12 " gives 12, while an empty text or "1.5" fails.
QVariant detailValue(const ListColumns &c, const QString &detail, const QString &what)
{
    if (!c.numericDetail) {
        checkLength(what, c.table, c.detail, detail);
        return detail.isNull() ? QVariant(QStringLiteral("")) : QVariant(detail);
    }
    bool ok = false;
    const qint64 n = detail.trimmed().toLongLong(&ok);
    if (!ok)
        Fail(what, QStringLiteral("\"%1\" is not a number for %2.").arg(detail, c.detail));
    return n;
}

// True = -1, as every yes/no column of the catalogue.
QVariant flagValue(bool on)
{
    return on ? -1 : 0;
}

void apply(QSqlDatabase &db, const ListChange &change)
{
    const ListColumns c = columnsOf(change.table);
    const QString key = change.key.trimmed();
    QString what;
    switch (change.kind) {
    case ListChange::Kind::Add: what = QStringLiteral("adding \"%1\" to %2"); break;
    case ListChange::Kind::Update: what = QStringLiteral("updating \"%1\" in %2"); break;
    case ListChange::Kind::SetDefault: what = QStringLiteral("setting the default flag of \"%1\" in %2"); break;
    case ListChange::Kind::Remove: what = QStringLiteral("removing \"%1\" from %2"); break;
    }
    what = what.arg(key, c.table);
    // Tested after trimming, so a key of nothing but blanks is refused too.
    if (key.isEmpty())
        Fail(what, QStringLiteral("The entry is empty."));

    QStringList sets;
    QVariantList values;
    switch (change.kind) {
    case ListChange::Kind::Add: {
        checkLength(what, c.table, c.key, key);
        // Columns and values must grow in step: the value at one position belongs to the column at
        // the same position.
        QStringList columns{c.key};
        values << key;
        if (!c.detail.isEmpty()) {
            columns << c.detail;
            values << detailValue(c, change.detail, what);
        }
        if (!c.flag.isEmpty()) {
            columns << c.flag;
            values << flagValue(change.isDefault);
        }
        InsertRow(db, c.table, columns, values, what);
        return;
    }
    case ListChange::Kind::Update:
        if (!c.detail.isEmpty()) {
            sets << bracket(c.detail) + QStringLiteral(" = ?");
            values << detailValue(c, change.detail, what);
        }
        // An update also writes the flag, so it goes on into the next case, which adds its part to
        // the same SET list.
        [[fallthrough]];
    case ListChange::Kind::SetDefault:
        if (!c.flag.isEmpty()) {
            sets << bracket(c.flag) + QStringLiteral(" = ?");
            values << flagValue(change.isDefault);
        }
        if (sets.isEmpty())
            return;  // a list with nothing but its key
        // The key goes last because its placeholder stands in the WHERE clause, after those of
        // SET.
        values << key;
        if (ExecBound(db,
                      QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                          .arg(bracket(c.table), sets.join(QStringLiteral(", ")), bracket(c.key)),
                      values, what) == 0)
            Fail(what, QStringLiteral("The entry is no longer listed."));
        return;
    case ListChange::Kind::Remove:
        if (ExecBound(db, QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(bracket(c.table), bracket(c.key)), {key},
                      what) == 0)
            Fail(what, QStringLiteral("The entry is no longer listed."));
        return;
    }
}

} // namespace

QString NoOwnerLeftText()
{
    return QStringLiteral("You must have at least one (1) name in the owners table");
}

Outcome<void> WriteListChanges(const QString &catalog, const QVector<ListChange> &changes, int *failedAt)
{
    int current = -1;
    // Runs on every way out, after a catch block as well, so *failedAt is also set on success, to
    // -1.
    const auto failed = qScopeGuard([&] {
        if (failedAt)
            *failedAt = current;
    });
    try {
        for (const ListChange &change : changes)
            LookupListDef(change.table);  // no statement runs for a set that names another table
        // An empty set succeeds without opening the catalogue.
        if (changes.isEmpty())
            return {};
        DbConnection c(catalog, DbOpenMode::ReadWrite, QStringLiteral("WriteListChanges"));
        if (!c.isOpen())
            return {c.errorText()};
        // Declared after the connection, so it is destroyed before the connection is.
        Transaction t(c.db());
        bool owners = false;
        // The loop counts in current itself, so an exception from apply leaves the failing index
        // there: 2 for the third change.
        for (current = 0; current < changes.size(); ++current) {
            apply(c.db(), changes.at(current));
            owners = owners || changes.at(current).table.compare(QLatin1String("OwnerList"), Qt::CaseInsensitive) == 0;
        }
        // What follows concerns the whole set. Without this reset, a failed owner check after
        // three changes would report index 3.
        current = -1;
        // Every movie names an owner: the list is never left empty by a change to it.
        if (owners) {
            // Counted inside the transaction, after all changes: a set that removes the last owner
            // and adds another passes in either order.
            const auto left = Rows(c.db(), QStringLiteral("SELECT count(*) FROM [OwnerList]"), {},
                                   QStringLiteral("counting the owners"));
            if (left.isEmpty() || left.first().value(0).toLongLong() == 0)
                Fail(QStringLiteral("writing the owner list"), NoOwnerLeftText());
        }
        t.commit();
        current = -1;
        return {};
    } catch (const SqlFailure &f) {
        return {f.text()};
    } catch (const std::exception &e) {
        return {QString::fromLocal8Bit(e.what())};
    }
}

// Adds up the matches over the foreign keys in the schema that refer to this list, so with 3 rows
// in one referring column and 2 in another the value is 5.
Outcome<qint64> CountEntryUses(const QString &catalog, const QString &table, const QString &key)
{
    Outcome<qint64> out;
    try {
        const ListColumns list = columnsOf(table);
        DbConnection c(catalog, DbOpenMode::ReadOnly, QStringLiteral("CountEntryUses"));
        if (!c.isOpen()) {
            out.error = c.errorText();
            return out;
        }
        for (const TableDef &t : CatalogTables())
            for (const ForeignKeyDef &fk : t.ForeignKeys)
                if (fk.RefTable.compare(list.table, Qt::CaseInsensitive) == 0) {
                    const auto rows = Rows(c.db(),
                                           QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = ?")
                                               .arg(bracket(t.Name), bracket(fk.Column)),
                                           {key.trimmed()}, QStringLiteral("counting the uses of ") + list.table);
                    out.value += rows.isEmpty() ? 0 : rows.first().value(0).toLongLong();
                }
    } catch (const SqlFailure &f) {
        // Drops the sum of the counts that had already succeeded, so an error does not come with a
        // partial number.
        out.value = 0;
        out.error = f.text();
    } catch (const std::exception &e) {
        out.value = 0;
        out.error = QString::fromLocal8Bit(e.what());
    }
    return out;
}

} // namespace catalog
