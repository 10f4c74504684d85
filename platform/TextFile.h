#pragma once
// Plain text files: read with CR, CRLF or LF line ends as UTF-8, written with CRLF.
#include "platform/Export.h"

#include <QString>
#include <QStringList>

namespace platform {

// Lines of the file; false when it cannot be opened or read. A last line without an end
// is a line; an empty file has no lines.
VN_PLATFORM_EXPORT bool readLines(const QString &path, QStringList &lines);
VN_PLATFORM_EXPORT QStringList splitLines(const QByteArray &data);
VN_PLATFORM_EXPORT bool appendLine(const QString &path, const QString &line);
VN_PLATFORM_EXPORT bool writeLines(const QString &path, const QStringList &lines);

} // namespace platform
