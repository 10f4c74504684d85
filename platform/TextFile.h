#pragma once
// Plain text files: read with CR, CRLF or LF line ends, written as UTF-8 with CRLF. A line
// read is UTF-8 when its bytes are; otherwise it is read in the single-byte code page such
// files were written in before (Windows-1252, whose letters include those of ISO-8859-1),
// so no letter of an older file is lost to a replacement character.
#include "platform/Export.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>

namespace platform {

// Text from outside made safe to keep: an unpaired surrogate becomes U+FFFD (stored as it is,
// it would swallow the next character) and NUL characters are removed.
VN_PLATFORM_EXPORT QString cleanText(const QString &text);

// Text and bytes in Windows-1252, one byte per character. Every byte reads as a character
// (the five the code page leaves undefined as the C1 control of the same number); a
// character the code page lacks is written as '?' and clears *exact.
VN_PLATFORM_EXPORT QString fromWindows1252(QByteArrayView bytes);
VN_PLATFORM_EXPORT QByteArray toWindows1252(const QString &text, bool *exact = nullptr);

// How a file that is not all UTF-8 is read. A file written whole at once is in one encoding,
// so all of it is read in Windows-1252 (a line of it may happen to be valid UTF-8); a file
// appended to by older and newer versions (the run log) is read line by line. A file that
// begins with a UTF-16 mark is read as UTF-16, and a UTF-8 mark is dropped.
enum class Encoding {
    OfFile,
    OfEachLine
};

// Lines of the file (each made clean, see cleanText); false when it cannot be opened or read. A last line without an end
// is a line; an empty file has no lines.
VN_PLATFORM_EXPORT bool readLines(const QString &path, QStringList &lines, Encoding encoding = Encoding::OfFile);
VN_PLATFORM_EXPORT QStringList splitLines(const QByteArray &data, Encoding encoding = Encoding::OfFile);
// The same for small files (captions, tips, lists, the wishes and known issues): at most
// `maxBytes` of the file are read and a line longer than `maxLineLength` characters is cut
// there; *cut tells whether anything was left out. Only a regular file is read (not a
// named pipe or a device).
VN_PLATFORM_EXPORT bool readLines(const QString &path, QStringList &lines, qsizetype maxLineLength, qint64 maxBytes,
                                  bool *cut = nullptr);
VN_PLATFORM_EXPORT bool appendLine(const QString &path, const QString &line);
// Replaces the file whole (a failure leaves it as it was); false, writing nothing, when the
// path is a symbolic link or something other than a regular file.
VN_PLATFORM_EXPORT bool writeLines(const QString &path, const QStringList &lines);

} // namespace platform
