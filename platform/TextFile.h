#pragma once
// Plain text files: read with CR, CRLF or LF line ends as UTF-8, written with CRLF.
#include "platform/Export.h"

#include <QString>
#include <QStringList>

namespace platform {

// Text from outside made safe to keep: an unpaired surrogate becomes U+FFFD (stored as it is,
// it would swallow the next character) and NUL characters are removed.
VN_PLATFORM_EXPORT QString cleanText(const QString &text);

// Lines of the file (each made clean, see cleanText); false when it cannot be opened or read. A last line without an end
// is a line; an empty file has no lines.
VN_PLATFORM_EXPORT bool readLines(const QString &path, QStringList &lines);
VN_PLATFORM_EXPORT QStringList splitLines(const QByteArray &data);
// The same for small files of delivered data (captions, tips, lists): at most `maxBytes` of
// the file are read and a line longer than `maxLineLength` characters is cut there; *cut
// tells whether anything was left out.
VN_PLATFORM_EXPORT bool readLines(const QString &path, QStringList &lines, qsizetype maxLineLength, qint64 maxBytes,
                                  bool *cut = nullptr);
VN_PLATFORM_EXPORT bool appendLine(const QString &path, const QString &line);
VN_PLATFORM_EXPORT bool writeLines(const QString &path, const QStringList &lines);

} // namespace platform
