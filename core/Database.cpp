#include "core/Database.h"

#include "core/Globals.h"
#include "core/TextOrder.h"
#include "platform/Folders.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QElapsedTimer>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QUrl>

#include <sqlite3.h>

#include <atomic>
#include <thread>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's count of its heap (GCC ships no header declaring it).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

struct OpenEntry {
    QString file;
    QString owner;
};

QMutex &registerLock()
{
    static QMutex m;
    return m;
}

QHash<QString, OpenEntry> &openRegister()
{
    static QHash<QString, OpenEntry> r;
    return r;
}

QString canonical(const QString &file)
{
    const QFileInfo fi(file);
    const QString c = fi.canonicalFilePath();
    return c.isEmpty() ? QDir::cleanPath(fi.absoluteFilePath()) : c;
}

bool sideFilesExist(const QString &file)
{
    for (const char *suffix : {"-wal", "-shm", "-journal"})
        if (QFileInfo::exists(file + QLatin1String(suffix)))
            return true;
    return false;
}

bool folderWritable(const QString &file)
{
    return ::access(QFile::encodeName(QFileInfo(file).absolutePath()).constData(), W_OK) == 0;
}

constexpr int kForeignTimeLimitMs = 15000;
constexpr qint64 kForeignMemoryLimit = 256LL * 1024 * 1024;
std::atomic<int> foreignTimeLimitMs{kForeignTimeLimitMs};
std::atomic<qint64> foreignMemoryLimit{kForeignMemoryLimit};
constexpr qint64 kForeignRowLimit = 2000000;
std::atomic<qint64> foreignRowLimit{kForeignRowLimit};
std::atomic<int> catalogBusyTimeoutMs{kCatalogBusyTimeoutMs};

QString systemError(int e)
{
    return QString::fromLocal8Bit(std::strerror(e));
}

// Opens without blocking (a named pipe would wait for a writer) and without making a
// terminal ours; -1 with errno on failure.
int openNonBlocking(const QString &path)
{
    return ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
}

// What a file looks like from its open descriptor: another program's writing changes it.
struct FileMark {
    bool valid = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    qint64 modifiedNs = 0;
    quint32 changeCounter = 0;  // the database header's file change counter

    static FileMark of(int fd)
    {
        FileMark m;
        struct stat st {};
        if (fd < 0 || ::fstat(fd, &st) != 0)
            return m;
        m.valid = true;
        m.device = st.st_dev;
        m.inode = st.st_ino;
        m.size = st.st_size;
        m.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        unsigned char counter[4] = {};
        if (::pread(fd, counter, sizeof counter, 24) == ssize_t(sizeof counter))
            m.changeCounter = quint32(counter[0]) << 24 | quint32(counter[1]) << 16 | quint32(counter[2]) << 8 | counter[3];
        return m;
    }
    bool operator==(const FileMark &) const = default;
};

// Why a copy could not be written: a full disk (or a file bigger than may be written here)
// is said as such, not as the system's bare words.
bool isNoRoom(int error)
{
    return error == ENOSPC || error == EDQUOT || error == EFBIG;
}

// Copies an open regular file to `to`, from its start; false with *error (errno) on failure.
bool copyOpenFile(int fd, const QString &to, int *error)
{
    const int out = ::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        *error = errno;
        return false;
    }
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    off_t at = 0;
    bool ok = true;
    while (ok) {
        const ssize_t n = ::pread(fd, buffer.data(), size_t(buffer.size()), at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            if (!ok)
                *error = errno;
            break;
        }
        at += n;
        for (ssize_t written = 0; written < n;) {
            const ssize_t w = ::write(out, buffer.constData() + written, size_t(n - written));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0) {
                *error = w < 0 ? errno : ENOSPC;
                ok = false;
                break;
            }
            written += w;
        }
    }
    if (::close(out) != 0 && ok) {
        *error = errno;
        ok = false;
    }
    return ok;
}

// Runs `work` away from the window's thread: the window goes on painting (input waits until
// the work is done, so nothing starts a second one meanwhile). Elsewhere it runs in place.
void runOffWindowThread(const std::function<void()> &work)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) {
        work();
        return;
    }
    QEventLoop loop;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        work();
        done = true;
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    if (!done)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker.join();
}

