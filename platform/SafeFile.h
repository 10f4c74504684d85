#pragma once
// Reading a file named by outside data (a document, a picture, a key) without being led
// astray: only a regular file of bounded size, never a device ("/dev/zero"), a named pipe
// or a socket. The file is opened without blocking and judged on the open file itself.
#include "platform/Export.h"

#include <QByteArray>
#include <QString>

namespace platform {

struct ReadLimits {
    qint64 maxBytes = 0;
    bool noFollow = false;  // refuse a symbolic link as the last part of the path
    bool singleLink = false;  // refuse a file with more than one name (a hard link)
    bool keepBeginning = false;  // a larger file gives its first maxBytes, with TooLarge
};

enum class ReadResult { Ok, Missing, NotRegular, TooLarge, Failed };

// The whole file into *data (or its beginning, see keepBeginning). On anything but Ok, *error (when given) says why in words.
VN_PLATFORM_EXPORT ReadResult readRegularFile(const QString &path, const ReadLimits &limits, QByteArray *data,
                                              QString *error = nullptr);

// Why writing `path` failed, in words: a full disk (or quota) is named as such; otherwise
// the text the writer reported, or the system's words for `error` where that text says
// nothing ("Unknown error").
VN_PLATFORM_EXPORT QString writeFailureText(const QString &path, int error, const QString &reported);

} // namespace platform
