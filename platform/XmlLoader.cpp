/*
 * Parses XML from a regular file or from memory into a libxml2 tree, with the same options for
 * both. Each entry point makes a parser context and passes it to finish, which frees it and lets
 * only a well-formed tree through. The error pointer is written without a check, so it must not be
 * null.
 */
#include "platform/XmlLoader.h"

#include "platform/SafeFile.h"

#include <QFile>

#include <libxml/parser.h>
#include <libxml/dict.h>
#include <libxml/tree.h>

#include <climits>

namespace platform {

namespace {

// No network, no DTD loading, no entity expansion.
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

// Takes over ctxt and frees it last, because the error record belongs to it and must be copied
// first. A tree that is not well-formed is freed here, so the caller gets a whole document or
// null.
xmlDocPtr finish(xmlParserCtxtPtr ctxt, xmlDocPtr doc, QString *error)
{
    if (!doc || !ctxt->wellFormed) {
        const xmlError *e = xmlCtxtGetLastError(ctxt);
        const QString why = e && e->message ? QString::fromUtf8(e->message).trimmed() : QStringLiteral("unreadable");
        *error = e ? QStringLiteral("%1 (line %2)").arg(why, QString::number(e->line)) : why;
        if (doc)
            xmlFreeDoc(doc);
        doc = nullptr;
    }
    xmlFreeParserCtxt(ctxt);
    return doc;
}

} // namespace

_xmlDoc *readXmlFile(const QString &path, QString *error, _xmlDict *dict)
{
    QByteArray data;
    QString why;
    if (readRegularFile(path, ReadLimits{kLargestXmlDocument, false}, &data, &why) != ReadResult::Ok) {
        *error = why;
        return nullptr;
    }
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    if (!ctxt) {
        *error = QStringLiteral("Out of memory.");
        return nullptr;
    }
    if (dict) {
        // The context gives up its own dictionary and takes a reference to the caller's; freeing
        // the context later drops just that reference.
        if (ctxt->dict)
            xmlDictFree(ctxt->dict);
        ctxt->dict = dict;
        xmlDictReference(dict);
    }
    // The path stays the document's address, so that relative references resolve beside it.
    return finish(ctxt,
                  xmlCtxtReadMemory(ctxt, data.constData(), static_cast<int>(data.size()),
                                    QFile::encodeName(path).constData(), nullptr, kParseOptions),
                  error);
}

_xmlDoc *readXmlMemory(const QByteArray &data, QString *error)
{
    // libxml2 takes the size as an int, which a larger one would overflow.
    if (data.size() > INT_MAX) {
        *error = QStringLiteral("The document is too large.");
        return nullptr;
    }
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    if (!ctxt) {
        *error = QStringLiteral("Out of memory.");
        return nullptr;
    }
    return finish(ctxt,
                  xmlCtxtReadMemory(ctxt, data.constData(), static_cast<int>(data.size()), "answer.xml", nullptr,
                                    kParseOptions),
                  error);
}

} // namespace platform
