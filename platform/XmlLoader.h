#pragma once
// The one way any document is parsed with libxml2: no network, no DTD loading, no entity
// expansion, no parser messages on stderr. The caller frees the document with xmlFreeDoc.
#include "platform/Export.h"

#include <QByteArray>
#include <QString>

struct _xmlDoc;

namespace platform {

// Null with *error set when the file is missing or not well-formed XML.
VN_PLATFORM_EXPORT _xmlDoc *readXmlFile(const QString &path, QString *error);
// The same for a document held in memory (an answer from the network, say).
VN_PLATFORM_EXPORT _xmlDoc *readXmlMemory(const QByteArray &data, QString *error);

} // namespace platform