constexpr qint64 kForeignCopyLimit = 1024LL * 1024 * 1024;
std::atomic<qint64> foreignCopyLimit{kForeignCopyLimit};

QMutex &hookLock()
{
    static QMutex m;
    return m;
}
std::function<void(const QString &)> &checkedHook()
{
    static std::function<void(const QString &)> h;
    return h;
}

// The engine opens "/proc/self/fd/N" as the descriptor N already open, not as the path that
// link names now: its own VFS would follow the link back to the path and so reopen whatever
// lies there now. This one keeps those names as they are and does everything else as usual;
// its open lets the engine open those names (it refuses every link otherwise).
constexpr const char *kOpenFileVfs = "vn-openfile";
constexpr char kOpenFilePrefix[] = "/proc/self/fd/";
sqlite3_vfs *baseVfs = nullptr;
using OpenCall = int (*)(const char *, int, int);
OpenCall engineOpen = nullptr;

bool isOpenFileName(const char *name)
{
    return std::strncmp(name, kOpenFilePrefix, sizeof kOpenFilePrefix - 1) == 0;
}

int openKeptFile(const char *name, int flags, int mode)
{
    if (isOpenFileName(name))
        flags &= ~O_NOFOLLOW;
    return engineOpen(name, flags, mode);
}

int keepOpenFileName(sqlite3_vfs *, const char *name, int size, char *out)
{
    if (isOpenFileName(name)) {
        if (int(std::strlen(name)) >= size)
            return SQLITE_CANTOPEN;
        sqlite3_snprintf(size, out, "%s", name);
        return SQLITE_OK;
    }
    return baseVfs->xFullPathname(baseVfs, name, size, out);
}

bool registerOpenFileVfs()
{
    static const bool registered = [] {
        baseVfs = sqlite3_vfs_find(nullptr);
        if (!baseVfs || baseVfs->iVersion < 3 || !baseVfs->xGetSystemCall || !baseVfs->xSetSystemCall)
            return false;
        engineOpen = reinterpret_cast<OpenCall>(baseVfs->xGetSystemCall(baseVfs, "open"));
        if (!engineOpen ||
            baseVfs->xSetSystemCall(baseVfs, "open", reinterpret_cast<sqlite3_syscall_ptr>(&openKeptFile)) != SQLITE_OK)
            return false;
        // The same methods and data as the default one; only the full name differs.
        static sqlite3_vfs vfs = *baseVfs;
        vfs.zName = kOpenFileVfs;
        vfs.pNext = nullptr;
        vfs.xFullPathname = keepOpenFileName;
        return sqlite3_vfs_register(&vfs, 0) == SQLITE_OK;
    }();
    return registered;
}

QMutex &heldLock()
{
    static QMutex m;
    return m;
}
std::shared_ptr<ForeignSnapshot> &heldSnapshot()
{
    static std::shared_ptr<ForeignSnapshot> s;
    return s;
}

QString megabytes(qint64 bytes)
{
    return QString::number((bytes + 1024 * 1024 - 1) / (1024 * 1024));
}

} // namespace

void SetForeignReadLimits(int milliseconds, qint64 memoryBytes, qint64 rows)
{
    foreignRowLimit = rows > 0 ? rows : kForeignRowLimit;
    foreignTimeLimitMs = milliseconds > 0 ? milliseconds : kForeignTimeLimitMs;
    foreignMemoryLimit = memoryBytes > 0 ? memoryBytes : kForeignMemoryLimit;
}

void SetForeignCopyLimit(qint64 bytes)
{
    foreignCopyLimit = bytes > 0 ? bytes : kForeignCopyLimit;
}

qint64 ForeignCopyLimit()
{
    return foreignCopyLimit;
}

void SetForeignCheckedHookForTests(std::function<void(const QString &)> hook)
{
    QMutexLocker lock(&hookLock());
    checkedHook() = std::move(hook);
}

void SetCatalogBusyTimeoutForTests(int milliseconds)
{
    catalogBusyTimeoutMs = milliseconds > 0 ? milliseconds : kCatalogBusyTimeoutMs;
}

