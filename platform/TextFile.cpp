#include "platform/TextFile.h"

#include "platform/SafeFile.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Windows-1252 bytes 0x80..0x9F; the five bytes the code page leaves undefined map to the
// C1 control of the same number, as the system's conversion does, so every byte survives.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

QString decodeLine(QByteArrayView bytes)
{
    return bytes.isValidUtf8() ? QString::fromUtf8(bytes) : fromWindows1252(bytes);
}

// The bytes up to the last whole UTF-8 character, for a read that stopped inside one.
void dropCutCharacter(QByteArray &data)
{
    qsizetype i = data.size();
    int continuation = 0;
    while (i > 0 && continuation < 3 && (static_cast<unsigned char>(data.at(i - 1)) & 0xC0) == 0x80) {
        --i;
        ++continuation;
    }
    if (i == 0)
        return;
    const auto lead = static_cast<unsigned char>(data.at(i - 1));
    const int needed = lead >= 0xF0 ? 3 : (lead >= 0xE0 ? 2 : (lead >= 0xC0 ? 1 : 0));
    if (needed > continuation)
        data.truncate(i - 1);
}

}  // namespace

QString fromWindows1252(QByteArrayView bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        out.append(b >= 0x80 && b < 0xA0 ? QChar(kHigh[b - 0x80]) : QChar(char16_t(b)));
    }
    return out;
}

QByteArray toWindows1252(const QString &text, bool *exact)
{
    if (exact)
        *exact = true;
    QByteArray out;
    out.reserve(text.size());
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            out.append(char(u));
            continue;
        }
        int found = -1;
        for (int i = 0; i < int(kHigh.size()); ++i)
            if (kHigh[size_t(i)] == u) {
                found = i;
                break;
            }
        if (found >= 0) {
            out.append(char(0x80 + found));
        } else {
            out.append('?');
            if (exact)
                *exact = false;
        }
    }
    return out;
}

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

namespace {

// Splits at CR, CRLF and LF; `at(i)` gives the code of position i, `line(start, length)` the line.
template <typename At, typename Line>
QStringList splitAtLineEnds(qsizetype n, At at, Line line)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const auto c = at(i);
        if (c == '\r' || c == '\n') {
            lines << cleanText(line(start, i - start));
            if (c == '\r' && i + 1 < n && at(i + 1) == '\n')
                ++i;
            start = i + 1;
        }
    }
    if (start < n)
        lines << cleanText(line(start, n - start));
    return lines;
}

}  // namespace

QStringList splitLines(const QByteArray &data, Encoding encoding)
{
    QByteArrayView bytes(data);
    // A file saved as UTF-16 says so in its first two bytes; read a byte at a time, its
    // letters beyond Latin-1 would be lost to a save.
    const bool le = bytes.startsWith("\xff\xfe"), be = bytes.startsWith("\xfe\xff");
    if (le || be) {
        QStringDecoder decode(le ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        const QString text = decode(bytes.sliced(2));
        return splitAtLineEnds(
            text.size(), [&](qsizetype i) { return text.at(i).unicode(); },
            [&](qsizetype start, qsizetype length) { return text.mid(start, length); });
    }
    // The UTF-8 mark says nothing of the lines after it, and read as Windows-1252 it would
    // become three letters of the first line.
    if (bytes.startsWith("\xef\xbb\xbf"))
        bytes = bytes.sliced(3);
    // CR and LF are single bytes in both encodings, and never part of a UTF-8 sequence:
    // the bytes are split first, and each line read in the encoding of the file, or its own.
    const bool utf8 = encoding == Encoding::OfEachLine || bytes.isValidUtf8();
    return splitAtLineEnds(
        bytes.size(), [&](qsizetype i) { return bytes[i]; },
        [&](qsizetype start, qsizetype length) {
            const QByteArrayView line = bytes.sliced(start, length);
            return utf8 ? decodeLine(line) : fromWindows1252(line);
        });
}

bool readLines(const QString &path, QStringList &lines, Encoding encoding)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray data = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return false;
    lines = splitLines(data, encoding);
    return true;
}

bool readLines(const QString &path, QStringList &lines, qsizetype maxLineLength, qint64 maxBytes, bool *cut)
{
    if (cut)
        *cut = false;
    // Only a regular file: a named pipe would block the open, a device would never end.
    QByteArray data;
    const ReadResult read = readRegularFile(path, ReadLimits{maxBytes, false, false, true}, &data);
    if (read != ReadResult::Ok && read != ReadResult::TooLarge)
        return false;
    bool shortened = read == ReadResult::TooLarge;
    if (shortened)
        dropCutCharacter(data);
    lines = splitLines(data);
    for (QString &l : lines)
        if (l.size() > maxLineLength) {
            l.truncate(maxLineLength);
            if (!l.isEmpty() && l.back().isHighSurrogate())  // not half a character
                l.chop(1);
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
