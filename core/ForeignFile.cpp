#include "core/ForeignFile.h"

#include "platform/OffThread.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QScopeGuard>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <sqlite3.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <thread>
#include <vector>
#include <unistd.h>
#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's count of its heap (GCC ships no header declaring it).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

constexpr int kForeignTimeLimitMs = 15000;
constexpr qint64 kForeignMemoryLimit = 256LL * 1024 * 1024;
std::atomic<int> foreignTimeLimitMs{kForeignTimeLimitMs};
std::atomic<qint64> foreignMemoryLimit{kForeignMemoryLimit};
constexpr qint64 kForeignRowLimit = 2000000;
std::atomic<qint64> foreignRowLimit{kForeignRowLimit};

QString systemError(int e)
{
    return QString::fromLocal8Bit(std::strerror(e));
}

// Opens without blocking (a named pipe would wait for a writer) and without making a
// terminal ours; -1 with errno on failure.
int openNonBlocking(const QString &path, int flags = 0)
{
    return ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | flags);
}

// The path of the file open as `fd`, links followed, as the engine names it to find its
// journal and log (beside the file itself, not beside a link to it); `given` when it has none.
QString openedPath(int fd, const QString &given)
{
    const QString opened = QFile::symLinkTarget(QStringLiteral("/proc/self/fd/%1").arg(fd));
    return opened.isEmpty() ? given : opened;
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

// The file layer of private copies: the engine acting on a copy (the rollback of its journal,
// the reads) can open, create and remove that copy, its journal, log and log index, and
// nothing else, whatever a name in the copy or its journal says; it makes no temporary file
// (those connections keep them in memory) and opens no link, folder or pipe.
constexpr const char *kPrivateCopyVfs = "vn-private-copy";
sqlite3_vfs *copyBaseVfs = nullptr;

QMutex &copyNamesLock()
{
    static QMutex m;
    return m;
}
// The full names (as the engine makes them) of the live copies' files.
QSet<QByteArray> &copyNames()
{
    static QSet<QByteArray> names;
    return names;
}
constexpr const char *kCopySideSuffixes[] = {"", "-journal", "-wal", "-shm"};

bool isCopyName(const char *name)
{
    if (!name)
        return false;
    QMutexLocker lock(&copyNamesLock());
    return copyNames().contains(QByteArray(name));
}

// An existing name that is no regular file (a link, a pipe, a folder) is never opened.
bool isOpenableCopyName(const char *name)
{
    struct stat st {};
    return isCopyName(name) && (::lstat(name, &st) != 0 ? errno == ENOENT : S_ISREG(st.st_mode));
}

int copyOpen(sqlite3_vfs *vfs, const char *name, sqlite3_file *file, int flags, int *outFlags)
{
    file->pMethods = nullptr;
    if (!isOpenableCopyName(name))
        return SQLITE_CANTOPEN;
    return copyBaseVfs->xOpen(vfs, name, file, flags, outFlags);
}

int copyDelete(sqlite3_vfs *vfs, const char *name, int syncDir)
{
    if (!isCopyName(name))
        return SQLITE_IOERR_DELETE;
    return copyBaseVfs->xDelete(vfs, name, syncDir);
}

int copyAccess(sqlite3_vfs *vfs, const char *name, int flags, int *result)
{
    *result = 0;
    if (!isCopyName(name))
        return SQLITE_OK;
    return copyBaseVfs->xAccess(vfs, name, flags, result);
}

// The names of one private copy's files, known to the file layer while it lives.
class CopyNames {
public:
    explicit CopyNames(const QString &copy)
    {
        QByteArray full(copyBaseVfs->mxPathname + 1, '\0');
        if (copyBaseVfs->xFullPathname(copyBaseVfs, QFile::encodeName(copy).constData(), full.size(), full.data()) !=
            SQLITE_OK)
            return;
        full.truncate(int(std::strlen(full.constData())));
        QMutexLocker lock(&copyNamesLock());
        for (const char *suffix : kCopySideSuffixes)
            copyNames().insert(m_names.emplace_back(full + suffix));
    }
    ~CopyNames()
    {
        QMutexLocker lock(&copyNamesLock());
        for (const QByteArray &name : m_names)
            copyNames().remove(name);
    }
    CopyNames(const CopyNames &) = delete;
    CopyNames &operator=(const CopyNames &) = delete;
    bool known() const { return !m_names.empty(); }

private:
    std::vector<QByteArray> m_names;
};

// A folder just made for a private copy is that folder itself (no link put in its place),
// the program's own, and closed to everyone else.
bool isPrivateFolder(const QString &folder)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(folder).constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & 077) == 0;
}

