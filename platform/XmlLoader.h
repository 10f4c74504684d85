#pragma once
// The one way any document is parsed with libxml2 (and, through the XML view's loader,
// libxslt): no network, no DTD loading, no entity expansion, no parser messages on stderr,
// and files only when they are regular files of sane size. The caller frees the document
// with xmlFreeDoc.
#include "platform/Export.h"

#include <QByteArray>
#include <QString>

struct _xmlDoc;
struct _xmlDict;

namespace platform {

// Larger documents are refused instead of exhausting memory.
inline constexpr qint64 kLargestXmlDocument = 16 * 1024 * 1024;

// Null with *error set when the file is missing, no regular file, too large or not
// well-formed XML. With `dict` the document keeps its names there (libxslt wants the
// documents of a style sheet to share its dictionary).
_xmlDoc *readXmlFile(const QString &path, QString *error, _xmlDict *dict = nullptr);
// The same for a document held in memory (an answer from the network, say).
VN_PLATFORM_EXPORT _xmlDoc *readXmlMemory(const QByteArray &data, QString *error);

} // namespace platform
