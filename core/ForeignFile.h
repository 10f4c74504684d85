#pragma once
// Reading another program's database file (the reference database, Open Other DB): the file
// as one opening sees it, a private copy where reading it in place would write beside it,
// and the limits every statement on it runs under.
#include "core/Export.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QSqlDatabase;
class QSqlError;
struct sqlite3;

// The limits of reading a Foreign file (time, memory and rows of each statement); a statement
// that exceeds them is stopped and fails with kForeignLimitText. For tests: zero restores
// the default.
VN_CORE_EXPORT void SetForeignReadLimits(int milliseconds, qint64 memoryBytes, qint64 rows = 0);
inline constexpr const char *kForeignLimitText =
    "Reading the database was stopped: it took too long or too much memory (the file may be damaged, or a table "
    "in it may be a view without end).";

// The biggest value (a text or a blob) a statement on a Foreign file may read or make: a
// longer note than any catalogue holds, and small beside the memory limit, so one value that
// would take long to make (a generated column of millions of characters) fails at once.
inline constexpr int kForeignValueLimit = 8 * 1024 * 1024;
inline constexpr const char *kForeignValueText =
    "Reading the database was stopped: a value in it is bigger than the 8 MB that are read from another "
    "program's file (the file may be damaged, or made to do harm).";
// The words for a statement on a Foreign file stopped at its limits (the engine's
// SQLITE_INTERRUPT or SQLITE_TOOBIG); empty for any other error.
VN_CORE_EXPORT QString ForeignLimitText(const QSqlError &e);

// Another program's file whose tables are views, or compute or hide columns, is not read:
// what the file itself says to compute is never run while it is read, as one evaluation may
// take longer than any limit. Empty when each of `tables` that is there is a plain table
// (a missing one fails as such when it is read); otherwise the words for the user.
VN_CORE_EXPORT QString ForeignTablesProblem(QSqlDatabase &db, const QString &file, const QStringList &tables);
inline constexpr const char *kForeignComputedText =
    "The database file \"%1\" was not read: its table %2 is a view, or has columns the file computes itself, "
    "which are not read from another program's file (the file may be damaged, or made to do harm).";

// How big a private copy of another program's file may get (the file and its log or journal
// together); a bigger one is refused with a message, and a copy that grows past it while it
// is made is stopped there. For tests: zero restores it.
VN_CORE_EXPORT void SetForeignCopyLimit(qint64 bytes);
VN_CORE_EXPORT qint64 ForeignCopyLimit();
// For tests: runs between the check of another program's file and the engine's opening of it.
VN_CORE_EXPORT void SetForeignCheckedHookForTests(std::function<void(const QString &file)> hook);

// Another program's file as one opening sees it: opened once, without blocking, and only
// when it is a regular file; the engine reads that same open file, so nothing put in its
// place later (a named pipe, another file) is read. A file with a write-ahead log, or with
// the journal of a transaction its writer never finished, is read through one private copy
// of both (the unfinished transaction rolled back there), made off the window's thread and
// bounded in size; one read in place is checked for changes by another program.
class VN_CORE_EXPORT ForeignSnapshot {
public:
    enum class Failure {
        None,
        DiskFull,
        Cancelled,
        Other
    };
    // nullptr with *error and *failure on failure. A private copy reports how far it has come
    // to the thread's ForeignCopyWatch, whose Cancel stops it (its partial copy removed).
    static std::shared_ptr<ForeignSnapshot> take(const QString &file, QString *error, Failure *failure = nullptr);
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

// How far a private copy has come (bytes copied, bytes the files had when it started; a file
// that grows meanwhile is copied up to the bound), told at once and then every 50 ms on the
// window's thread; false stops the copy.
using ForeignCopyProgress = std::function<bool(qint64 copied, qint64 total)>;

// While one lives, private copies made on this thread (Open Other DB, the reference lookup)
// report to `progress`, so that the window that asked can show them with Cancel.
class VN_CORE_EXPORT ForeignCopyWatch {
public:
    explicit ForeignCopyWatch(ForeignCopyProgress progress);
    ~ForeignCopyWatch();
    ForeignCopyWatch(const ForeignCopyWatch &) = delete;
    ForeignCopyWatch &operator=(const ForeignCopyWatch &) = delete;

private:
    ForeignCopyProgress m_progress;
    const ForeignCopyProgress *m_outer;
};

// Every connection to the snapshot's file reads that snapshot until it is released (Open
// Other DB: one opening, however many reads the windows make). Holding a snapshot of
// another file releases the one held before.
VN_CORE_EXPORT void HoldForeignSnapshot(std::shared_ptr<ForeignSnapshot> snapshot);
VN_CORE_EXPORT void ReleaseForeignSnapshot();
VN_CORE_EXPORT std::shared_ptr<ForeignSnapshot> HeldForeignSnapshot();

// What a connection to another program's file needs while it lives: the snapshot it reads
// and the limits of its statements.
class VN_CORE_EXPORT ForeignRead {
public:
    explicit ForeignRead(std::shared_ptr<ForeignSnapshot> snapshot)
        : m_snapshot(std::move(snapshot)) {}
    ForeignRead(const ForeignRead &) = delete;
    ForeignRead &operator=(const ForeignRead &) = delete;

    ~ForeignRead();

    QString databaseName() const { return m_snapshot->databaseName(); }
    // Puts the limits on the engine's connection to the snapshot.
    void watch(sqlite3 *h);
    // Non-zero when the running statement passed its limits (the engine's progress handler).
    static int progress(void *self);

private:
    void start();
    static int trace(unsigned event, void *self, void *statement, void *);

    std::shared_ptr<ForeignSnapshot> m_snapshot;  // the file as this opening reads it
    QElapsedTimer m_clock;
    qint64 m_memoryAtStart = 0;
    qint64 m_heapAtStart = 0;
    unsigned m_calls = 0;
    qint64 m_rows = 0;
    bool m_stopRows = false;
};

// The limits of a connection to another program's file (nullptr for any other connection).
// A progress handler put in their place (the engine keeps one per connection) calls
// ForeignRead::progress at every step, and puts theirs back with KeepForeignReadLimits.
VN_CORE_EXPORT ForeignRead *ForeignReadOf(sqlite3 *h);
VN_CORE_EXPORT void KeepForeignReadLimits(sqlite3 *h);