// One private copy as it is made: the bytes copied so far, of the file and its side files
// together, against the bound; and the caller's wish to stop.
struct CopyRun {
    qint64 limit = 0;
    std::atomic<qint64> copied{0};
    std::atomic<bool> cancel{false};
    bool overLimit = false;
};

// Copies an open regular file to `to`, from its start, until its end or the run's bound
// (a file another program keeps writing has no end); false with *error (errno) on failure,
// or with run.overLimit or run.cancel.
bool copyOpenFile(int fd, const QString &to, int *error, CopyRun &run)
{
    const int out = ::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        *error = errno;
        return false;
    }
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    off_t at = 0;
    bool ok = true;
    while (ok && !run.cancel) {
        const ssize_t n = ::pread(fd, buffer.data(), size_t(buffer.size()), at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            if (!ok)
                *error = errno;
            break;
        }
        if (run.copied + n > run.limit) {
            run.overLimit = true;
            ok = false;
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
        run.copied += n;
    }
    if (::close(out) != 0 && ok) {
        *error = errno;
        ok = false;
    }
    return ok && !run.cancel;
}

// A file beside the database (its log or its journal), open as it was found.
struct SideFile {
    int fd = -1;
    int openError = 0;        // why it could not be opened, when it is there
    bool notRegular = false;  // it is there, but a folder, a pipe or a device

    SideFile(const QString &file, const char *suffix)
    {
        // The engine never makes one a link; one that is leads wherever the folder's owner says.
        fd = openNonBlocking(file + QLatin1String(suffix), O_NOFOLLOW);
        if (fd < 0 && errno == ELOOP)
            notRegular = true;
        else if (fd < 0 && errno != ENOENT)
            openError = errno;
        struct stat st {};
        if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
            notRegular = true;
            close();
        }
    }
    ~SideFile() { close(); }
    SideFile(const SideFile &) = delete;
    SideFile &operator=(const SideFile &) = delete;

    void close()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    bool unreadable() const { return notRegular || (openError != 0 && openError != ENOTDIR); }
    QString whyUnreadable() const
    {
        return notRegular ? QStringLiteral("it is not a regular file") : systemError(openError);
    }
    qint64 size() const
    {
        struct stat st {};
        return fd >= 0 && ::fstat(fd, &st) == 0 ? qint64(st.st_size) : 0;
    }
    bool isLog() const { return size() > 0; }
    // A journal that starts with the engine's mark holds a transaction that was not finished;
    // one left zeroed or empty (journal modes PERSIST and TRUNCATE) holds nothing.
    bool isHotJournal() const
    {
        static constexpr unsigned char kMagic[8] = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};
        unsigned char head[8] = {};
        return fd >= 0 && ::pread(fd, head, sizeof head, 0) == ssize_t(sizeof head) &&
               std::memcmp(head, kMagic, sizeof head) == 0;
    }
};

// A journal that ends in the name of a "super-journal" (a transaction over several files) makes
// the engine open that file after the rollback, read it as a list of journals and remove it:
// any path a journal names, a pipe that never answers among them. The copy's journal is
// rolled back without it, as the journal of a transaction over this file alone; false with
// *error (errno) when the copy could not be changed.
bool forgetSuperJournal(const QString &journal, int *error)
{
    static constexpr unsigned char kMagic[8] = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};
    const int fd = ::open(QFile::encodeName(journal).constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        *error = errno;
        return false;
    }
    const auto closing = qScopeGuard([fd] { ::close(fd); });
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        *error = EINVAL;
        return false;
    }
    // The end of such a journal: the name, its length and checksum (4 bytes each, big-endian)
    // and the engine's mark.
    const off_t size = st.st_size;
    unsigned char tail[16] = {};
    if (size < off_t(sizeof tail) || ::pread(fd, tail, sizeof tail, size - off_t(sizeof tail)) != ssize_t(sizeof tail) ||
        std::memcmp(tail + 8, kMagic, sizeof kMagic) != 0)
        return true;
    const quint32 length = quint32(tail[0]) << 24 | quint32(tail[1]) << 16 | quint32(tail[2]) << 8 | tail[3];
    const off_t nameAt = size - off_t(sizeof tail) - off_t(length);
    QByteArray zeros(int(std::min<off_t>(size - off_t(sizeof kMagic), off_t(4096))), '\0');
    // Without the mark the engine reads no name at all; the name goes too where it is sane.
    bool ok = ::pwrite(fd, zeros.constData(), sizeof kMagic, size - off_t(sizeof kMagic)) == ssize_t(sizeof kMagic);
    if (ok && length > 0 && length <= quint32(zeros.size()) && nameAt >= 0)
        ok = ::pwrite(fd, zeros.constData(), length, nameAt) == ssize_t(length);
    if (!ok)
        *error = errno ? errno : EIO;
    return ok;
}

