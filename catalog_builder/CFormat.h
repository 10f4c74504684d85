#pragma once
// The catalogue database builder: creates, verifies, upgrades and compacts "Vondrel.mdb".
// Created for one use and released at once; every call opens and closes its own connections.
#include "catalog_builder/Export.h"
#include "catalog/Outcome.h"
#include "catalog/Schema.h"
#include "core/RunLog.h"

#include <QSqlDatabase>
#include <QString>
#include <QVector>
#include <functional>

class VN_BUILDER_EXPORT CFormat {
public:
    // `folder` holds the catalogue; empty = the application folder. Reads the format version
    // of an existing catalogue (and adds the version table to one that lacks it).
    explicit CFormat(const QString &folder = QString());

    // Creates an empty catalogue file when there is none (or replaces one when asked).
    // True when a new file was created. First removes the copy a killed compaction left.
    bool CreateDB(bool DeleteDBIfExist = false);
    // Creates missing tables with their seed rows, repairs columns, adds missing indexes,
    // the lookup constraints and the kept counts, upgrades an older format, makes the
    // stored queries and repairs empty running times. True when at least one table was created and nothing failed.
    bool CreateDBStruct();
    void RecordLog(const QString &theFormName, const QString &theProcedure, const QString &theText, LogLevel Flags,
                   bool StoreToNTLog = false, bool DisplayMessage = false);
    // Compacts the catalogue into "Vondrel.cr" and swaps it in, keeping the old file as
    // "Vondrel.bak". Refused while any other connection to the catalogue is open.
    bool CompactRepair();
    // Why the last CompactRepair failed, for the user's message; empty after a success.
    QString CompactError() const { return m_compactError; }

    QString CatalogConnectString() const { return m_connectString; }
    QString DBVersion() const { return m_dbVersion; }
    const QVector<TableDef> &TableDefs() const { return m_tableDefs; }

    // Where a step reports a failure it has dealt with: what failed and the engine's words.
    using Reporter = std::function<void(const QString &what, const QString &text)>;

private:
    void RemoveCompactionLeftovers();
    void AcquireDBVersion();
    bool VersionChanges();
    void AddDefaultRow(QSqlDatabase &db, const TableDef &table, const DefaultRow &row);
    bool AddLookupMatch(QSqlDatabase &db, const ForeignKeyDef &match);
    void AddLookupMatches(QSqlDatabase &db);
    // True when a table was created.
    bool CheckTables(QSqlDatabase &db, const Reporter &report);
    void CheckQueries(QSqlDatabase &db, const Reporter &report);
    void CreateTable(QSqlDatabase &db, const TableDef &table);
    // The columns to repair; `rebuild` when ADD COLUMN cannot do it.
    QVector<ColumnDef *> VerifyColumns(QSqlDatabase &db, TableDef &table, bool *rebuild);
    void RepairColumns(QSqlDatabase &db, const TableDef &table, const QVector<ColumnDef *> &repairs, bool rebuild);
    void EnsureIndexes(QSqlDatabase &db, const TableDef &table);
    // The counts the catalogue keeps itself (changes to the movie, cast and crew tables;
    // titles per status), with their triggers.
    void EnsureCounters(QSqlDatabase &db);
    void MarkVersionCurrent(QSqlDatabase &db);
    // The steps of CompactRepair: Done, or FileWentMissing when a file went missing (a warning
    // is logged, nothing more); the error text when a step failed; an engine failure throws
    // SqlFailure. `copyIsOurs` tells whether "Vondrel.cr" was made here.
    enum class Compaction {
        Done,
        FileWentMissing
    };
    catalog::Outcome<Compaction> CompactInPlace(bool &copyIsOurs);

    QString filePath(const char *name) const;

    QString m_folder;
    QString m_connectString;
    QVector<TableDef> m_tableDefs;
    QString m_dbVersion;
    bool m_versionKnown = false;
    QString m_compactError;
};
