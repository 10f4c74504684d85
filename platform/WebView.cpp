/*
 * Turns a local XML document into HTML through the style sheet it names, and shows HTML, plain
 * text or an error message in a text browser. A page goes from navigate, which chooses by the
 * first bytes of the file, through renderXmlData to setHtml; the browser then asks loadResource
 * for pictures and style sheets, found beside the page through m_baseFolder. The libxml2 and
 * libxslt hooks are installed once, before the first parse, by securityPrefs. What the libraries
 * report while a document is rendered is gathered through a thread-local pointer to that call's
 * MessageScope.
 */
#include "platform/WebView.h"

#include "platform/SafeFile.h"
#include "platform/XmlLoader.h"
#include "platform/Application.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTextDocument>
#include <QUrl>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxslt/documents.h>
#include <libxslt/imports.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/xslt.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace platform {

namespace {

// Messages of libxml2/libxslt go to the call that is running, never to stderr.
thread_local QString *t_messages = nullptr;

// Called by the libraries, often several times for one message, so the pieces are appended as they
// come. A piece longer than 1023 bytes is cut there, and one that arrives while no MessageScope
// exists is dropped.
void collectMessage(void *, const char *format, ...)
{
    if (!t_messages)
        return;
    char buffer[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    *t_messages += QString::fromUtf8(buffer);
}

// Gathers messages from its construction to its destruction. Scopes may nest: the inner one puts
// the outer one's pointer back. t_messages holds the address of text, so a scope must stay where
// it was made. firstLine trims before it splits, so that a leading line break does not give an
// empty line.
struct MessageScope {
    QString text;
    QString *previous;
    MessageScope() : previous(t_messages) { t_messages = &text; }
    ~MessageScope() { t_messages = previous; }
    QString firstLine() const { return text.trimmed().section(QLatin1Char('\n'), 0, 0).trimmed(); }
};

// What XSLT document(), xsl:include and xsl:import load: local files only, through the one
// loader (libxslt's own parses with DTD loading and entity expansion on, so one document
// could pull a local file into the page or fetch a DTD from the network).
xmlDocPtr loadForXslt(const xmlChar *uri, xmlDictPtr dict, int, void *, xsltLoadType)
{
    if (!uri)
        return nullptr;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(uri));
    const QUrl url(text);
    QString path;
    // A scheme of one letter is a Windows drive (C:/a.xsl parses with the scheme "c") and counts
    // as a path. A name is first tried as it stands, so that a file really called a%20b.xsl is
    // found; only then is it decoded to "a b.xsl".
    if (url.isLocalFile())
        path = url.toLocalFile();
    else if (url.scheme().size() > 1)
        return nullptr;  // http, ftp and the like: never
    else
        path = QFileInfo::exists(text) ? text : QUrl::fromPercentEncoding(text.toUtf8());
    QString why;
    xmlDocPtr doc = readXmlFile(path, &why, dict);
    // libxslt sees only the null, so the reason is put among the messages of the running render,
    // which shows the first line of them.
    if (!doc && t_messages)
        *t_messages += why + QLatin1Char('\n');
    return doc;
}

// No network, no file writes and no new folders from any style sheet; local reads only.
xsltSecurityPrefsPtr securityPrefs()
{
    // Runs on the first call only; other threads wait until it is done. The object is never freed,
    // because libxslt keeps the pointer as its default.
    static xsltSecurityPrefsPtr prefs = [] {
        xmlInitParser();
        xmlSetGenericErrorFunc(nullptr, collectMessage);
        xsltSetGenericErrorFunc(nullptr, collectMessage);
        xsltSetLoaderFunc(loadForXslt);
        xsltSecurityPrefsPtr p = xsltNewSecurityPrefs();
        xsltSetSecurityPrefs(p, XSLT_SECPREF_WRITE_FILE, xsltSecurityForbid);
        xsltSetSecurityPrefs(p, XSLT_SECPREF_CREATE_DIRECTORY, xsltSecurityForbid);
        xsltSetSecurityPrefs(p, XSLT_SECPREF_READ_NETWORK, xsltSecurityForbid);
        xsltSetSecurityPrefs(p, XSLT_SECPREF_WRITE_NETWORK, xsltSecurityForbid);
        xsltSetDefaultSecurityPrefs(p);  // imports are checked with these too
        return p;
    }();
    return prefs;
}

// Rendering needs some 40 times a document's size, and a long page takes the text view
// long to lay out; larger documents get a message instead of exhausting memory.
constexpr qint64 kLargestDocument = kLargestXmlDocument;
// A picture of the page: a cover scan, never a device or a pipe.
constexpr qint64 kLargestPicture = 8 * 1024 * 1024;

// The href of the document's first xml-stylesheet instruction; empty when it has none.
QString styleSheetHref(xmlDocPtr doc)
{
    // Takes either kind of quote and stops at the next one of the same kind: href="a.xsl"
    // type="text/xsl" gives a.xsl.
    static const QRegularExpression href(QStringLiteral("href\\s*=\\s*(['\"])(.*?)\\1"));
    // Goes through the top-level nodes only, so an instruction inside the root element does not
    // count. One without an href is passed over and the search goes on.
    for (xmlNodePtr n = doc->children; n; n = n->next) {
        if (n->type != XML_PI_NODE || qstrcmp(reinterpret_cast<const char *>(n->name), "xml-stylesheet") != 0)
            continue;
        const QString content = QString::fromUtf8(reinterpret_cast<const char *>(n->content));
        const QRegularExpressionMatch m = href.match(content);
        if (m.hasMatch())
            return m.captured(2);
    }
    return {};
}

} // namespace