// A rollback under way on this thread: the engine walks the journal in one step that no
// progress handler sees (a journal of 32-byte segments kept it busy for minutes), so each of
// its reads asks first whether the reading's time is up or the user cancelled.
struct RollBackWatch {
    QElapsedTimer clock;
    const std::atomic<bool> *cancel = nullptr;
    bool stopped = false;
};
thread_local RollBackWatch *rollBackWatch = nullptr;

// True (errno set) where the engine's read is to fail instead.
bool rollBackStops()
{
    RollBackWatch *w = rollBackWatch;
    if (!w || !(w->stopped || *w->cancel || w->clock.elapsed() > foreignTimeLimitMs))
        return false;
    w->stopped = true;
    errno = EIO;
    return true;
}

// Opens the private copy as a writer would, so that the engine rolls back the unfinished
// transaction its journal holds; false with *error (the engine's words) on failure. The
// engine works there through the file layer of private copies, in memory for its own
// temporary files, and stops at the time limit of reading or on `cancel`.
bool rollBack(const QString &copy, QString *error, const std::atomic<bool> &cancel)
{
    RollBackWatch watch;
    watch.cancel = &cancel;
    watch.clock.start();
    rollBackWatch = &watch;
    const auto unwatch = qScopeGuard([] { rollBackWatch = nullptr; });
    sqlite3 *db = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(copy).constData(), &db, SQLITE_OPEN_READWRITE, kPrivateCopyVfs);
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db, "PRAGMA temp_store=MEMORY", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        *error = watch.stopped ? QStringLiteral("it was stopped after %1 s, the time a read of another program's file may "
                                                "take; the journal may be damaged, or made to do harm")
                                     .arg(foreignTimeLimitMs / 1000.0)
                               : QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    sqlite3_close(db);
    return rc == SQLITE_OK;
}

thread_local const ForeignCopyProgress *copyProgress = nullptr;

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

// The engine's reads, which a rollback's watch may stop.
using ReadCall = ssize_t (*)(int, void *, size_t);
using PreadCall = ssize_t (*)(int, void *, size_t, off_t);
ReadCall engineRead = nullptr;
PreadCall enginePread = nullptr;
PreadCall enginePread64 = nullptr;

ssize_t watchedRead(int fd, void *buffer, size_t size)
{
    return rollBackStops() ? -1 : engineRead(fd, buffer, size);
}
ssize_t watchedPread(int fd, void *buffer, size_t size, off_t at)
{
    return rollBackStops() ? -1 : enginePread(fd, buffer, size, at);
}
ssize_t watchedPread64(int fd, void *buffer, size_t size, off_t at)
{
    return rollBackStops() ? -1 : enginePread64(fd, buffer, size, at);
}

// Puts `watched` in the place of the engine's system call `name` where it uses one.
template <typename Call>
bool watchSystemCall(const char *name, Call &engine, Call watched)
{
    engine = reinterpret_cast<Call>(baseVfs->xGetSystemCall(baseVfs, name));
    return !engine || baseVfs->xSetSystemCall(baseVfs, name, reinterpret_cast<sqlite3_syscall_ptr>(watched)) == SQLITE_OK;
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
            baseVfs->xSetSystemCall(baseVfs, "open", reinterpret_cast<sqlite3_syscall_ptr>(&openKeptFile)) != SQLITE_OK ||
            !watchSystemCall("read", engineRead, &watchedRead) || !watchSystemCall("pread", enginePread, &watchedPread) ||
            !watchSystemCall("pread64", enginePread64, &watchedPread64))
            return false;
        // The same methods and data as the default one; only the full name differs.
        static sqlite3_vfs vfs = *baseVfs;
        vfs.zName = kOpenFileVfs;
        vfs.pNext = nullptr;
        vfs.xFullPathname = keepOpenFileName;
        // The same methods and data too; only what a name may reach differs.
        copyBaseVfs = baseVfs;
        static sqlite3_vfs copyVfs = *baseVfs;
        copyVfs.zName = kPrivateCopyVfs;
        copyVfs.pNext = nullptr;
        copyVfs.xOpen = copyOpen;
        copyVfs.xDelete = copyDelete;
        copyVfs.xAccess = copyAccess;
        return sqlite3_vfs_register(&vfs, 0) == SQLITE_OK && sqlite3_vfs_register(&copyVfs, 0) == SQLITE_OK;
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

