#pragma once
// The catalogue's schema, defined once: tables with their columns in order, seed rows,
// foreign keys, indexes and stored queries. Other parts read names and sizes from here.
#include "catalog/Export.h"

#include <QString>
#include <QVector>

// The format version the builder writes into vndbver.
inline constexpr const char *kCatalogVersion = "1.0";

struct ColumnDef {
    QString Name;
    // The column's type as the definition writes it, with any size, DEFAULT, NOT NULL, UNIQUE
    // or PRIMARY KEY phrase: "TEXT(50)", "NUMERIC DEFAULT 1", "AUTOINCREMENT PRIMARY KEY".
    QString DataType;
    bool Mismatch = false;
};

// Up to three values for the first three columns; an empty second or third value leaves
// that column to its default. Booleans are written "-1".
struct DefaultRow {
    QString Value1, Value2, Value3;
};

struct ForeignKeyDef {
    QString Name;       // "StudioMatch"
    QString Column;     // column of the child table
    QString RefTable;   // list table
    QString RefColumn;  // its key column
};

struct IndexDef {
    QString Name;
    QString Column;  // one column, or several separated by ", "
};

struct TableDef {
    QString Name;
    QString CreateSQL;               // SQLite CREATE TABLE, foreign keys included
    QVector<ColumnDef> Columns;      // what verification holds an existing table against
    QVector<DefaultRow> DefaultRows;
    bool HasDefaults = false;
    QString PostCreateSQL;           // run right after the table was created; empty for none

    QVector<ColumnDef> CreateColumns;  // the columns CreateSQL declares, in order
    QVector<ForeignKeyDef> ForeignKeys;
    QVector<IndexDef> Indexes;
};

struct StoredQuery {
    QString Name;
    QString Select;      // the statement (SQLite)
    bool Parameterised;  // takes :startTime and :endTime; not stored as a view
};

// The 25 tables in creation order (lists before the tables that refer to them).
VN_CATALOG_EXPORT const QVector<TableDef> &CatalogTables();
// The definition of one table by name (case-insensitive); nullptr when unknown.
VN_CATALOG_EXPORT const TableDef *CatalogTable(const QString &name);
// The thirteen lookup constraints of Vondrel, in the order they are added.
VN_CATALOG_EXPORT const QVector<ForeignKeyDef> &LookupMatches();
// The ten stored queries in creation order.
VN_CATALOG_EXPORT const QVector<StoredQuery> &StoredQueries();
// The size n of a "TEXT(n)" column, 0 for other columns or unknown names.
VN_CATALOG_EXPORT int TextColumnSize(const QString &table, const QString &column);

// Translation of a definition's type text into a SQLite column definition.
struct SqlTypeSpec {
    enum Base { Text, Memo, Numeric, Bit, Date, AutoNumber, Unknown };
    Base base = Unknown;
    int size = 0;             // TEXT(n)
    QString precision;        // "(8,2)" of NUMERIC(8,2)
    QString defaultValue;     // as written, unquoted
    bool hasDefault = false;
    bool notNull = false;
    bool unique = false;
    bool primaryKey = false;
};
VN_CATALOG_EXPORT SqlTypeSpec ParseDataType(const QString &dataType);
// "TEXT(50) COLLATE NOCASE PRIMARY KEY NOT NULL", "INTEGER NOT NULL DEFAULT -1" ...
VN_CATALOG_EXPORT QString SqlColumnType(const SqlTypeSpec &spec);
VN_CATALOG_EXPORT QString SqlColumnType(const QString &dataType);