int CatalogBusyTimeoutMs()
{
    return catalogBusyTimeoutMs;
}

// What reading another program's file needs while the connection lives.
struct DbConnection::ForeignRead {
    std::shared_ptr<ForeignSnapshot> snapshot;  // the file as this opening reads it
    QElapsedTimer clock;
    sqlite3_int64 memoryAtStart = 0;

    qint64 heapAtStart = 0;
    unsigned calls = 0;
    qint64 rows = 0;

    // The program's heap, where the reader keeps the rows it gets.
    static qint64 heapInUse()
    {
#if defined(__SANITIZE_ADDRESS__)
        // The sanitizer build's heap is the sanitizer's own, which mallinfo2 never sees.
        return qint64(__sanitizer_get_current_allocated_bytes());
#else
        const struct mallinfo2 m = ::mallinfo2();
        return qint64(m.uordblks) + qint64(m.hblkhd);
#endif
    }
    void start()
    {
        memoryAtStart = sqlite3_memory_used();
        heapAtStart = heapInUse();
        clock.start();
    }
    // Called by the engine every so many steps of a statement: non-zero stops it. Rows that
    // come without end are stopped by the time or by the memory they take, the engine's or
    // the reader's.
    static int progress(void *self)
    {
        auto *r = static_cast<ForeignRead *>(self);
        if (r->stopRows || r->clock.elapsed() > foreignTimeLimitMs ||
            sqlite3_memory_used() - r->memoryAtStart > foreignMemoryLimit)
            return 1;
        return ++r->calls % 64 == 0 && heapInUse() - r->heapAtStart > foreignMemoryLimit;
    }
    // Called by the engine when a statement starts (the limits are a statement's) and for
    // every row it gives.
    static int trace(unsigned event, void *self, void *statement, void *)
    {
        auto *r = static_cast<ForeignRead *>(self);
        if (event == SQLITE_TRACE_STMT) {
            r->rows = 0;
            r->stopRows = false;
            r->start();
        } else if (++r->rows > foreignRowLimit) {
            r->stopRows = true;
            sqlite3_interrupt(sqlite3_db_handle(static_cast<sqlite3_stmt *>(statement)));
        }
        return 0;
    }
    bool stopRows = false;
};

struct ForeignSnapshot::Data {
    int fd = -1;                          // the file, open as long as the snapshot lives
    FileMark mark;                        // as it was when taken
    std::unique_ptr<QTemporaryDir> copy;  // the private copy of a file with a log
    QString copyFile;

