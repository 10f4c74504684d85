/*
 * Runs SQL through Qt and turns each failure that Exec, ExecBound, InsertRow or Rows meets into a
 * thrown SqlFailure, so callers need no return codes. These four share RunPrepared, which
 * prepares, binds and runs; Rows then reads the result, and the schema readers shape such rows
 * into structs. RebuildTable stands on all of them: it reads a table's old shape, composes a new
 * definition, copies the rows and restores what hung on the table. It opens no transaction itself,
 * so its many steps are undone together only if the caller holds a Transaction.
 */
#include "catalog/SqlUtil.h"

#include "core/ForeignFile.h"
#include "platform/TextFile.h"

#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>

namespace catalog {

namespace {

// Decides which columns RebuildTable declares COLLATE NOCASE. The type is matched as a substring
// in upper case, so "varchar(50)" counts through CHAR.
bool hasTextAffinity(const QString &type)
{
    const QString t = type.toUpper();
    return t.contains(QLatin1String("CHAR")) || t.contains(QLatin1String("CLOB")) || t.contains(QLatin1String("TEXT"));
}

// The name is compared without regard to A-Z case because SQLite resolves table, view and index
// names that way. The name is bound as a value here, so it goes in without brackets.
bool existsInMaster(QSqlDatabase &db, const char *type, const QString &name)
{
    return !Rows(db,
                 QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = ? AND name = ? COLLATE NOCASE"),
                 {QString::fromLatin1(type), name}, QStringLiteral("reading the schema"))
                .isEmpty();
}

// SQLite's foreign_key_list does not report constraint names, so the name is looked up in the
// program's own schema by column and referenced table. A key over several columns, an unknown
// table or an unmatched pair gives an empty name, and RebuildTable then writes the key without
// CONSTRAINT.
QString knownForeignKeyName(const QString &table, const ExistingForeignKey &fk)
{
    if (fk.from.size() != 1)
        return QString();
    if (const TableDef *t = CatalogTable(table))
        for (const ForeignKeyDef &d : t->ForeignKeys)
            if (d.Column.compare(fk.from.first(), Qt::CaseInsensitive) == 0 &&
                d.RefTable.compare(fk.refTable, Qt::CaseInsensitive) == 0)
                return d.Name;
    return QString();
}

} // namespace

QString bracket(const QString &name)
{
    return QLatin1Char('[') + name + QLatin1Char(']');
}

QString bracketList(const QStringList &names)
{
    QStringList out;
    for (const QString &n : names)
        out << bracket(n);
    return out.join(QStringLiteral(", "));
}

// Extended codes keep the primary code in their low byte: 517 is 2 * 256 + 5, so the mask leaves 5
// and it counts as busy. An empty or non-numeric code becomes 0 and is not transient.
bool IsTransient(const QSqlError &e)
{
    // SQLITE_BUSY (5) and SQLITE_LOCKED (6), with or without their extended codes.
    const int code = e.nativeErrorCode().toInt() & 0xFF;
    return code == 5 || code == 6;
}

void Fail(const QString &what, const QSqlError &e)
{
    // The message is chosen in rising priority: the engine's text, the general text if that is
    // empty, then a reading limit, and last the replaced catalogue, which overrides all of them.
    QString message = e.databaseText();
    if (message.isEmpty())
        message = e.text();
    // Only the limits on reading another program's file stop a statement.
    if (const QString limit = ForeignLimitText(e); !limit.isEmpty())
        message = limit;
    // SQLITE_READONLY_DBMOVED: another instance compacted the catalogue meanwhile.
    if (e.nativeErrorCode() == QLatin1String("1032"))
        message = QStringLiteral("The catalogue was replaced meanwhile (compacted by another copy of Vondrel); nothing "
                                 "was written. Please try again.");
    // SQLITE_READONLY (8) and its extended codes, but for the catalogue replaced meanwhile.
    const int code = e.nativeErrorCode().toInt();
    // 1032 is 4 * 256 + 8, so the mask alone would report a replaced catalogue as a read-only
    // file; hence the separate exclusion.
    throw SqlFailure{what, message, IsTransient(e), (code & 0xFF) == 8 && code != 1032};
}

void Fail(const QString &what, const QString &message, bool transient)
{
    throw SqlFailure{what, message, transient};
}

void BindValue(QSqlQuery &q, int position, const QVariant &value)
{
    // Only a text that is not null is cleaned; null variants, numbers and other types are bound
    // exactly as given.
    if (value.typeId() == QMetaType::QString && !value.isNull())
        q.bindValue(position, platform::cleanText(value.toString()));
    else
        q.bindValue(position, value);
}

void Exec(QSqlDatabase &db, const QString &sql, const QString &what)
{
    ExecBound(db, sql, QVariantList(), what);
}

namespace {

// Prepares, binds and runs the statement on q; a failure raises with what was being done.
void RunPrepared(QSqlQuery &q, const QString &sql, const QVariantList &values, const QString &what)
{
    // Without a description the statement itself stands in for it, so the failure still tells
    // which SQL was refused.
    if (!q.prepare(sql))
        Fail(what.isEmpty() ? sql : what, q.lastError());
    // Qt counts positional placeholders from 0, so values must be in the order of the "?" marks.
    for (int i = 0; i < values.size(); ++i)
        BindValue(q, i, values.at(i));
    if (!q.exec())
        Fail(what.isEmpty() ? sql : what, q.lastError());
}

} // namespace

int ExecBound(QSqlDatabase &db, const QString &sql, const QVariantList &values, const QString &what)
{
    QSqlQuery q(db);
    RunPrepared(q, sql, values, what);
    return q.numRowsAffected();
}

void InsertRow(QSqlDatabase &db, const QString &table, const QStringList &columns, const QVariantList &values,
               const QString &what)
{
    // One mark is made per column, so values needs as many entries as columns. Columns ID and
    // Title give "([ID], [Title]) VALUES (?, ?)". The three parts go into a single arg call, so a
    // "%2" inside a name is not taken for a placeholder.
    QStringList marks;
    for (qsizetype i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    ExecBound(db,
              QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                  .arg(bracket(table), bracketList(columns), marks.join(QStringLiteral(", "))),
              values, what);
}

QVector<QVariantList> Rows(QSqlDatabase &db, const QString &sql, const QVariantList &values, const QString &what)
{
    QSqlQuery q(db);
    // Must be set before the statement runs; Qt then need not cache rows already passed.
    q.setForwardOnly(true);
    RunPrepared(q, sql, values, what);
    QVector<QVariantList> out;
    const int n = q.record().count();
    while (q.next()) {
        QVariantList row;
        row.reserve(n);
        for (int i = 0; i < n; ++i)
            row << q.value(i);
        out << row;
    }
    // next() returns false both at the end and on an error while stepping. Without this check a
    // read broken off halfway would pass for a complete, shorter result.
    if (q.lastError().isValid())
        Fail(what.isEmpty() ? sql : what, q.lastError());
    return out;
}

// The foreign key switch comes before BEGIN because SQLite ignores it inside a transaction. BEGIN
// IMMEDIATE takes the write lock at once, so a locked file shows up here and not at the first
// write.
Transaction::Transaction(QSqlDatabase &db, bool foreignKeysOff) : m_db(db), m_fkOff(foreignKeysOff)
{
    if (m_fkOff)
        Exec(m_db, QStringLiteral("PRAGMA foreign_keys = OFF"));
    try {
        Exec(m_db, QStringLiteral("BEGIN IMMEDIATE"), QStringLiteral("starting a transaction"));
    } catch (...) {
        // The destructor does not run for an object whose constructor threw, so the switch has to
        // be put back here, or the connection would go on without foreign key checks.
        if (m_fkOff)
            QSqlQuery(m_db).exec(QStringLiteral("PRAGMA foreign_keys = ON"));
        throw;
    }
    m_open = true;
}

// The rollback must come first, since the foreign key switch has no effect while the transaction
// is open. Both statements run on a plain QSqlQuery, which reports errors by return value, so
// nothing is thrown during unwinding.
Transaction::~Transaction()
{
    if (m_open)
        QSqlQuery(m_db).exec(QStringLiteral("ROLLBACK"));
    if (m_fkOff)
        QSqlQuery(m_db).exec(QStringLiteral("PRAGMA foreign_keys = ON"));
}

void Transaction::commit()
{
    Exec(m_db, QStringLiteral("COMMIT"), QStringLiteral("committing"));
    // Reached only when COMMIT succeeded; after a failed one m_open stays true and the destructor
    // rolls back.
    m_open = false;
}

bool TableExists(QSqlDatabase &db, const QString &name)
{
    return existsInMaster(db, "table", name);
}

bool ViewExists(QSqlDatabase &db, const QString &name)
{
    return existsInMaster(db, "view", name);
}

bool IndexExists(QSqlDatabase &db, const QString &name)
{
    return existsInMaster(db, "index", name);
}

QVector<ExistingColumn> TableColumns(QSqlDatabase &db, const QString &table)
{
    QVector<ExistingColumn> out;
    const auto rows = Rows(db, QStringLiteral("PRAGMA table_info(%1)").arg(bracket(table)), {},
                           QStringLiteral("reading the columns of ") + table);
    for (const QVariantList &r : rows) {
        ExistingColumn c;
        c.name = r.at(1).toString();
        c.type = r.at(2).toString();
        c.notNull = r.at(3).toInt() != 0;
        // A column without a default has NULL here, while DEFAULT '' has a text; the flag keeps
        // the two apart.
        c.hasDefault = !r.at(4).isNull();
        c.defaultValue = r.at(4).toString();
        c.pk = r.at(5).toInt();
        out << c;
    }
    return out;
}

// SQLite makes a column the rowid only when its type is exactly INTEGER, so "INT" does not
// qualify, and only when it is the whole key. With a key over two columns the first has pk 1, but
// the other's pk 2 makes the answer false.
bool IsRowIdAlias(const QVector<ExistingColumn> &columns, const ExistingColumn &c)
{
    if (c.pk != 1 || c.type.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) != 0)
        return false;
    for (const ExistingColumn &o : columns)
        if (o.pk > 1)
            return false;
    return true;
}

QVector<ExistingForeignKey> ForeignKeys(QSqlDatabase &db, const QString &table)
{
    QVector<ExistingForeignKey> out;
    int currentId = -1;
    const auto rows = Rows(db, QStringLiteral("PRAGMA foreign_key_list(%1)").arg(bracket(table)), {},
                           QStringLiteral("reading the foreign keys of ") + table);
    for (const QVariantList &r : rows) {
        const int id = r.at(0).toInt();
        // A key over several columns comes as several consecutive rows with the same id, one per
        // column pair. A new id starts a new entry; ids begin at 0, so the initial -1 makes the
        // first row start one and last() has something to return.
        if (id != currentId) {
            currentId = id;
            ExistingForeignKey fk;
            fk.refTable = r.at(2).toString();
            fk.onUpdate = r.at(5).toString();
            fk.onDelete = r.at(6).toString();
            out << fk;
        }
        out.last().from << r.at(3).toString();
        // NULL means the key was declared without target columns and refers to the parent's
        // primary key. The list then stays empty and RebuildTable leaves the column list out
        // again.
        if (!r.at(4).isNull())
            out.last().to << r.at(4).toString();
    }
    return out;
}

// Builds the new table under a temporary name, copies the rows, drops the old one and renames.
// Everything needed from the old table, such as its definition, index and trigger SQL and last
// auto-number, has to be read before the drop.
void RebuildTable(QSqlDatabase &db, const QString &table, const RebuildSpec &spec)
{
    const QString what = QStringLiteral("rebuilding ") + table;
    const QVector<ExistingColumn> old = TableColumns(db, table);
    if (old.isEmpty())
        Fail(what, QStringLiteral("no such table"));

    const auto master = Rows(db, QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE"),
                             {table}, what);
    const QString oldSql = master.isEmpty() ? QString() : master.first().at(0).toString();
    const bool autoIncrement = oldSql.contains(QLatin1String("AUTOINCREMENT"), Qt::CaseInsensitive);

    QStringList pkColumns;
    for (const ExistingColumn &c : old)
        if (c.pk > 0)
            pkColumns << c.name;
    // A key of one column is declared on the column itself, which AUTOINCREMENT requires; a key of
    // several becomes a table constraint further down.
    const bool singlePk = pkColumns.size() == 1;

    QStringList defs;
    QStringList copied;
    bool hasRowIdAlias = false;
    for (const ExistingColumn &c : old) {
        QString def = bracket(c.name) + QLatin1Char(' ');
        const auto r = spec.replace.constFind(c.name.toLower());
        if (r != spec.replace.constEnd()) {
            // A replacement stands for the whole definition: the old type, NOT NULL and default
            // are not carried over. Only the key is added when missing, so "TEXT" for the single
            // key column becomes "TEXT PRIMARY KEY NOT NULL".
            def += *r;
            if (singlePk && c.pk > 0 && !r->contains(QLatin1String("PRIMARY KEY"), Qt::CaseInsensitive))
                def += QStringLiteral(" PRIMARY KEY NOT NULL");
        } else {
            def += c.type;
            if (hasTextAffinity(c.type))
                def += QStringLiteral(" COLLATE NOCASE");
            if (singlePk && c.pk > 0) {
                def += QStringLiteral(" PRIMARY KEY");
                if (IsRowIdAlias(old, c)) {
                    hasRowIdAlias = true;
                    if (autoIncrement)
                        def += QStringLiteral(" AUTOINCREMENT");
                }
            }
            if (c.notNull)
                def += QStringLiteral(" NOT NULL");
            if (c.hasDefault)
                def += QStringLiteral(" DEFAULT ") + c.defaultValue;
        }
        defs << def;
        copied << c.name;
    }
    // New columns are not in the copied list, so existing rows get their default or NULL. A table
    // can have only one primary key, so the phrase is cut when the old table has one: "INTEGER
    // PRIMARY KEY NOT NULL" becomes "INTEGER NOT NULL", with simplified() closing the gap.
    for (const auto &[name, type] : spec.append) {
        QString t = type;
        if (!pkColumns.isEmpty())
            t.remove(QStringLiteral("PRIMARY KEY"), Qt::CaseInsensitive);
        defs << bracket(name) + QLatin1Char(' ') + t.simplified();
    }
    if (pkColumns.size() > 1)
        defs << QStringLiteral("PRIMARY KEY (%1)").arg(bracketList(pkColumns));

    // Unique constraints that the table declared (indexes it created itself are saved below).
    for (const QVariantList &ix : Rows(db, QStringLiteral("PRAGMA index_list(%1)").arg(bracket(table)), {}, what)) {
        // The origin is "u" for a UNIQUE constraint, "pk" for the primary key, already declared
        // above, and "c" for CREATE INDEX, whose stored SQL is run again later.
        if (ix.at(3).toString() != QLatin1String("u"))
            continue;
        QStringList columns;
        for (const QVariantList &ic :
             Rows(db, QStringLiteral("PRAGMA index_info(%1)").arg(bracket(ix.at(1).toString())), {}, what))
            columns << ic.at(2).toString();
        defs << QStringLiteral("UNIQUE (%1)").arg(bracketList(columns));
    }

    QVector<ExistingForeignKey> fks = ForeignKeys(db, table);
    // The empty actions add no ON UPDATE or ON DELETE clause, which leaves SQLite's default, NO
    // ACTION.
    for (const ForeignKeyDef &add : spec.addForeignKeys)
        fks << ExistingForeignKey{{add.Column}, add.RefTable, {add.RefColumn}, QString(), QString()};
    for (const ExistingForeignKey &fk : fks) {
        QString def;
        const QString name = knownForeignKeyName(table, fk);
        if (!name.isEmpty())
            def = QStringLiteral("CONSTRAINT ") + bracket(name) + QLatin1Char(' ');
        def += QStringLiteral("FOREIGN KEY (%1) REFERENCES %2").arg(bracketList(fk.from), bracket(fk.refTable));
        if (!fk.to.isEmpty())
            def += QStringLiteral(" (%1)").arg(bracketList(fk.to));
        if (!fk.onUpdate.isEmpty() && fk.onUpdate != QLatin1String("NO ACTION"))
            def += QStringLiteral(" ON UPDATE ") + fk.onUpdate;
        if (!fk.onDelete.isEmpty() && fk.onDelete != QLatin1String("NO ACTION"))
            def += QStringLiteral(" ON DELETE ") + fk.onDelete;
        defs << def;
    }

    // Everything that dies with the old table, to be made again afterwards. Views go too:
    // SQLite refuses the final rename while a view names a table that is gone.
    const auto saved = Rows(db,
                            QStringLiteral("SELECT type, name, sql FROM sqlite_master WHERE sql IS NOT NULL AND "
                                           "((type IN ('index', 'trigger') AND tbl_name = ? COLLATE NOCASE) OR type = 'view')"),
                            {table}, what);
    // -1 means there is no number to restore. It is read now because SQLite deletes the table's
    // sqlite_sequence row when the table is dropped; sqlite_sequence itself exists only once some
    // AUTOINCREMENT table was created.
    qint64 sequence = -1;
    if (autoIncrement && TableExists(db, QStringLiteral("sqlite_sequence"))) {
        const auto seq = Rows(db, QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ? COLLATE NOCASE"), {table}, what);
        if (!seq.isEmpty())
            sequence = seq.first().at(0).toLongLong();
    }

    // Every view goes, not just those that use this table, as the saved list holds them all.
    for (const QVariantList &s : saved)
        if (s.at(0).toString() == QLatin1String("view"))
            Exec(db, QStringLiteral("DROP VIEW %1").arg(bracket(s.at(1).toString())), what);

    const QString temp = QStringLiteral("vn_rebuild_") + table;
    Exec(db, QStringLiteral("DROP TABLE IF EXISTS %1").arg(bracket(temp)), what);
    Exec(db, QStringLiteral("CREATE TABLE %1 (%2)").arg(bracket(temp), defs.join(QStringLiteral(", "))), what);
    // Rows keep their order and their rowid, which is the order lists are read in.
    QString columns = bracketList(copied);
    // With an INTEGER PRIMARY KEY the copied column already carries the rowid. Otherwise it must
    // be named explicitly, or SQLite would number the rows anew and close the gaps left by deleted
    // ones.
    if (!hasRowIdAlias)
        columns = QStringLiteral("rowid, ") + columns;
    Exec(db, QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3 ORDER BY rowid").arg(bracket(temp), columns, bracket(table)),
         what);
    // With foreign keys on, dropping a table first deletes its rows, which could trigger cascades
    // or violations in tables that refer to it; this is why the caller switches them off. The drop
    // also frees the name for the rename.
    Exec(db, QStringLiteral("DROP TABLE %1").arg(bracket(table)), what);
    Exec(db, QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(bracket(temp), bracket(table)), what);

    // Indexes and triggers name the table in their SQL, so they wait for the rename. Being made
    // after the copy, the triggers do not fire for the copied rows. A failure here raises, unlike
    // one with a view below.
    for (const QVariantList &s : saved)
        if (s.at(0).toString() != QLatin1String("view"))
            Exec(db, s.at(2).toString(), what);
    for (const QVariantList &s : saved) {
        if (s.at(0).toString() != QLatin1String("view"))
            continue;
        // A view that was broken before stays away; the builder makes its own views again.
        QSqlQuery(db).exec(s.at(2).toString());
    }
    // The copy can only raise the counter to the largest number still present. If the last number
    // given out was 12 but the highest remaining row is 7, max(7, 12) restores 12 and the next row
    // gets 13.
    if (sequence >= 0) {
        // Numbers of deleted rows are never handed out again.
        if (Rows(db, QStringLiteral("SELECT 1 FROM sqlite_sequence WHERE name = ?"), {table}, what).isEmpty())
            ExecBound(db, QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)"), {table, sequence}, what);
        else
            ExecBound(db, QStringLiteral("UPDATE sqlite_sequence SET seq = max(seq, ?) WHERE name = ?"), {sequence, table}, what);
    }
}

} // namespace catalog
