/*
 * Reads a file into memory under a size limit and puts failed writes into words. The reader opens
 * first and then asks the descriptor, not the path, what it got, so the file judged is the file
 * read. Its checks fall through to one close of the descriptor, with the outcome carried in a
 * result value.
 */
#include "platform/SafeFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

ReadResult readRegularFile(const QString &path, const ReadLimits &limits, QByteArray *data, QString *error)
{
    QString dummy;
    QString &why = error ? *error : dummy;
    // O_NONBLOCK lets the open of a named pipe return although nobody writes to it, and O_NOCTTY
    // keeps a terminal from becoming the controlling one; both kinds are then turned down by the
    // fstat check.
    int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    if (limits.noFollow)
        flags |= O_NOFOLLOW;
    const int fd = ::open(QFile::encodeName(path).constData(), flags);
    if (fd < 0) {
        // Saved at once, as building the message may change errno.
        const int e = errno;
        if (e == ELOOP && limits.noFollow) {
            why = QStringLiteral("\"%1\" is a symbolic link.").arg(path);
            return ReadResult::NotRegular;
        }
        why = QStringLiteral("\"%1\" cannot be opened: %2").arg(path, QString::fromLocal8Bit(std::strerror(e)));
        return e == ENOENT ? ReadResult::Missing : ReadResult::Failed;
    }
    struct stat st {};
    ReadResult result = ReadResult::Ok;
    if (::fstat(fd, &st) != 0) {
        why = QStringLiteral("\"%1\" cannot be examined: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        result = ReadResult::Failed;
    } else if (!S_ISREG(st.st_mode)) {
        why = QStringLiteral("\"%1\" is not a regular file.").arg(path);
        result = ReadResult::NotRegular;
    } else if (limits.singleLink && st.st_nlink > 1) {
        why = QStringLiteral("\"%1\" has more than one name (a hard link).").arg(path);
        result = ReadResult::NotRegular;
    } else if (st.st_size > limits.maxBytes && !limits.keepBeginning) {
        why = QStringLiteral("\"%1\" is larger than %2 bytes.").arg(path, QString::number(limits.maxBytes));
        result = ReadResult::TooLarge;
    } else {
        // The reported size is only a first guess; the loop below finds the real end.
        QByteArray out(qsizetype(qMin<qint64>(st.st_size, limits.maxBytes + 1)), Qt::Uninitialized);
        qint64 done = 0;
        // One byte more than allowed tells a file that grew meanwhile.
        const qint64 room = limits.maxBytes + 1;
        for (;;) {
            // Grown before the read, because a read into no space returns 0 and would pass for the
            // end of the file. With maxBytes 100 and a 40-byte file, the buffer goes from 40 to
            // 101 and the next read returns 0.
            if (done == out.size())
                out.resize(qsizetype(qMin<qint64>(room, qMax<qint64>(done * 2, 4096))));
            if (done >= room)
                break;
            const ssize_t n = ::read(fd, out.data() + done, size_t(out.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                why = QStringLiteral("\"%1\" cannot be read: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
                result = ReadResult::Failed;
                break;
            }
            if (n == 0)
                break;
            done += n;
        }
        if (result == ReadResult::Ok && done > limits.maxBytes) {
            why = QStringLiteral("\"%1\" is larger than %2 bytes.").arg(path, QString::number(limits.maxBytes));
            result = ReadResult::TooLarge;
        }
        // Cuts off the extra byte: with maxBytes 100, a file of 150 stops at 101 read and yields
        // 100. After other failures *data stays as it was.
        if ((result == ReadResult::Ok || (result == ReadResult::TooLarge && limits.keepBeginning)) && data) {
            out.resize(qsizetype(qMin(done, limits.maxBytes)));
            *data = std::move(out);
        }
    }
    ::close(fd);
    return result;
}

QString writeFailureText(const QString &path, int error, const QString &reported)
{
    // Checked before the reported text, so a full disk or quota gets its advice whatever the
    // writer said.
    if (error == ENOSPC || error == EDQUOT)
        return QStringLiteral("%1: the disk is full (%2); make room there and try again.")
            .arg(path, QString::fromLocal8Bit(std::strerror(error)));
    if (!reported.isEmpty() && reported != QLatin1String("Unknown error"))
        return QStringLiteral("%1: %2").arg(path, reported);
    return QStringLiteral("%1: %2").arg(path, error ? QString::fromLocal8Bit(std::strerror(error)) : QStringLiteral("write failed"));
}

} // namespace platform