    ~Data()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

ForeignSnapshot::ForeignSnapshot(std::unique_ptr<Data> data) : d(std::move(data)) {}

ForeignSnapshot::~ForeignSnapshot() = default;

bool ForeignSnapshot::isCopy() const
{
    return d->copy != nullptr;
}

QString ForeignSnapshot::databaseName() const
{
    QUrl url;
    if (d->copy) {
        url = QUrl::fromLocalFile(d->copyFile);
        url.setQuery(QStringLiteral("mode=ro"));
    } else {
        url = QUrl::fromLocalFile(QStringLiteral("/proc/self/fd/%1").arg(d->fd));
        url.setQuery(QStringLiteral("mode=ro&immutable=1&vfs=%1").arg(QLatin1String(kOpenFileVfs)));
    }
    return url.toString(QUrl::FullyEncoded);
}

bool ForeignSnapshot::hasChanged() const
{
    return !d->copy && !(FileMark::of(d->fd) == d->mark);
}

std::shared_ptr<ForeignSnapshot> ForeignSnapshot::take(const QString &file, QString *error, bool *diskFull)
{
    if (diskFull)
        *diskFull = false;
    if (!registerOpenFileVfs()) {
        *error = QStringLiteral("The database file \"%1\" could not be opened: the engine took no reader of open files.").arg(file);
        return nullptr;
    }
    auto data = std::make_unique<Data>();
    // Judged on the open file itself: only a regular file is read as a database.
    data->fd = openNonBlocking(file);
    if (data->fd < 0) {
        *error = QStringLiteral("The database file \"%1\" could not be opened: %2").arg(file, systemError(errno));
        return nullptr;
    }
    struct stat st {};
    if (::fstat(data->fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        *error = QStringLiteral("The file \"%1\" is not a regular file: only a database file can be opened.").arg(file);
        return nullptr;
    }
    data->mark = FileMark::of(data->fd);
    // Changes still in a write-ahead log beside the file are read through a private copy of
    // both: reading them in place would create or change the log's index beside the file.
    const int walFd = openNonBlocking(file + QStringLiteral("-wal"));
    const auto closeWal = qScopeGuard([walFd] {
        if (walFd >= 0)
            ::close(walFd);
    });
    struct stat walSt {};
    if (walFd >= 0 && ::fstat(walFd, &walSt) == 0 && S_ISREG(walSt.st_mode) && walSt.st_size > 0) {
        const qint64 needed = qint64(st.st_size) + qint64(walSt.st_size);
        if (needed > foreignCopyLimit) {
            *error = QStringLiteral("The database file \"%1\" cannot be read: with the write-ahead log beside it, "
                                    "it is %2 MB, more than the %3 MB that are copied for reading. Close the program "
                                    "that uses it, so that it writes its log into the file, then try again.")
                         .arg(file, megabytes(needed), megabytes(foreignCopyLimit));
            return nullptr;
        }
        const QString temp = QDir::tempPath();
        const auto noRoom = [&](const QString &detail) {
            if (diskFull)
                *diskFull = true;
            return QStringLiteral("The database file \"%1\" could not be copied for reading: the disk of the "
                                  "temporary folder \"%2\" is full (%3). Make room there, then try again.")
                .arg(file, QDir::toNativeSeparators(temp), detail);
        };
        const QStorageInfo disk(temp);
        if (disk.isValid() && disk.bytesAvailable() >= 0 && disk.bytesAvailable() < needed) {
            *error = noRoom(QStringLiteral("%1 MB needed, %2 MB free").arg(megabytes(needed), megabytes(disk.bytesAvailable())));
            return nullptr;
        }
        // A copy taken while another program writes may mix two states: it is taken again,
        // and a file that never holds still is said to be changing.
        for (int attempt = 0; attempt < 3 && !data->copy; ++attempt) {
            int why = 0;
            bool copied = false;
            auto dir = std::make_unique<QTemporaryDir>();
            const FileMark before = FileMark::of(data->fd), walBefore = FileMark::of(walFd);
            runOffWindowThread([&] {
                copied = dir->isValid() && copyOpenFile(data->fd, dir->filePath(QStringLiteral("copy.db")), &why) &&
                         copyOpenFile(walFd, dir->filePath(QStringLiteral("copy.db-wal")), &why);
            });
            if (!dir->isValid()) {
                *error = QStringLiteral("The database file \"%1\" could not be copied for reading: no private folder "
                                        "could be made in \"%2\" (%3).")
                             .arg(file, QDir::toNativeSeparators(temp), dir->errorString());
                return nullptr;
            }
            if (!copied) {
                *error = isNoRoom(why) ? noRoom(systemError(why))
                                       : QStringLiteral("The database file \"%1\" could not be copied for reading: %2")
                                             .arg(file, systemError(why));
                return nullptr;
            }
            if (FileMark::of(data->fd) == before && FileMark::of(walFd) == walBefore) {
                data->copyFile = dir->filePath(QStringLiteral("copy.db"));
                data->copy = std::move(dir);
            }
        }
        if (!data->copy) {
            *error = QStringLiteral("The database file \"%1\" is being changed by another program: it could not be "
                                    "read as one whole. Try again when that program is done.")
                         .arg(file);
            return nullptr;
        }
    }
    std::function<void(const QString &)> hook;
    {
        QMutexLocker lock(&hookLock());
        hook = checkedHook();
    }
    if (hook)
        hook(file);
    std::shared_ptr<ForeignSnapshot> snapshot(new ForeignSnapshot(std::move(data)));
    snapshot->m_file = file;
    return snapshot;
}

void HoldForeignSnapshot(std::shared_ptr<ForeignSnapshot> snapshot)
{
    QMutexLocker lock(&heldLock());
    snapshot.swap(heldSnapshot());
    lock.unlock();  // the one let go (and its copy) goes outside the lock
}

void ReleaseForeignSnapshot()
{
    std::shared_ptr<ForeignSnapshot> released;
    QMutexLocker lock(&heldLock());
    released.swap(heldSnapshot());
    lock.unlock();
}

std::shared_ptr<ForeignSnapshot> HeldForeignSnapshot()
{
    QMutexLocker lock(&heldLock());
    return heldSnapshot();
}

bool DbConnection::openForeign(QString *databaseName)
{
    std::shared_ptr<ForeignSnapshot> snapshot;
    {
        QMutexLocker lock(&heldLock());
        if (heldSnapshot() && canonical(heldSnapshot()->file()) == canonical(m_file))
            snapshot = heldSnapshot();
    }
    if (!snapshot) {
        bool diskFull = false;
        snapshot = ForeignSnapshot::take(m_file, &m_error, &diskFull);
        if (!snapshot) {
            if (diskFull)
                m_failure = Failure::DiskFull;
            return false;
        }
    } else if (snapshot->hasChanged()) {
        m_failure = Failure::Changing;
        m_error = QStringLiteral("The database file \"%1\" was changed by another program since it was opened: what "
                                 "it shows may no longer hold. Open it again to see it as it is now.")
                      .arg(m_file);
        return false;
    }
    m_foreignRead = new ForeignRead;
    m_foreignRead->snapshot = snapshot;
    *databaseName = snapshot->databaseName();
    return true;
}

QString CatalogFilePath()
{
    return AppFolderPath() + QStringLiteral("/Vondrel.mdb");
}

DbConnection::DbConnection(const QString &file, DbOpenMode mode, const QString &owner)
{
    // A compaction in another instance may put a new file in the catalogue's place while
    // this one opens: the connection then holds the old file, now the backup, where the
    // engine refuses every store. It is opened again on the file now in place.
    for (int attempt = 0; attempt < 3; ++attempt) {
        open(file, mode, owner);
        if (!m_open || mode == DbOpenMode::Foreign || !hasMoved())
            return;
        close();
    }
    m_error = QStringLiteral("The catalogue \"%1\" was replaced again and again while it was being opened.").arg(file);
}

sqlite3 *SqliteHandle(const QSqlDatabase &db)
{
    const QVariant h = db.driver() ? db.driver()->handle() : QVariant();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(h.constData());
}

bool DbConnection::hasMoved()
{
    sqlite3 *h = SqliteHandle(m_db);
    if (!h)
        return false;
    int moved = 0;
    return sqlite3_file_control(h, "main", SQLITE_FCNTL_HAS_MOVED, &moved) ==
               SQLITE_OK &&
           moved != 0;
}

void DbConnection::open(const QString &file, DbOpenMode mode, const QString &owner)
{
    static QAtomicInt counter;
    m_file = file;
    m_error.clear();
    m_busy = m_foreign = false;
    m_failure = Failure::None;
    m_open = false;
    m_name = QStringLiteral("vn-%1-%2").arg(owner.isEmpty() ? QStringLiteral("db") : owner).arg(counter.fetchAndAddRelaxed(1));

    if (m_file.isEmpty()) {
        m_error = QStringLiteral("No database file was named.");
        return;
    }
    const bool exists = QFileInfo::exists(m_file);
    if (!exists && mode != DbOpenMode::Create) {
        m_error = QStringLiteral("The database file \"%1\" does not exist.").arg(m_file);
        return;
    }

    // Any file but the catalogue of this run that is only read belongs to someone else.
    if (mode == DbOpenMode::ReadOnly && canonical(m_file) != canonical(CatalogFilePath()))
        mode = DbOpenMode::Foreign;
    QString foreignName;
    if (mode == DbOpenMode::Foreign && !openForeign(&foreignName))
        return;

    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    QString options = BusyTimeoutOption();
    if (mode == DbOpenMode::Create) {
        m_db.setDatabaseName(m_file);
    } else if (mode == DbOpenMode::Foreign) {
        m_db.setDatabaseName(foreignName);
        options += QStringLiteral(";QSQLITE_OPEN_URI;QSQLITE_OPEN_READONLY");
    } else {
        // A URI with mode=rw/ro never creates the file, even if it vanished meanwhile.
        QUrl url = QUrl::fromLocalFile(QFileInfo(m_file).absoluteFilePath());
        QString query = mode == DbOpenMode::ReadOnly ? QStringLiteral("mode=ro") : QStringLiteral("mode=rw");
        // Reading a WAL file needs its "-shm" index; where neither it nor the log exists and
        // the folder takes no new files (a CD, a share, a folder of someone else), nobody can
        // be writing the file, so it is read as it stands.
        if (mode == DbOpenMode::ReadOnly && !sideFilesExist(m_file) && !folderWritable(m_file))
            query += QStringLiteral("&immutable=1");
        url.setQuery(query);
        m_db.setDatabaseName(url.toString(QUrl::FullyEncoded));
        options += QStringLiteral(";QSQLITE_OPEN_URI");
        if (mode == DbOpenMode::ReadOnly)
            options += QStringLiteral(";QSQLITE_OPEN_READONLY");
    }
    m_db.setConnectOptions(options);
    if (!m_db.open()) {
        m_error = QStringLiteral("The database file \"%1\" could not be opened: %2").arg(m_file, m_db.lastError().text());
        close();
        return;
    }
    if (m_foreignRead) {
        if (sqlite3 *h = SqliteHandle(m_db)) {
            m_foreignRead->start();
            sqlite3_progress_handler(h, 1000, &ForeignRead::progress, m_foreignRead);
            sqlite3_trace_v2(h, SQLITE_TRACE_STMT | SQLITE_TRACE_ROW, &ForeignRead::trace, m_foreignRead);
        }
    }
    QSqlQuery q(m_db);
    // Reading the schema fails on a file that is not an SQLite database (an old catalogue, say).
    if (!q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")) || !q.exec(QStringLiteral("PRAGMA foreign_keys=ON"))) {
        m_error = failureText(m_file, q.lastError(), &m_failure);
        m_busy = m_failure == Failure::Busy;
        q = QSqlQuery();
        close();
        return;
    }
    const bool writable = mode == DbOpenMode::ReadWrite || mode == DbOpenMode::Create;
    if (writable && !claimCatalogue(q)) {
        q = QSqlQuery();
        close();
        return;
    }
    // Write-ahead logging: readers never block a store and a store never blocks readers.
    // The mode stays with the file; changing it needs the file to itself, so a catalogue
    // that others hold open in the old mode keeps that mode until the next time.
    if (writable && q.exec(QStringLiteral("PRAGMA journal_mode")) && q.next() &&
        q.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0) {
        // Out of write-ahead logging, the file may be under compaction in another instance,
        // which holds the writer lock until its copy has taken the file's place: wait for
        // that lock (the busy timeout), so that the caller sees whether the file moved.
        if (q.exec(QStringLiteral("BEGIN IMMEDIATE")))
            q.exec(QStringLiteral("ROLLBACK"));
        if (!hasMoved())
            q.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    }
    // Lists are sorted as a person reads them (ORDER BY ... COLLATE VNTEXT).
    InstallTextOrder(SqliteHandle(m_db));
    q = QSqlQuery();
    m_open = true;
    QMutexLocker lock(&registerLock());
    openRegister().insert(m_name, OpenEntry{canonical(m_file), owner});
}

QString DbConnection::failureText(const QString &file, const QSqlError &e, Failure *cause)
{
    Failure dummy;
    Failure &why = cause ? *cause : dummy;
    const QString engine = e.databaseText().isEmpty() ? e.text() : e.databaseText();
    // The primary code, with or without its extended part.
    const int code = e.nativeErrorCode().toInt() & 0xFF;
    // A full disk shows as SQLITE_FULL, or as an I/O error where the engine's index or
    // journal could not be made.
    const QStorageInfo disk(QFileInfo(file).absolutePath());
    const bool noRoom = disk.isValid() && disk.bytesAvailable() < 64 * 1024;
    if (code == 5 || code == 6) {
        why = Failure::Busy;
        return QStringLiteral("The database file \"%1\" is in use by another program.").arg(file);
    }
    if (code == 9) {
        why = Failure::Stopped;
        return QString::fromLatin1(kForeignLimitText);
    }
    if (code == 13 || (noRoom && (code == 10 || code == 14 || code == 8))) {
        why = Failure::DiskFull;
        return QStringLiteral("The database file \"%1\" cannot be opened: the disk it is on is full. Make room there, "
                              "then try again.")
            .arg(file);
    }
    if (code == 8 || code == 10 || code == 14 || code == 3 || code == 23) {
        why = Failure::CannotWrite;
        return QStringLiteral("The database file \"%1\" cannot be opened: it, its journal or its folder cannot be "
                              "written (%2). Check that you may write there, then try again.")
            .arg(file, engine);
    }
    if (code == 11) {
        why = Failure::Damaged;
        return QStringLiteral("The database file \"%1\" is damaged (%2).").arg(file, engine);
    }
    why = code == 26 ? Failure::NotDatabase : Failure::Other;
    return QStringLiteral("The file \"%1\" is not a Vondrel catalogue (SQLite 3 database).").arg(file);
}

CatalogOwner DbConnection::ownerOf(QSqlDatabase &db, QSqlError *error)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA application_id")) || !q.next()) {
        if (error)
            *error = q.lastError();
        return CatalogOwner::Unknown;
    }
    const qint32 id = q.value(0).toInt();
    if (id == kCatalogApplicationId)
        return CatalogOwner::Marked;
    if (id != 0)
        return CatalogOwner::Foreign;
    if (!q.exec(QStringLiteral("SELECT count(*), count(CASE WHEN type = 'table' AND name = 'vndbver' "
                               "COLLATE NOCASE THEN 1 END) FROM sqlite_master")) ||
        !q.next()) {
        if (error)
            *error = q.lastError();
        return CatalogOwner::Unknown;
    }
    if (q.value(0).toLongLong() == 0)
        return CatalogOwner::Empty;
    return q.value(1).toLongLong() > 0 ? CatalogOwner::Unmarked : CatalogOwner::Foreign;
}

