/*
 * Turns report text into the UTF-8 of an HTML page and carries it to disk. decode resolves a piece
 * of the report into plain characters, and appendText escapes such characters again for HTML; both
 * only append, so the buffer keeps what it held. PageFiles::open starts the page with a head, the
 * caller then adds to page, and flush empties that string with each write. Nothing here calls
 * commit() on the save file, which has to follow a successful flush(true) for the page to appear.
 */
#include "report_generator/PageText.h"

#include "core/OwnFiles.h"

#include <cstring>

namespace vnpages {

// As the page's HTML writes text (UTF-8): the three markup characters escaped.
void appendText(std::string &out, std::string_view text)
{
    // Start of the run not copied yet, so plain stretches go over in one piece. For "a&b" the "&"
    // at index 1 copies "a", adds "&amp;" and sets this to 2; the tail "b" follows after the loop.
    size_t from = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char *entity = text[i] == '&' ? "&amp;" : text[i] == '<' ? "&lt;"
                                                    : text[i] == '>'   ? "&gt;"
                                                                       : nullptr;
        if (!entity)
            continue;
        out.append(text.substr(from, i - from));
        out += entity;
        from = i + 1;
    }
    out.append(text.substr(from));
}

void appendCodePointAsUtf8(std::string &out, char32_t c)
{
    // The length follows from the value: U+00E9 takes the second branch and becomes 0xC3 0xA9.
    // Surrogates are not refused here, so callers must filter them as decode does.
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// Text or an attribute's value as XML reads it: line ends as one "\n" (in a value, every
// blank as a space), entities and references replaced, ISO-8859-1 as UTF-8.
bool decode(std::string_view t, bool attribute, std::string &out)
{
    for (size_t i = 0; i < t.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(t[i]);
        if (c == '&') {
            const size_t semi = t.find(';', i);
            // A reference may hold at most 11 characters between "&" and ";", so a stray "&" does
            // not pair with a distant semicolon.
            if (semi == std::string_view::npos || semi - i > 12)
                return false;
            const std::string_view ref = t.substr(i + 1, semi - i - 1);
            i = semi;
            if (ref == "amp")
                out += '&';
            else if (ref == "lt")
                out += '<';
            else if (ref == "gt")
                out += '>';
            else if (ref == "quot")
                out += '"';
            else if (ref == "apos")
                out += '\'';
            else if (ref.size() >= 2 && ref[0] == '#') {
                const bool hex = ref[1] == 'x';
                const std::string_view digits = ref.substr(hex ? 2 : 1);
                if (digits.empty())
                    return false;
                char32_t v = 0;
                for (const char d : digits) {
                    const int n = d >= '0' && d <= '9'          ? d - '0'
                                  : hex && d >= 'a' && d <= 'f' ? d - 'a' + 10
                                  : hex && d >= 'A' && d <= 'F' ? d - 'A' + 10
                                                                : -1;
                    // Testing v before it is multiplied keeps it within 32 bits however many
                    // digits follow: at most 0x10FFFF * 16 + 15.
                    if (n < 0 || v > 0x10FFFF)
                        return false;
                    v = v * (hex ? 16 : 10) + char32_t(n);
                }
                const bool allowed = v == 0x9 || v == 0xA || v == 0xD || (v >= 0x20 && v <= 0xD7FF) ||
                                     (v >= 0xE000 && v <= 0xFFFD) || (v >= 0x10000 && v <= 0x10FFFF);
                if (!allowed)
                    return false;
                appendCodePointAsUtf8(out, v);
            } else {
                return false;
            }
        } else if (c == '\r' || c == '\n' || c == '\t') {
            // Skips the second half of "\r\n", so that the pair yields one line end, or one space
            // in an attribute.
            if (c == '\r' && i + 1 < t.size() && t[i + 1] == '\n')
                ++i;
            out += attribute ? ' ' : c == '\t' ? '\t'
                                               : '\n';
        } else if (c < 0x20 || c == '<') {
            return false;
        } else if (c >= 0x80) {
            // An ISO-8859-1 byte has the same number as its Unicode character, so it can be passed
            // on as the code point.
            appendCodePointAsUtf8(out, c);
        } else {
            out += char(c);
        }
    }
    return true;
}

QByteArray ReportHead(const QString &xmlPath)
{
    QFile f(xmlPath);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // The head is a few lines: the declaration, the style sheet and the root's start tag.
    const QByteArray start = f.read(64 * 1024);
    // The root tag has to lie wholly within the bytes read above; otherwise the result is empty,
    // as for an unreadable file.
    const qsizetype root = start.indexOf("<thereport>");
    return root < 0 ? QByteArray() : start.left(root + qsizetype(std::strlen("<thereport>"))) + "\r\n";
}

bool PageFiles::open(const QString &xmlPath, const QString &htmlPath, const QByteArray &head, QString *error)
{
    in.setFileName(xmlPath);
    // The report is opened first, so a missing one fails before the page's file is touched.
    if (!in.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("Unable to read %1: %2").arg(xmlPath, in.errorString());
        return false;
    }
    out.setFileName(htmlPath);
    if (!OpenOwnSaveFile(out, error))
        return false;
    page.assign(head.constData(), size_t(head.size()));
    return true;
}

bool PageFiles::flush(bool always)
{
    if (!always && page.size() < 1024 * 1024)
        return true;
    const bool ok = out.write(page.data(), qint64(page.size())) == qint64(page.size());
    // Cleared even after a short write: that text cannot be written again, so a false result has
    // to end the page.
    page.clear();
    return ok;
}

}  // namespace vnpages
