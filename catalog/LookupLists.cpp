/*
 * Reads and extends the catalogue's small lookup tables. Reading and adding both resolve the
 * caller's table name through LookupListDef first, so the SQL text is built from schema names
 * rather than from the caller's spelling. Each then opens its own connection, runs one statement
 * and turns a thrown failure into the error text of the returned Outcome.
 */
#include "catalog/LookupLists.h"

#include "catalog/Schema.h"
#include "catalog/SqlUtil.h"
#include "core/FieldReaders.h"
#include "core/Database.h"
#include "core/TextOrder.h"

#include <exception>

namespace catalog {

namespace {

// Compares without regard to letter case; -1 tells the caller that the table has no such column.
int columnIndex(const TableDef &t, const char *name)
{
    for (int i = 0; i < t.CreateColumns.size(); ++i)
        if (t.CreateColumns.at(i).Name.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

} // namespace

const TableDef &LookupListDef(const QString &table)
{
    // The list names are checked before the schema is asked, so a table of the schema that is no
    // lookup list is refused as well. "genrelist" passes, and callers then use the spelling in
    // t.Name.
    const TableDef *t = LookupListTables().contains(table, Qt::CaseInsensitive) ? CatalogTable(table) : nullptr;
    // Refusing a definition without columns is what lets the callers take CreateColumns.first()
    // unchecked.
    if (!t || t->CreateColumns.isEmpty())
        Fail(QString(), QStringLiteral("\"%1\" is not a lookup list.").arg(table));
    return *t;
}

const QStringList &LookupListTables()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const QStringList tables = {
        QStringLiteral("EncodingList"),   QStringLiteral("EncodingCountryList"), QStringLiteral("SideList"),
        QStringLiteral("LayerList"),      QStringLiteral("StudioList"),          QStringLiteral("GenreList"),
        QStringLiteral("PresentationList"), QStringLiteral("MovieTypeList"),     QStringLiteral("OwnerList"),
        QStringLiteral("FormatList"),     QStringLiteral("EditionList"),         QStringLiteral("LanguageList"),
        QStringLiteral("RatingList"),     QStringLiteral("SoundList"),           QStringLiteral("PeoplePositionList"),
    };
    return tables;
}

Outcome<QVector<LookupEntry>> ReadLookupList(const QString &catalog, const QString &table)
{
    Outcome<QVector<LookupEntry>> out;
    try {
        const TableDef &t = LookupListDef(table);
        const QString key = t.CreateColumns.first().Name;
        const int flag = columnIndex(t, "UseDefault");
        // The detail is taken by position: with key, Description and flag it is column 1; with
        // only key and flag there is none, and -1 selects NULL instead.
        const int detail = t.CreateColumns.size() > 2 ? 1 : -1;  // Description or Region
        const QString inOrder = QStringLiteral(" COLLATE " VN_TEXT_ORDER);
        QString order = bracket(key) + inOrder;
        if (t.Name == QLatin1String("EncodingCountryList"))
            order = QStringLiteral("[Region], [Country]") + inOrder;
        // Three columns are selected for every list, NULL standing in for a missing one, so the
        // row loop can read positions 0 to 2 whatever the table's shape.
        QStringList columns{bracket(key)};
        columns << (detail >= 0 ? bracket(t.CreateColumns.at(detail).Name) : QStringLiteral("NULL"));
        columns << (flag >= 0 ? bracket(t.CreateColumns.at(flag).Name) : QStringLiteral("NULL"));

        DbConnection c(catalog, DbOpenMode::ReadOnly, QStringLiteral("ReadLookupList"));
        if (!c.isOpen()) {
            out.error = c.errorText();
            return out;
        }
        const auto rows = Rows(c.db(),
                               QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                                   .arg(columns.join(QStringLiteral(", ")), bracket(t.Name), order),
                               {}, QStringLiteral("reading ") + t.Name);
        for (const QVariantList &r : rows)
            out.value << LookupEntry{GetFieldString(r.at(0), QString()), GetFieldString(r.at(1), QString()),
                                     GetFieldBool(r.at(2), false)};
    } catch (const SqlFailure &f) {
        // A failure hands back no partly filled list.
        out.value.clear();
        out.error = f.text();
    } catch (const std::exception &e) {
        out.value.clear();
        out.error = QString::fromLocal8Bit(e.what());
    }
    return out;
}

Outcome<void> AddLookupEntry(const QString &catalog, const QString &table, const QString &value)
{
    try {
        const TableDef &t = LookupListDef(table);
        const QString key = t.CreateColumns.first().Name;
        const QString what = QStringLiteral("adding to ") + t.Name;
        // A size of 0 or less means no length check. With a size of 50, a value of 50 UTF-16 units
        // passes and one of 51 is refused before the file is opened.
        const int size = TextColumnSize(t.Name, key);
        if (size > 0 && value.size() > size)
            return {what + QStringLiteral(": \"%1\" is longer than %2 characters.").arg(value, QString::number(size))};
        DbConnection c(catalog, DbOpenMode::ReadWrite, QStringLiteral("AddLookupEntry"));
        if (!c.isOpen())
            return {c.errorText()};
        // The value is bound, not spliced into the text. A null QString is bound as an empty
        // string, because it would otherwise reach the key column as NULL.
        ExecBound(c.db(), QStringLiteral("INSERT INTO %1 (%2) VALUES (?)").arg(bracket(t.Name), bracket(key)),
                  {value.isNull() ? QVariant(QStringLiteral("")) : QVariant(value)}, what);
        return {};
    } catch (const SqlFailure &f) {
        return {f.text()};
    } catch (const std::exception &e) {
        return {QString::fromLocal8Bit(e.what())};
    }
}

} // namespace catalog
