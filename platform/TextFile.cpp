#include "platform/TextFile.h"

#include "platform/SafeFile.h"

#include <QFile>
#include <QSaveFile>

#include <array>
#include <sys/stat.h>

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

QStringList splitLines(const QByteArray &data)
{
    // CR and LF are single bytes in both encodings, and never part of a UTF-8 sequence:
    // the bytes are split first, and each line is read in the encoding it was written in.
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = data.size();
    const char *bytes = data.constData();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = bytes[i];
        if (c == '\r' || c == '\n') {
            lines << cleanText(decodeLine(QByteArrayView(bytes + start, i - start)));
            if (c == '\r' && i + 1 < n && bytes[i + 1] == '\n')
                ++i;
            start = i + 1;
        }
    }
    if (start < n)
        lines << cleanText(decodeLine(QByteArrayView(bytes + start, n - start)));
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
            shortened = true;
        }
    if (cut)
        *cut = shortened;
    return true;
}

bool appendLine(const QString &path, const QString &line)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    const QByteArray data = line.toUtf8() + "\r\n";
    return f.write(data) == data.size();
}

bool writeLines(const QString &path, const QStringList &lines)
{
    // The file is replaced by a new one: never through a link (onto whatever it names) nor
    // over something that is not a plain file.
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) == 0 && !S_ISREG(st.st_mode))
        return false;
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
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
