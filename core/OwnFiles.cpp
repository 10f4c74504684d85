/*
 * Opens folders component by component from a root and then works on single names inside the
 * folder held open, so removals, moves and saves cannot be led elsewhere by a symbolic link below
 * that root. Path-based calls go through openParent, which uses splitBelow to compare the path
 * with the root as text, then OwnFolder::open to walk the real folders, and hands back a
 * descriptor and a bare name. The OwnFolder methods then check the entry's type with regularEntry
 * and act relative to that descriptor. Failures are told to the caller through an optional error
 * text; refusals of links, odd entries and outside paths are also logged.
 */
#include "core/OwnFiles.h"

#include "core/Globals.h"
#include "core/RunLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

void refused(const QString &text)
{
    RecordLog(QStringLiteral("OwnFiles"), QString(), text, LogLevel::Warning);
}

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

// True when `name` in the folder held open by `fd` is a regular file; a link or anything else
// is refused and logged (`path` names it, `action` says what could not be done).
bool regularEntry(int fd, const QByteArray &name, const QString &path, const QString &action, QString *error)
{
    // AT_SYMLINK_NOFOLLOW makes the test describe the entry itself. Without it a link to a regular
    // file would pass as a regular file. A missing entry fails here too, with an error text but no
    // log line, since nothing was refused.
    struct stat st;
    if (::fstatat(fd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        setError(error, QStringLiteral("\"%1\" cannot be %2: %3").arg(path, action, systemError(errno)));
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        setError(error, QStringLiteral("\"%1\" is not a file of the program's own.").arg(path));
        refused(QStringLiteral("Left \"%1\" alone: it is a symbolic link or not a regular file.").arg(path));
        return false;
    }
    return true;
}

// `path` as components below `root`, compared as written and then with the root's real
// path (a row may name a file by either). False when it does not lie at or below the root.
bool splitBelow(const QString &root, const QString &path, QString *rootUsed, QStringList *parts)
{
    if (root.isEmpty() || path.isEmpty())
        return false;
    // Both sides are made absolute and cleaned, so "/a/b/../c" is compared as "/a/c" and cannot
    // climb out of the root by its spelling. Links in `path` are not resolved here; finding them
    // is left to the walk in OwnFolder::open.
    const QString p = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    for (const QString &r : {QDir::cleanPath(QFileInfo(root).absoluteFilePath()), QFileInfo(root).canonicalFilePath()}) {
        // canonicalFilePath gives an empty text for a root that does not exist; used as it is, its
        // prefix would be "/" and match every absolute path.
        if (r.isEmpty())
            continue;
        // The slash at the end keeps siblings apart: with root "/data/app" the path
        // "/data/apple/x" does not match, while "/data/app/in/x" gives the parts "in" and "x". The
        // root itself gives no parts.
        const QString prefix = r.endsWith(QLatin1Char('/')) ? r : r + QLatin1Char('/');
        if (p != r && !p.startsWith(prefix))
            continue;
        *rootUsed = r;
        *parts = p == r ? QStringList() : p.mid(prefix.size()).split(QLatin1Char('/'));
        for (const QString &part : std::as_const(*parts))
            if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
                return false;
        return true;
    }
    return false;
}

// A file `path` below `root`: its folder held open and its name.
bool openParent(const QString &root, const QString &path, OwnFolder *folder, QByteArray *name, QString *error)
{
    QString rootUsed;
    QStringList parts;
    // Empty parts mean that `path` is the root itself, which has no name below the root to act on.
    // OwnFolder::open accepts that same case, because there the root is a valid folder.
    if (!splitBelow(root, path, &rootUsed, &parts) || parts.isEmpty()) {
        setError(error, QStringLiteral("\"%1\" is not in the folder \"%2\".").arg(path, root));
        refused(QStringLiteral("Left \"%1\" alone: it is not in the folder \"%2\".").arg(path, root));
        return false;
    }
    *name = QFile::encodeName(parts.takeLast());
    *folder = OwnFolder::open(rootUsed, QDir(rootUsed).filePath(parts.join(QLatin1Char('/'))), false, error);
    return folder->isOpen();
}

}  // namespace

OwnFolder::~OwnFolder()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

// The descriptor has one owner. The source is left with -1, so its destructor closes nothing and
// isOpen() turns false for it.
OwnFolder::OwnFolder(OwnFolder &&other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_path(std::move(other.m_path))
{
}

OwnFolder &OwnFolder::operator=(OwnFolder &&other) noexcept
{
    // Without this test, assigning an object to itself would close its descriptor and then keep
    // the closed number.
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
        m_path = std::move(other.m_path);
    }
    return *this;
}