bool renderXmlFile(const QString &xmlPath, QString *html, QString *error)
{
    return renderXmlData(xmlPath, nullptr, html, error);
}

bool renderXmlData(const QString &xmlPath, const QByteArray *data, QString *html, QString *error,
                   const QList<QPair<QByteArray, qint64>> &numbers)
{
    QString dummy;
    // Lets the code below write its message even when the caller passed no error pointer.
    QString &err = error ? *error : dummy;
    // Must come before the first parse, since it installs the loader and the message functions.
    xsltSecurityPrefsPtr prefs = securityPrefs();
    MessageScope messages;
    // Only data in memory needs this check; readXmlFile holds a file to its limit itself.
    if (data && data->size() > kLargestDocument) {
        err = QStringLiteral("A part of \"%1\" is too large to show.").arg(QFileInfo(xmlPath).fileName());
        return false;
    }

    QString why;
    xmlDocPtr doc = data ? readXmlMemory(*data, &why) : readXmlFile(xmlPath, &why);
    if (!doc) {
        err = QStringLiteral("The document \"%1\" could not be read: %2").arg(QFileInfo(xmlPath).fileName(), why);
        return false;
    }
    const QString href = styleSheetHref(doc);
    if (href.isEmpty()) {
        xmlFreeDoc(doc);
        // navigate recognises this case by the words "names no style sheet" and then shows the
        // file as plain text, so the two must be changed together.
        err = QStringLiteral("The document \"%1\" names no style sheet.").arg(QFileInfo(xmlPath).fileName());
        return false;
    }
    const QUrl url(href);
    const bool remote = !url.scheme().isEmpty() && url.scheme().size() > 1 && !url.isLocalFile();
    // A relative href is taken from the folder of the document: list.xsl named in D:/data/a.xml is
    // D:/data/list.xsl. An absolute path is kept by filePath as it is.
    const QString sheetPath = url.isLocalFile() ? url.toLocalFile()
                                                : QDir(QFileInfo(xmlPath).absolutePath()).filePath(href);
    if (remote || !QFileInfo(sheetPath).isFile()) {
        xmlFreeDoc(doc);
        err = QStringLiteral("The style sheet \"%1\" of the document \"%2\" was not found.")
                  .arg(href, QFileInfo(xmlPath).fileName());
        return false;
    }

    xmlDocPtr sheetDoc = readXmlFile(sheetPath, &why);
    // On success the style sheet owns sheetDoc and frees it with itself; from here on only style
    // may be freed.
    xsltStylesheetPtr style = sheetDoc ? xsltParseStylesheetDoc(sheetDoc) : nullptr;
    if (!style) {
        if (sheetDoc)
            xmlFreeDoc(sheetDoc);  // not taken over when the sheet is no style sheet
        xmlFreeDoc(doc);
        err = QStringLiteral("The style sheet \"%1\" could not be used: %2")
                  .arg(href, sheetDoc ? messages.firstLine() : why);
        return false;
    }

    bool ok = false;
    xsltTransformContextPtr ctxt = xsltNewTransformContext(style, doc);
    if (ctxt) {
        xsltSetCtxtSecurityPrefs(prefs, ctxt);
        // Names and values (XPath numbers) in pairs, ending in a null.
        QList<QByteArray> texts;
        std::vector<const char *> params;
        for (const auto &[name, value] : numbers)
            texts << name << QByteArray::number(value);
        // The pointers lead into the byte arrays of texts, so texts is filled completely first and
        // must outlive the transformation. The pair ("count", 12) becomes "count", "12"; a number
        // is a valid XPath expression without quotes.
        for (const QByteArray &t : texts)
            params.push_back(t.constData());
        params.push_back(nullptr);
        xmlDocPtr result = xsltApplyStylesheetUser(style, doc, params.data(), nullptr, nullptr, ctxt);
        // A sheet that stops itself with xsl:message terminate="yes" can leave a partial result
        // behind; the state check keeps that from being shown as a page.
        if (result && ctxt->state == XSLT_STATE_OK) {
            xmlChar *buffer = nullptr;
            int size = 0;
            if (xsltSaveResultToString(&buffer, &size, result, style) == 0) {
                const xmlChar *encoding = nullptr;
                // The saved bytes are in the output encoding of the sheet, which may be set in an
                // imported one; the macro looks through the imports too. Without any, or with a
                // name Qt does not know, the bytes are read as UTF-8.
                XSLT_GET_IMPORT_PTR(encoding, style, encoding)
                const QByteArray bytes(reinterpret_cast<const char *>(buffer), buffer ? size : 0);
                QStringDecoder decode(encoding ? reinterpret_cast<const char *>(encoding) : "UTF-8");
                if (html)
                    *html = decode.isValid() ? QString(decode(bytes)) : QString::fromUtf8(bytes);
                ok = true;
            }
            xmlFree(buffer);
        }
        if (result)
            xmlFreeDoc(result);
        xsltFreeTransformContext(ctxt);
    }
    // Also reached when no context could be made.
    if (!ok)
        err = QStringLiteral("The document \"%1\" could not be shown through \"%2\": %3")
                  .arg(QFileInfo(xmlPath).fileName(), href, messages.firstLine());
    xsltFreeStylesheet(style);
    xmlFreeDoc(doc);
    return ok;
}

