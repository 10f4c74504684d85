#include "platform/TextFile.h"

#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

QString cleanText(const QString &text)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    // Most text is clean: it is returned as it is, without a copy.
    for (; i < n; ++i) {
        const QChar c = text.at(i);
        if (c.unicode() == 0 || (c.isHighSurrogate() && (i + 1 == n || !text.at(i + 1).isLowSurrogate())) ||
            c.isLowSurrogate())
            break;
        if (c.isHighSurrogate())
            ++i;
    }
    if (i == n)
        return text;
    QString out;
    out.reserve(n);
    out.append(QStringView(text).left(i));
    for (; i < n; ++i) {
        const QChar c = text.at(i);
        if (c.unicode() == 0)
            continue;
        if (c.isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
            out.append(c);
            out.append(text.at(++i));
        } else if (c.isSurrogate()) {
            out.append(QChar(QChar::ReplacementCharacter));
        } else {
            out.append(c);
        }
    }
    return out;
}

QStringList splitLines(const QByteArray &data)
{
    const QString text = cleanText(QString::fromUtf8(data));
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            lines << text.mid(start, i - start);
            if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            start = i + 1;
        }
    }
    if (start < n)
        lines << text.mid(start);
    return lines;
}

bool readLines(const QString &path, QStringList &lines)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray data = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return false;
    lines = splitLines(data);
    return true;
}

bool readLines(const QString &path, QStringList &lines, qsizetype maxLineLength, qint64 maxBytes, bool *cut)
{
    if (cut)
        *cut = false;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray data = f.read(maxBytes);
    if (f.error() != QFileDevice::NoError)
        return false;
    bool shortened = !f.atEnd();
    lines = splitLines(data);
    for (QString &l : lines)
        if (l.size() > maxLineLength) {
            l.truncate(maxLineLength);
            shortened = true;
        }
    if (cut)
        *cut = shortened;
    return true;
}

namespace {

// The files written here lie in the program's folder: a link there (to a file of the user's)
// is not written through, and a pipe or a device is not waited on.
bool ownOrAbsent(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) != 0 ? errno == ENOENT : S_ISREG(st.st_mode);
}

}  // namespace

bool appendLine(const QString &path, const QString &line)
{
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    struct stat st;
    if (fd < 0)
        return false;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    QFile f;
    if (!f.open(fd, QIODevice::WriteOnly | QIODevice::Append, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    const QByteArray data = line.toUtf8() + "\r\n";
    return f.write(data) == data.size();
}

bool writeLines(const QString &path, const QStringList &lines)
{
    QSaveFile f(path);
    if (!ownOrAbsent(path) || !f.open(QIODevice::WriteOnly))
        return false;
    for (const QString &l : lines) {
        const QByteArray data = l.toUtf8() + "\r\n";
        if (f.write(data) != data.size()) {
            f.cancelWriting();
            return false;
        }
    }
    return f.commit();
}

} // namespace platform