// The program's heap, where the reader keeps the rows it gets.
qint64 heapInUse()
{
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer build's heap is the sanitizer's own, which mallinfo2 never sees.
    return qint64(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 m = ::mallinfo2();
    return qint64(m.uordblks) + qint64(m.hblkhd);
#endif
}

}  // namespace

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

QString ForeignLimitText(const QSqlError &e)
{
    const int code = e.nativeErrorCode().toInt() & 0xFF;
    if (code == SQLITE_INTERRUPT)
        return QString::fromLatin1(kForeignLimitText);
    return code == SQLITE_TOOBIG ? QString::fromLatin1(kForeignValueText) : QString();
}

void ForeignRead::start()
{
    m_memoryAtStart = sqlite3_memory_used();
    m_heapAtStart = heapInUse();
    m_clock.start();
}

// Called by the engine every so many steps of a statement: non-zero stops it. Rows that
// come without end are stopped by the time or by the memory they take, the engine's or
// the reader's.
int ForeignRead::progress(void *self)
{
    auto *r = static_cast<ForeignRead *>(self);
    if (r->m_stopRows || r->m_clock.elapsed() > foreignTimeLimitMs ||
        sqlite3_memory_used() - r->m_memoryAtStart > foreignMemoryLimit)
        return 1;
    return ++r->m_calls % 640 == 0 && heapInUse() - r->m_heapAtStart > foreignMemoryLimit;
}

// Called by the engine when a statement starts (the limits are a statement's) and for
// every row it gives.
int ForeignRead::trace(unsigned event, void *self, void *statement, void *)
{
    auto *r = static_cast<ForeignRead *>(self);
    if (event == SQLITE_TRACE_STMT) {
        r->m_rows = 0;
        r->m_stopRows = false;
        r->start();
    } else if (++r->m_rows > foreignRowLimit) {
        r->m_stopRows = true;
        sqlite3_interrupt(sqlite3_db_handle(static_cast<sqlite3_stmt *>(statement)));
    }
    return 0;
}

namespace {

QMutex &watchedLock()
{
    static QMutex m;
    return m;
}
QHash<sqlite3 *, ForeignRead *> &watched()
{
    static QHash<sqlite3 *, ForeignRead *> w;
    return w;
}

}  // namespace

ForeignRead::~ForeignRead()
{
    QMutexLocker lock(&watchedLock());
    for (auto it = watched().begin(); it != watched().end();)
        it = it.value() == this ? watched().erase(it) : std::next(it);
}

ForeignRead *ForeignReadOf(sqlite3 *h)
{
    QMutexLocker lock(&watchedLock());
    return h ? watched().value(h) : nullptr;
}

void KeepForeignReadLimits(sqlite3 *h)
{
    if (ForeignRead *r = ForeignReadOf(h))
        sqlite3_progress_handler(h, 1, &ForeignRead::progress, r);
}

void ForeignRead::watch(sqlite3 *h)
{
    {
        QMutexLocker lock(&watchedLock());
        watched().insert(h, this);
    }
    // The engine's temporary files (a sort, a view's rows) stay in memory, under the memory
    // limit, rather than in files of their own.
    sqlite3_exec(h, "PRAGMA temp_store=MEMORY", nullptr, nullptr, nullptr);
    start();
    sqlite3_limit(h, SQLITE_LIMIT_LENGTH, kForeignValueLimit);
    // The engine calls it at its next jump (once a row at least), so the time limit holds
    // over rows whose one value takes long to make.
    sqlite3_progress_handler(h, 1, &ForeignRead::progress, this);
    sqlite3_trace_v2(h, SQLITE_TRACE_STMT | SQLITE_TRACE_ROW, &ForeignRead::trace, this);
}

struct ForeignSnapshot::Data {
    int fd = -1;                          // the file, open as long as the snapshot lives
    FileMark mark;                        // as it was when taken
    std::unique_ptr<QTemporaryDir> copy;  // the private copy of a file with a log
    std::unique_ptr<CopyNames> names;     // its files, which the engine may use, until it goes
    QString copyFile;

