#pragma once
// The one way to open a catalogue: a uniquely named connection per use, closed when the
// object goes away, with foreign keys on and a busy timeout. A register of open
// connections lets compaction refuse while another one is open.
#include "core/Export.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QSqlQuery;
struct sqlite3;

enum class DbOpenMode {
    ReadWrite,  // the file must exist
    ReadOnly,   // the file must exist; nothing can be written
    Create,     // created when missing (the catalogue builder only)
    // Another program's database or another catalogue only looked at (the reference
    // database, Open Other DB): only a regular file, read as it stands (nothing is created
    // or changed beside it; a file with a write-ahead log is read through a private copy),
    // every statement under a time, memory and row limit. ReadOnly of any file but the
    // catalogue of this run is read this way.
    Foreign,
};

// The limits of reading a Foreign file (time, memory and rows of each statement); a statement
// that exceeds them is stopped and fails with kForeignLimitText. For tests: zero restores
// the default.
VN_CORE_EXPORT void SetForeignReadLimits(int milliseconds, qint64 memoryBytes, qint64 rows = 0);
inline constexpr const char *kForeignLimitText =
    "Reading the database was stopped: it took too long or too much memory (the file may be damaged, or a table "
    "in it may be a view without end).";

// How big a private copy of another program's file with a write-ahead log may get (the file
// and its log together); a bigger one is refused with a message. For tests: zero restores it.
VN_CORE_EXPORT void SetForeignCopyLimit(qint64 bytes);
VN_CORE_EXPORT qint64 ForeignCopyLimit();
// For tests: runs between the check of another program's file and the engine's opening of it.
VN_CORE_EXPORT void SetForeignCheckedHookForTests(std::function<void(const QString &file)> hook);

// Another program's file as one opening sees it: opened once, without blocking, and only
// when it is a regular file; the engine reads that same open file, so nothing put in its
// place later (a named pipe, another file) is read. A file with a write-ahead log is read
// through one private copy of both, made off the window's thread and bounded in size; one
// read in place is checked for changes by another program.
class VN_CORE_EXPORT ForeignSnapshot {
public:
    // nullptr with *error (and *diskFull when the copy found no room) on failure.
    static std::shared_ptr<ForeignSnapshot> take(const QString &file, QString *error, bool *diskFull = nullptr);
    ~ForeignSnapshot();
    ForeignSnapshot(const ForeignSnapshot &) = delete;
    ForeignSnapshot &operator=(const ForeignSnapshot &) = delete;

    QString file() const { return m_file; }
    // The name the engine opens (a URI).
    QString databaseName() const;
    // Another program changed the file read in place since it was taken (a copy never changes).
    bool hasChanged() const;
    bool isCopy() const;

private:
    struct Data;
    explicit ForeignSnapshot(std::unique_ptr<Data> d);
    std::unique_ptr<Data> d;
    QString m_file;
};

// Every connection to the snapshot's file reads that snapshot until it is released (Open
// Other DB: one opening, however many reads the windows make). Holding a snapshot of
// another file releases the one held before.
VN_CORE_EXPORT void HoldForeignSnapshot(std::shared_ptr<ForeignSnapshot> snapshot);
VN_CORE_EXPORT void ReleaseForeignSnapshot();
VN_CORE_EXPORT std::shared_ptr<ForeignSnapshot> HeldForeignSnapshot();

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
    enum class Failure { None, Busy, NotDatabase, Damaged, DiskFull, CannotWrite, Stopped, Changing, Other };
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
    struct ForeignRead;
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