WebView::WebView(QWidget *parent) : QTextBrowser(parent)
{
    // The browser must not follow links itself; each click arrives in openLink, which decides.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, &WebView::openLink);
}

void WebView::navigate(const QString &target)
{
    // The target is kept as given, while the trimmed copy below is the one opened. The old error
    // is cleared first, so that errorText speaks of this call only.
    m_target = target;
    m_error.clear();
    const QString t = target.trimmed();
    if (t.isEmpty() || t.compare(QLatin1String("about:blank"), Qt::CaseInsensitive) == 0) {
        m_baseFolder.clear();
        clear();
        return;
    }
    const QUrl url(t);
    const QString path = url.isLocalFile() ? url.toLocalFile() : t;
    const QFileInfo fi(path);
    if (!fi.isFile()) {
        showError(QStringLiteral("The page \"%1\" was not found.").arg(path));
        return;
    }
    if (fi.size() > kLargestDocument) {
        // The size is rounded up to whole megabytes, so a file one byte over 16 MB is reported as
        // 17 MB and not as the limit itself.
        showError(QStringLiteral("\"%1\" is too large to show here (%2 MB). The file is in \"%3\".")
                      .arg(fi.fileName(), QString::number((fi.size() + 1024 * 1024 - 1) / (1024 * 1024)),
                           QDir::toNativeSeparators(fi.absolutePath())));
        return;
    }
    // Set before any setHtml, because the browser asks for the pictures of the page with names
    // relative to this folder.
    m_baseFolder = fi.absolutePath();
    QByteArray bytes;
    QString why;
    if (readRegularFile(path, ReadLimits{kLargestDocument, false}, &bytes, &why) != ReadResult::Ok) {
        showError(QStringLiteral("The page \"%1\" could not be read: %2").arg(path, why));
        return;
    }
    // Only this copy loses its byte order mark and leading blanks, to see how the content begins;
    // bytes stays whole for decoding.
    QByteArray head = bytes.left(256);
    if (head.startsWith("\xEF\xBB\xBF"))
        head.remove(0, 3);
    head = head.trimmed();

    if (head.startsWith("<?xml")) {
        QString html, error;
        // Reads the file again by its path; bytes serves only the plain text fallback.
        if (renderXmlFile(path, &html, &error)) {
            setHtml(html);
            return;
        }
        // A document without a style sheet is still worth reading as it is.
        if (error.contains(QLatin1String("names no style sheet"))) {
            setPlainText(QString::fromUtf8(bytes));
            return;
        }
        showError(error);
        return;
    }
    if (head.startsWith('<')) {
        // Looks for a byte order mark or a charset in a meta tag, and takes UTF-8 when there is
        // neither. An unknown charset gives an invalid decoder, hence the check.
        QStringDecoder decode = QStringDecoder::decoderForHtml(bytes);
        setHtml(decode.isValid() ? QString(decode(bytes)) : QString::fromUtf8(bytes));
        return;
    }
    setPlainText(QString::fromUtf8(bytes));
}