bool DbConnection::claimCatalogue(QSqlQuery &q)
{
    QSqlError e;
    switch (ownerOf(m_db, &e)) {
    case CatalogOwner::Marked:
        return true;
    case CatalogOwner::Empty:
    case CatalogOwner::Unmarked:
        // A failure here (a file the user may only read, say) shows again at the first write.
        q.exec(QStringLiteral("PRAGMA application_id = %1").arg(kCatalogApplicationId));
        return true;
    case CatalogOwner::Foreign:
        m_foreign = true;
        m_error = QStringLiteral("The file \"%1\" is not a Vondrel catalogue: it is a database of another program. "
                                 "It was left unchanged.")
                      .arg(m_file);
        return false;
    case CatalogOwner::Unknown:
        break;
    }
    m_error = failureText(m_file, e, &m_failure);
    m_busy = m_failure == Failure::Busy;
    if (m_failure == Failure::Other || m_failure == Failure::NotDatabase)
        m_error = QStringLiteral("The database file \"%1\" could not be read: %2").arg(m_file, e.text());
    return false;
}

DbConnection::~DbConnection()
{
    close();
}

void DbConnection::close()
{
    if (m_name.isEmpty())
        return;
    {
        QMutexLocker lock(&registerLock());
        openRegister().remove(m_name);
    }
    if (m_db.isValid()) {
        if (m_db.isOpen())
            m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
    delete m_foreignRead;
    m_foreignRead = nullptr;
    m_open = false;
    m_name.clear();
}

int DbConnection::openCount(const QString &file)
{
    return openOwners(file).size();
}

QStringList DbConnection::openOwners(const QString &file)
{
    const QString c = file.isEmpty() ? QString() : canonical(file);
    QMutexLocker lock(&registerLock());
    QStringList out;
    for (const OpenEntry &e : std::as_const(openRegister()))
        if (c.isEmpty() || e.file == c)
            out << (e.owner.isEmpty() ? QStringLiteral("(unnamed)") : e.owner);
    return out;
}