    ~Data()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

ForeignSnapshot::ForeignSnapshot(std::unique_ptr<Data> data)
    : d(std::move(data)) {}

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
        url.setQuery(QStringLiteral("mode=ro&vfs=%1").arg(QLatin1String(kPrivateCopyVfs)));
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

ForeignCopyWatch::ForeignCopyWatch(ForeignCopyProgress progress)
    : m_progress(std::move(progress)), m_outer(copyProgress)
{
    copyProgress = &m_progress;
}

ForeignCopyWatch::~ForeignCopyWatch()
{
    copyProgress = m_outer;
}

std::shared_ptr<ForeignSnapshot> ForeignSnapshot::take(const QString &file, QString *error, Failure *failure)
{
    Failure ignored = Failure::None;
    Failure &why = failure ? *failure : ignored;
    why = Failure::Other;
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
    const QString opened = openedPath(data->fd, file);
    SideFile wal(opened, "-wal");
    if (!wal.isLog())
        wal.close();
    // A journal left by a writer that stopped mid-way holds the pages its changes replaced:
    // the file as it stands holds changes that were never committed. The file is read through
    // a private copy of both, where the engine rolls them back as on any opening.
    SideFile journal(opened, "-journal");
    if (journal.unreadable()) {
        *error = QStringLiteral("The database file \"%1\" cannot be read: the journal beside it could not be read "
                                "(%2), and it may hold the changes of a program that stopped before it finished them. "
                                "Open the file with that program, or let it be read, then try again.")
                     .arg(file, journal.whyUnreadable());
        return nullptr;
    }
    if (!journal.isHotJournal())
        journal.close();
    if (wal.fd >= 0 || journal.fd >= 0) {
        const qint64 needed = qint64(st.st_size) + wal.size() + journal.size();
        if (needed > foreignCopyLimit) {
            *error = QStringLiteral("The database file \"%1\" cannot be read: with the log or journal beside "
                                    "it, it is %2 MB, more than the %3 MB that are copied for reading. Close the program "
                                    "that uses it, so that it writes its log into the file, then try again.")
                         .arg(file, megabytes(needed), megabytes(foreignCopyLimit));
            return nullptr;
        }
        const QString temp = QDir::tempPath();
        const auto noRoom = [&](const QString &detail) {
            why = Failure::DiskFull;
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
        const ForeignCopyProgress *progress = copyProgress;
        for (int attempt = 0; attempt < 3 && !data->copy; ++attempt) {
            int systemWhy = 0;
            bool copied = false;
            QString rollBackError;
            auto dir = std::make_unique<QTemporaryDir>();
            const QString copyFile = dir->filePath(QStringLiteral("copy.db"));
            const bool privateDir = dir->isValid() && isPrivateFolder(dir->path());
            auto names = privateDir ? std::make_unique<CopyNames>(copyFile) : nullptr;
            const FileMark before = FileMark::of(data->fd), walBefore = FileMark::of(wal.fd),
                           journalBefore = FileMark::of(journal.fd);
            CopyRun run;
            run.limit = foreignCopyLimit;
            const qint64 total = qint64(FileMark::of(data->fd).size) + wal.size() + journal.size();
            // Off the window's thread: the window paints meanwhile, input waits until the
            // copy is done, and the progress is asked at once and then every 50 ms.
            platform::RunOffThread(
                [&] {
                    copied = names && names->known() && copyOpenFile(data->fd, copyFile, &systemWhy, run) &&
                             (wal.fd < 0 || copyOpenFile(wal.fd, copyFile + QStringLiteral("-wal"), &systemWhy, run)) &&
                             (journal.fd < 0 ||
                              (copyOpenFile(journal.fd, copyFile + QStringLiteral("-journal"), &systemWhy, run) &&
                               forgetSuperJournal(copyFile + QStringLiteral("-journal"), &systemWhy)));
                    if (copied && journal.fd >= 0)
                        rollBack(copyFile, &rollBackError, run.cancel);
                },
                platform::OffThreadWait{.tick = [&] {
                    if (progress && *progress && !(*progress)(run.copied, total))
                        run.cancel = true;
                }});
            if (run.cancel) {
                why = Failure::Cancelled;
                *error = QStringLiteral("The copy of the database file \"%1\" was cancelled.").arg(file);
                return nullptr;  // the partial copy goes with its folder
            }
            if (run.overLimit) {
                *error = QStringLiteral("The database file \"%1\" cannot be read: another program made it or its "
                                        "log grow while it was copied, past the %2 MB that are copied for reading. The "
                                        "copy was stopped there. Try again when that program is done.")
                             .arg(file, megabytes(foreignCopyLimit));
                return nullptr;
            }
            if (!privateDir || !names->known()) {
                *error = QStringLiteral("The database file \"%1\" could not be copied for reading: no private folder "
                                        "could be made in \"%2\" (%3).")
                             .arg(file, QDir::toNativeSeparators(temp),
                                  !dir->isValid() ? dir->errorString()
                                                  : QStringLiteral("the folder made there is a link, or others may use it"));
                return nullptr;
            }
            if (!copied) {
                *error = isNoRoom(systemWhy) ? noRoom(systemError(systemWhy))
                                             : QStringLiteral("The database file \"%1\" could not be copied for reading: %2")
                                                   .arg(file, systemError(systemWhy));
                return nullptr;
            }
            const bool heldStill = FileMark::of(data->fd) == before && FileMark::of(wal.fd) == walBefore &&
                                   FileMark::of(journal.fd) == journalBefore;
            if (heldStill && !rollBackError.isEmpty()) {
                *error = QStringLiteral("The database file \"%1\" cannot be read: a program that changed it stopped "
                                        "before it finished, and its unfinished changes could not be undone in a copy "
                                        "(%2).")
                             .arg(file, rollBackError);
                return nullptr;
            }
            if (heldStill) {
                data->copyFile = copyFile;
                data->copy = std::move(dir);
                data->names = std::move(names);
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
    why = Failure::None;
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

namespace {

// Whether the statement that made a table (as the file keeps it, spaces and comments as it
// likes) makes a virtual table: its word after CREATE is VIRTUAL.
bool makesVirtualTable(const QString &sql)
{
    qsizetype at = 6;  // past CREATE, which the engine wants at the very start
    const auto word = [&] {
        for (;;) {
            while (at < sql.size() && sql.at(at).isSpace())
                ++at;
            if (sql.mid(at, 2) == QLatin1String("--")) {
                at = sql.indexOf(QLatin1Char('\n'), at);
                at = at < 0 ? sql.size() : at;
            } else if (sql.mid(at, 2) == QLatin1String("/*")) {
                at = sql.indexOf(QLatin1String("*/"), at + 2);
                at = at < 0 ? sql.size() : at + 2;
            } else {
                break;
            }
        }
        const qsizetype from = at;
        while (at < sql.size() && (sql.at(at).isLetterOrNumber() || sql.at(at) == QLatin1Char('_')))
            ++at;
        return sql.mid(from, at - from);
    };
    QString next = word();
    if (next.compare(QLatin1String("TEMP"), Qt::CaseInsensitive) == 0 ||
        next.compare(QLatin1String("TEMPORARY"), Qt::CaseInsensitive) == 0)
        next = word();
    return next.compare(QLatin1String("VIRTUAL"), Qt::CaseInsensitive) == 0;
}

}  // namespace

QString ForeignTablesProblem(QSqlDatabase &db, const QString &file, const QStringList &tables)
{
    const QString shown = QDir::toNativeSeparators(file);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    const auto unreadable = [&] {
        return QStringLiteral("The database file \"%1\" cannot be read: its list of tables could not be read (%2).")
            .arg(shown, q.lastError().text());
    };
    for (const QString &table : tables) {
        // What the name is, from the file's own list, whose type and name the engine holds to
        // the statement it parses; asking the engine itself would make it work out the
        // columns of every view and virtual table in the file first, beyond any limit.
        if (!q.prepare(QStringLiteral("SELECT type, sql FROM sqlite_master WHERE name = ? COLLATE NOCASE AND type IN "
                                      "('table', 'view')")))
            return unreadable();
        q.addBindValue(table);
        if (!q.exec())
            return unreadable();
        bool computed = false;
        bool found = false;
        while (q.next()) {
            found = true;
            computed = computed || q.value(0).toString() != QLatin1String("table") || makesVirtualTable(q.value(1).toString());
        }
        if (q.lastError().isValid())
            return unreadable();
        // A column the file makes itself, or hides, shows in the table's list of all columns.
        if (found && !computed) {
            if (!q.prepare(QStringLiteral("SELECT count(*) FROM pragma_table_xinfo(?) WHERE hidden <> 0")))
                return unreadable();
            q.addBindValue(table);
            if (!q.exec() || !q.next())
                return unreadable();
            computed = q.value(0).toLongLong() > 0;
        }
        if (computed)
            return QString::fromLatin1(kForeignComputedText).arg(shown, table);
    }
    return {};
}