// The file at target is not read: its path only gives the base folder and what currentTarget
// returns.
void WebView::showHtml(const QString &html, const QString &target)
{
    m_target = target;
    m_error.clear();
    m_baseFolder = QFileInfo(target).absolutePath();
    setHtml(html);
}

// The message takes the place of the page, and errorText returns it until the next navigate or
// showHtml.
void WebView::showError(const QString &text)
{
    m_error = text;
    setPlainText(text);
}

// Called by the browser for whatever the page refers to. An empty QVariant means the resource is
// left out; the rest of the page is still shown.
QVariant WebView::loadResource(int type, const QUrl &name)
{
    // Local files only: pictures and style sheets of the page, never the network.
    if (!name.scheme().isEmpty() && !name.isLocalFile())
        return {};
    if (type != QTextDocument::ImageResource && type != QTextDocument::StyleSheetResource)
        return {};
    QString path = name.isLocalFile() ? name.toLocalFile() : name.path();
    // With the page in D:/data, covers/1.jpg becomes D:/data/covers/1.jpg. After about:blank there
    // is no base folder and the path stays relative.
    if (QFileInfo(path).isRelative() && !m_baseFolder.isEmpty())
        path = QDir(m_baseFolder).filePath(path);
    QByteArray bytes;
    const qint64 limit = type == QTextDocument::ImageResource ? kLargestPicture : kLargestDocument;
    if (readRegularFile(path, ReadLimits{limit, false}, &bytes) != ReadResult::Ok)
        return {};
    return bytes;
}

// Web links go out to the user's browser, and a bare fragment such as #cast scrolls within the
// page. A click on anything else, a link to a local file included, does nothing.
void WebView::openLink(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        OpenUrl(url);
        return;
    }
    if (scheme.isEmpty() && url.path().isEmpty() && url.hasFragment())
        scrollToAnchor(url.fragment());
}

} // namespace platform
