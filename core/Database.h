#pragma once
// The one way to open a catalogue: a uniquely named connection per use, closed when the
// object goes away, with foreign keys on and a busy timeout. A register of open
// connections lets compaction refuse while another one is open.
#include "core/Export.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>

class ForeignRead;
class QSqlQuery;
struct sqlite3;

enum class DbOpenMode {
    ReadWrite,  // the file must exist
    ReadOnly,   // the file must exist; nothing can be written
    Create,     // created when missing (the catalogue builder only)
    // Another program's database or another catalogue only looked at (the reference
    // database, Open Other DB): only a regular file, read as it stands (nothing is created
    // or changed beside it; a file with a write-ahead log or an unfinished transaction's
    // journal is read through a private copy), every statement under a time, memory and row
    // limit. ReadOnly of any file but the catalogue of this run is read this way.
    Foreign,
};

// The catalogue's mark (SQLite application_id, "VnDB"): set when a catalogue is created. Only
// a file with the mark is opened for writing; a file without it that holds the version table
// is an older catalogue of ours and gets the mark, an empty one (a new file) too. Any other
// database belongs to another program and is never changed.
inline constexpr qint32 kCatalogApplicationId = 0x566E4442;

// Whose a database file is, by its mark and tables.
enum class CatalogOwner {
    Marked,    // a catalogue with the mark
    Unmarked,  // a catalogue of ours from before the mark (it holds the version table)
    Empty,     // no tables at all: a new or zero-byte file
    Foreign,   // another program's
    Unknown,   // it could not be read
};

// How long a statement of a catalogue connection waits for another connection's lock before
// it fails as busy, as the driver's connect option.
inline constexpr int kCatalogBusyTimeoutMs = 5000;
// The wait connections opened from now on get: kCatalogBusyTimeoutMs, unless a test shortened
// it so a case about a locked catalogue need not sit out the whole wait. Zero restores it.
VN_CORE_EXPORT void SetCatalogBusyTimeoutForTests(int milliseconds);
VN_CORE_EXPORT int CatalogBusyTimeoutMs();
inline QString BusyTimeoutOption()
{
    return QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(CatalogBusyTimeoutMs());
}

// The catalogue's file: AppFolder + "/Vondrel.mdb".
VN_CORE_EXPORT QString CatalogFilePath();

// The engine's handle of an open connection; nullptr for any other driver.
VN_CORE_EXPORT sqlite3 *SqliteHandle(const QSqlDatabase &db);

class VN_CORE_EXPORT DbConnection {
public:
    explicit DbConnection(const QString &file, DbOpenMode mode = DbOpenMode::ReadWrite,
                          const QString &owner = QString());
    ~DbConnection();
    DbConnection(const DbConnection &) = delete;
    DbConnection &operator=(const DbConnection &) = delete;

    bool isOpen() const { return m_open; }
    // Why opening failed, in words for the user and the log.
    QString errorText() const { return m_error; }
    // Opening failed only because another connection or program held a lock; trying again
    // later may succeed.
    bool isBusy() const { return m_busy; }
    // Opening for writing was refused: the file is a database of another program.
    bool isForeign() const { return m_foreign; }
    // Why opening failed, by its cause (errorText() says it in words).
    enum class Failure {
        None,
        Busy,
        NotDatabase,
        Damaged,
        DiskFull,
        CannotWrite,
        Stopped,
        Changing,
        Cancelled,  // the user stopped the private copy of another program's file
        Other
    };
    Failure failure() const { return m_failure; }
    // The words for a failed first read of a database file, by the engine's error.
    static QString failureText(const QString &file, const QSqlError &e, Failure *cause = nullptr);
    QSqlDatabase &db() { return m_db; }
    QString filePath() const { return m_file; }
    QString connectionName() const { return m_name; }
    void close();

    // Open connections to this file (canonical path compare); all files when empty.
    static int openCount(const QString &file = QString());
    // Owners of the open connections to the file, for messages and logs.
    static QStringList openOwners(const QString &file = QString());
    // Whose the open database is; with Unknown, *error says why.
    static CatalogOwner ownerOf(QSqlDatabase &db, QSqlError *error = nullptr);

private:
    void open(const QString &file, DbOpenMode mode, const QString &owner);
    bool openForeign(QString *databaseName);
    // The file this connection reads is no longer the one under its name.
    bool hasMoved();
    // The catalogue's mark: true when the file may be written as a catalogue.
    bool claimCatalogue(QSqlQuery &q);

    QSqlDatabase m_db;
    QString m_name;
    QString m_file;
    QString m_error;
    bool m_open = false;
    bool m_busy = false;
    bool m_foreign = false;
    Failure m_failure = Failure::None;
    ForeignRead *m_foreignRead = nullptr;
};