// Walks from the root to `folder`, holding one descriptor at a time. Each component is opened
// relative to the one before, because O_NOFOLLOW covers only the last component of a path; opening
// the whole path at once would follow links in the middle. On any failure the returned object is
// not open.
OwnFolder OwnFolder::open(const QString &root, const QString &folder, bool create, QString *error)
{
    OwnFolder out;
    QString rootUsed;
    QStringList parts;
    if (!splitBelow(root, folder, &rootUsed, &parts)) {
        setError(error, QStringLiteral("\"%1\" is not in the folder \"%2\".").arg(folder, root));
        refused(QStringLiteral("Left \"%1\" alone: it is not in the folder \"%2\".").arg(folder, root));
        return out;
    }
    // The program's folder itself may be a link; nothing below it is followed.
    int fd = ::open(QFile::encodeName(rootUsed).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        setError(error, QStringLiteral("The folder \"%1\" cannot be opened: %2").arg(rootUsed, systemError(errno)));
        return out;
    }
    QString walked = rootUsed;
    for (const QString &part : std::as_const(parts)) {
        walked += QLatin1Char('/') + part;
        const QByteArray name = QFile::encodeName(part);
        int next = ::openat(fd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0 && errno == ENOENT && create) {
            // EEXIST is as good as success: something else made the entry between the two calls.
            // The second open still uses O_NOFOLLOW and O_DIRECTORY, so a link or a file that
            // turned up there is refused as before.
            if (::mkdirat(fd, name.constData(), 0777) == 0 || errno == EEXIST)
                next = ::openat(fd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        }
        // Saved before the close, which may overwrite errno. The parent is closed whether or not
        // the step succeeded, as the next component needs only `next`.
        const int code = errno;
        ::close(fd);
        if (next < 0) {
            // Which of the two codes a link yields under O_DIRECTORY with O_NOFOLLOW depends on
            // the system, so both count as a refusal and are logged. Other codes, such as a
            // missing folder, are only reported.
            if (code == ELOOP || code == ENOTDIR) {
                setError(error, QStringLiteral("\"%1\" is a symbolic link or not a folder.").arg(walked));
                refused(QStringLiteral("Left \"%1\" alone: it is a symbolic link or not a folder.").arg(walked));
            } else {
                setError(error, QStringLiteral("The folder \"%1\" cannot be opened: %2").arg(walked, systemError(code)));
            }
            return out;
        }
        fd = next;
    }
    out.m_fd = fd;
    out.m_path = walked;
    return out;
}

// Gives text only; the methods here use it for messages and do their work through m_fd and the
// bare name.
QString OwnFolder::filePath(const QByteArray &name) const
{
    return m_path + QLatin1Char('/') + QFile::decodeName(name);
}

QList<QByteArray> OwnFolder::files() const
{
    QList<QByteArray> out;
    if (m_fd < 0)
        return out;
    // Opening "." gives the listing its own descriptor and read position. closedir closes that one
    // and leaves m_fd open, and each call starts from the first entry.
    const int fd = ::openat(m_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return out;
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return out;
    }
    while (const dirent *e = ::readdir(dir)) {
        const QByteArray name(e->d_name);
        struct stat st;
        // The type comes from fstatat and not from d_type, which some file systems leave unknown.
        // An entry that vanished since readdir is skipped.
        if (name == "." || name == ".." || ::fstatat(m_fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(st.st_mode))
            continue;
        out << name;
    }
    ::closedir(dir);
    return out;
}

bool OwnFolder::taken(const QByteArray &name) const
{
    struct stat st;
    // Only ENOENT proves that a name is free. A folder that is not open or any other error answers
    // true, so a caller looking for a free name does not pick one that may be in use.
    return m_fd < 0 || ::fstatat(m_fd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT;
}

qint64 OwnFolder::modified(const QByteArray &name) const
{
    struct stat st;
    if (m_fd < 0 || ::fstatat(m_fd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
        return -1;
    // Seconds and nanoseconds are joined into milliseconds, the rest cut off: 5 s and 250900000 ns
    // give 5250.
    return qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
}

int OwnFolder::create(const QByteArray &name, QString *error) const
{
    // A slash would lead through a subfolder that the walk in open() never checked, so only bare
    // names are accepted. The same rule holds in remove() and move().
    if (m_fd < 0 || name.isEmpty() || name.contains('/')) {
        setError(error, QStringLiteral("\"%1\" cannot be made.").arg(filePath(name)));
        return -1;
    }
    // O_EXCL makes the test for an existing name and the creation one step, and it fails on a link
    // as well. The caller owns the returned descriptor and has to close it.
    const int fd = ::openat(m_fd, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        setError(error, QStringLiteral("\"%1\" cannot be made: %2").arg(filePath(name), systemError(errno)));
    return fd;
}

bool OwnFolder::remove(const QByteArray &name, QString *error) const
{
    if (m_fd < 0 || name.isEmpty() || name.contains('/'))
        return false;
    // A file that is already gone counts as a failure here, not as a removal done.
    if (!regularEntry(m_fd, name, filePath(name), QStringLiteral("deleted"), error))
        return false;
    // Relative to the folder held open: an entry swapped for a link meanwhile loses only the link.
    if (::unlinkat(m_fd, name.constData(), 0) != 0) {
        setError(error, QStringLiteral("\"%1\" cannot be deleted: %2").arg(filePath(name), systemError(errno)));
        return false;
    }
    return true;
}

bool OwnFolder::move(const QByteArray &name, const OwnFolder &to, const QByteArray &toName, bool replace,
                     QString *error) const
{
    if (m_fd < 0 || to.m_fd < 0 || name.isEmpty() || name.contains('/') || toName.isEmpty() || toName.contains('/'))
        return false;
    const QString target = to.filePath(toName);
    if (!regularEntry(m_fd, name, filePath(name), QStringLiteral("moved"), error))
        return false;
    int done = -1;
    if (replace) {
        struct stat st;
        // A target that does not exist needs no check; the rename then simply gives the file its
        // new name. An existing one has to be a regular file.
        if (::fstatat(to.m_fd, toName.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            !regularEntry(to.m_fd, toName, target, QStringLiteral("replaced"), error))
            return false;
        done = ::renameat(m_fd, name.constData(), to.m_fd, toName.constData());
    } else {
        // With RENAME_NOREPLACE the kernel tests the target and renames in one step, so a file
        // that appears there at the last moment is not overwritten.
        done = ::renameat2(m_fd, name.constData(), to.m_fd, toName.constData(), RENAME_NOREPLACE);
        // A file system without the flag: a second name fails on an existing target just so.
        if (done != 0 && (errno == EINVAL || errno == ENOSYS)) {
            done = ::linkat(m_fd, name.constData(), to.m_fd, toName.constData(), 0);
            // The file has both names at this point. If the old one cannot be removed, the new one
            // is taken back, so that a failed move leaves the file where it was.
            if (done == 0 && ::unlinkat(m_fd, name.constData(), 0) != 0) {
                const int code = errno;
                ::unlinkat(to.m_fd, toName.constData(), 0);
                // Puts back the reason the move failed, which the clean-up may have overwritten,
                // for the message below.
                errno = code;
                done = -1;
            }
        }
    }
    // Across file systems (EXDEV) the file stays: a move is never a copy and a removal.
    if (done != 0) {
        setError(error, QStringLiteral("\"%1\" cannot be moved to \"%2\": %3").arg(filePath(name), target, systemError(errno)));
        return false;
    }
    return true;
}

bool RemoveOwnFile(const QString &path, QString *error)
{
    return RemoveOwnFile(AppFolderPath(), path, error);
}

bool RemoveOwnFile(const QString &root, const QString &path, QString *error)
{
    OwnFolder folder;
    QByteArray name;
    return openParent(root, path, &folder, &name, error) && folder.remove(name, error);
}

bool MoveOwnFile(const QString &root, const QString &from, const QString &to, bool replace, QString *error)
{
    OwnFolder a, b;
    QByteArray nameA, nameB;
    // Both folders are opened before anything is touched, the source first. The target folder has
    // to exist already, since openParent creates none.
    return openParent(root, from, &a, &nameA, error) && openParent(root, to, &b, &nameB, error) &&
           a.move(nameA, b, nameB, replace, error);
}

namespace {

// True when `name` holds nothing or a regular file.
bool absentOrRegular(int fd, const QByteArray &name)
{
    struct stat st;
    // Only ENOENT counts as absent; when the entry cannot be examined for another reason the
    // answer is false and the save is refused.
    if (::fstatat(fd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    return S_ISREG(st.st_mode);
}

}  // namespace

bool OpenOwnSaveFile(QSaveFile &file, QString *error)
{
    const QFileInfo target(file.fileName());
    const QString dir = target.absolutePath();
    QString rootUsed;
    QStringList parts;
    const QString app = AppFolderPath();
    // A folder below the program's own is walked from there. For one outside, `dir` is both root
    // and folder, so no component is left to walk and links on the way to it are accepted.
    const QString root = splitBelow(app, dir, &rootUsed, &parts) ? app : dir;
    const OwnFolder folder = OwnFolder::open(root, dir, false, error);
    if (!folder.isOpen())
        return false;
    const QByteArray name = QFile::encodeName(target.fileName());
    const QString shown = folder.filePath(name);
    if (!absentOrRegular(folder.m_fd, name)) {
        setError(error, QStringLiteral("\"%1\" is a symbolic link or not a regular file.").arg(shown));
        refused(QStringLiteral("Left \"%1\" alone: it is a symbolic link or not a regular file.").arg(shown));
        return false;
    }
    // QSaveFile opens by path and not through the held descriptor, hence the check of the name on
    // both sides of this call.
    if (!file.open(QIODevice::WriteOnly)) {
        setError(error, file.errorString());
        return false;
    }
    // QSaveFile looked at the name again: a link put there meanwhile is refused as well (another
    // instance's report put there meanwhile is no cause to refuse).
    if (!absentOrRegular(folder.m_fd, name)) {
        // After cancelWriting, commit discards the temporary file and leaves the target untouched.
        file.cancelWriting();
        file.commit();
        setError(error, QStringLiteral("\"%1\" was replaced while it was opened.").arg(shown));
        refused(QStringLiteral("Left \"%1\" alone: it was replaced while it was opened.").arg(shown));
        return false;
    }
    return true;
}
