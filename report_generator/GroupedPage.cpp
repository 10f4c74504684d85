/*
 * Turns a grouped or flat XML report into a web page without running the style sheet over the
 * whole of it. LearnGroupedPage renders a small example holding marker words, cuts the result into
 * the pieces around them, and accepts these only if GroupedBody makes a second example byte for
 * byte as the sheet does. WriteGroupedPage then reads the real report in chunks, hands it to
 * GroupedBody line by line and puts the result between the caller's head and tail. GroupedBody is
 * a strict state machine: a line it does not expect ends the pass, and the caller is told the
 * report is unusual.
 */
#include "report_generator/GroupedPage.h"
#include "report_generator/PageText.h"
#include "report_generator/ReportTable.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <iterator>
#include <string_view>

namespace vnpages {

namespace {

// The report of that file when it is one of the ten.
const ReportSpec *groupedSpec(const QString &xmlPath)
{
    // Only the file name decides, in any letter case; the folder plays no part.
    const QString name = QFileInfo(xmlPath).fileName();
    for (const ReportSpec *spec : kAllReports)
        if (spec->body != Body::Movies && name.compare(QLatin1String(spec->file), Qt::CaseInsensitive) == 0)
            return spec;
    return nullptr;
}

// The report's entries, a line each as the program writes them, made into the page's body.
class GroupedBody {
public:
    // Both references are kept, so the parts and the output must outlive this object. The output
    // is only appended to and never read back, so it may be emptied between two lines.
    GroupedBody(const GroupedPageParts &parts, std::string &out)
        : m_parts(parts), m_out(out) {}

    // False when the line is not as the program writes it: then the report goes through the
    // full parser, which reads any well-formed one and refuses the rest.
    bool line(std::string_view l)
    {
        // Blank lines count too: one ahead of the declaration makes `first` false for it, and the
        // report is refused.
        const bool first = m_lines++ == 0;
        // Noted before the blanks are stripped, because an indented declaration is not accepted.
        const bool indented = !l.empty() && (l.front() == ' ' || l.front() == '\t');
        while (!l.empty() && (l.front() == ' ' || l.front() == '\t'))
            l.remove_prefix(1);
        // A tab at the end is not stripped, so such a line matches nothing below and the report is
        // refused.
        while (!l.empty() && (l.back() == '\r' || l.back() == ' '))
            l.remove_suffix(1);
        if (l.empty())
            return true;
        switch (m_stage) {
        case Stage::Head:
            // Without an accepted declaration before it, the root element is refused here.
            if (l == "<thereport>") {
                m_stage = Stage::Body;
                return m_declared;
            }
            // Processing instructions only, each a line of its own, the declaration the first.
            if (l.size() < 5 || !l.starts_with("<?") || l[2] == ' ' || l[2] == '?' || l.find("?>") != l.size() - 2 ||
                l.find('<', 1) != std::string_view::npos)
                return false;
            // Other instructions are passed over: "xml-stylesheet" has a hyphen where the
            // declaration has a blank, so it does not count as one.
            if (!declaration(l))
                return true;
            // The values are read as ISO-8859-1: in another encoding (UTF-8 without one) the
            // same bytes are other characters.
            m_declared = first && !indented &&
                         (l.find("encoding='ISO-8859-1'") != std::string_view::npos ||
                          l.find("encoding=\"ISO-8859-1\"") != std::string_view::npos);
            // A second declaration is never the first line, so it clears the flag and ends the
            // pass.
            return m_declared;
        case Stage::Body:
            break;
        case Stage::Done:
            return false;  // nothing after the report's end
        }
        // An end inside an open group is refused.
        if (l == "</thereport>") {
            m_stage = Stage::Done;
            return !m_inGroup;
        }
        // The flat report has no counts or groups to wait for, so each title goes straight to the
        // page.
        if (m_parts.flat) {
            if (!value(l, "titles", m_text))
                return false;
            item(m_out);
            return true;
        }
        // Titles of a group wait in m_items because their count stands before them on the page and
        // is known only when the group closes. Titles ahead of the first group wait in m_loose.
        if (value(l, "movies", m_text)) {
            if (m_inGroup) {
                item(m_items);
                ++m_count;
            } else if (m_groups == 0) {
                item(m_loose);
            } else {
                return false;  // the sheet would list it before the groups
            }
            return true;
        }
        // Groups do not nest: an opening tag inside a group falls through to the refusal at the
        // end.
        if (!m_inGroup && element(l, m_parts.group, false)) {
            m_inGroup = true;
            m_hasKey = false;
            m_count = 0;
            m_items.clear();
            return true;
        }
        if (m_inGroup && element(l, m_parts.group, true)) {
            // A group without a key has no heading to write.
            if (!m_hasKey)
                return false;
            // The loose titles come before the first group, so they go out as it closes and before
            // its own text.
            if (m_groups++ == 0)
                looseOut();
            m_out += m_parts.groupBefore;
            appendText(m_out, m_key);
            m_out += m_parts.groupMiddle;
            appendCount(m_out, m_count);
            m_out += m_parts.groupAfter;
            m_out += m_items;
            m_inGroup = false;
            return true;
        }
        // The key is taken once and only ahead of the group's titles; a second key or a late one
        // is refused.
        if (m_inGroup && !m_hasKey && m_count == 0 && value(l, m_parts.key.c_str(), m_key)) {
            m_hasKey = true;
            return true;
        }
        return false;
    }
    // False when the report did not end.
    bool finish()
    {
        // With no group closed, nothing has put the loose titles out yet.
        if (m_groups == 0)
            looseOut();
        return m_stage == Stage::Done && !m_inGroup;
    }
    // The body made so far can be written out.
private:
    enum class Stage {
        Head,
        Body,
        Done
    };

    // "<?xml" and a blank or the end: the declaration.
    static bool declaration(std::string_view l)
    {
        // The sixth character is read below, while the caller has only made sure of five.
        if (l.size() < 6)
            return false;
        // Setting this bit turns an ASCII capital into its small letter, so a declaration in
        // capitals is recognised too.
        const auto lower = [](char c) { return char(c | 0x20); };
        return lower(l[2]) == 'x' && lower(l[3]) == 'm' && lower(l[4]) == 'l' &&
               (l[5] == ' ' || l[5] == '\t' || l[5] == '\r' || l[5] == '?');
    }
    // "<name>text</name>" decoded into `text`.
    static bool value(std::string_view l, const char *name, std::string &text)
    {
        const std::string_view n(name);
        // The shortest match is an empty element: for "movies" 2 * 6 + 5 = 17 characters. This
        // also keeps the subtraction for `end` from going below zero.
        if (l.size() < 2 * n.size() + 5 || l[0] != '<' || l.substr(1, n.size()) != n || l[n.size() + 1] != '>')
            return false;
        const std::string_view rest = l.substr(n.size() + 2);
        // Where the closing tag starts. For the title "Alien" in "movies" the rest has 14
        // characters, and 14 - 6 - 3 = 5 is the length of the title.
        const size_t end = rest.size() - n.size() - 3;
        if (rest.substr(end, 2) != "</" || rest.substr(end + 2, n.size()) != n || rest.back() != '>')
            return false;
        text.clear();
        const std::string_view inner = rest.substr(0, end);
        // A "<" in the text means nested markup or a second element on the line, which only the
        // full parser can read.
        return inner.find('<') == std::string_view::npos && decode(inner, false, text);
    }
    static bool element(std::string_view l, const std::string &name, bool end)
    {
        return l.size() == name.size() + (end ? 3 : 2) && l.substr(0, end ? 2 : 1) == (end ? "</" : "<") &&
               l.substr(end ? 2 : 1, name.size()) == name && l.back() == '>';
    }
    void item(std::string &to) const
    {
        to += m_parts.itemBefore;
        appendText(to, m_text);
        to += m_parts.itemAfter;
    }
    void looseOut()
    {
        // Without loose titles their heading is left out as well.
        if (m_loose.empty())
            return;
        m_out += m_parts.loose;
        m_out += m_loose;
        m_loose.clear();
    }
    // As the sheet's "#,##0" writes it.
    static void appendCount(std::string &out, qint64 n)
    {
        const std::string digits = std::to_string(n);
        // A comma goes in wherever a multiple of three digits is left: 1234 has three left at i =
        // 1 and becomes "1,234".
        for (size_t i = 0; i < digits.size(); ++i) {
            if (i > 0 && (digits.size() - i) % 3 == 0)
                out += ',';
            out += digits[i];
        }
    }

    const GroupedPageParts &m_parts;
    std::string &m_out;
    std::string m_loose, m_items, m_text, m_key;
    bool m_inGroup = false, m_hasKey = false, m_declared = false;
    // m_count is for the open group and starts again with each; m_groups counts the groups closed
    // so far.
    qint64 m_count = 0, m_groups = 0;
    Stage m_stage = Stage::Head;
    qint64 m_lines = 0;
};

// Takes both ends off `s`, or leaves it alone and returns false. The size test stops prefix and
// suffix from sharing characters; an empty one matches anything.
bool cut(std::string_view &s, std::string_view prefix, std::string_view suffix)
{
    if (!s.starts_with(prefix) || !s.ends_with(suffix) || s.size() < prefix.size() + suffix.size())
        return false;
    s = s.substr(prefix.size(), s.size() - prefix.size() - suffix.size());
    return true;
}

}  // namespace

// *parts is set only on success. The renderer is called twice, for the example and for the check.
bool LearnGroupedPage(const QString &xmlPath, const SheetBody &render, GroupedPageParts *parts)
{
    const ReportSpec *spec = groupedSpec(xmlPath);
    const QByteArray head = ReportHead(xmlPath);
    if (!spec || head.isEmpty())
        return false;
    GroupedPageParts p;
    p.flat = spec->body == Body::Flat;
    p.group = spec->group;
    // Only the report by years names its key differently.
    p.key = spec->body == Body::Years ? "yearreleased" : "name";
    const QByteArray open = "<" + QByteArray(p.group.c_str()) + ">", close = "</" + QByteArray(p.group.c_str()) + ">";
    const QByteArray key = QByteArray(p.key.c_str());
    const auto entry = [](const QByteArray &name, const QByteArray &text) -> QByteArray {
        return "<" + name + ">" + text + "</" + name + ">\r\n";
    };

    // What the sheet makes of two titles, and of a loose title and a group of two.
    QByteArray example = head;
    if (p.flat) {
        example += entry("titles", "VNITEMA") + entry("titles", "VNITEMB");
    } else {
        example += entry("movies", "VNLOOSEA") + open + "\r\n" + entry(key, "VNKEYA") + entry("movies", "VNITEMA") +
                   entry("movies", "VNITEMB") + close + "\r\n";
    }
    example += "</thereport>\r\n";
    // The body begins on a line of its own, after the page's heading in the whole page.
    const auto rendered = [&](const QByteArray &doc, std::string *body) {
        if (!render(doc, body))
            return false;
        if (body->starts_with('\n'))
            body->erase(0, 1);
        return true;
    };
    std::string body;
    if (!rendered(example, &body))
        return false;
    const std::string_view b(body);
    // The markers must come out in the order they went in; a sheet that drops or reverses them
    // cannot be imitated.
    const size_t a = b.find("VNITEMA"), z = b.find("VNITEMB");
    if (a == std::string_view::npos || z == std::string_view::npos || z < a)
        return false;
    // Everything after the last title is taken as the item's end, and the text between two titles
    // must begin with it. From "[VNITEMA][VNITEMB]" come "]" after, "][" between and so "["
    // before. A footer after the list fails this test.
    p.itemAfter = b.substr(z + 7);
    std::string_view between = b.substr(a + 7, z - a - 7);
    if (!cut(between, p.itemAfter, {}))
        return false;
    p.itemBefore = between;
    if (p.flat) {
        // A flat page may have nothing ahead of its first title but the item's own start.
        if (b.substr(0, a) != p.itemBefore)
            return false;
    } else {
        const size_t l = b.find("VNLOOSEA"), k = b.find("VNKEYA");
        if (l == std::string_view::npos || k == std::string_view::npos || !(l < k && k < a))
            return false;
        // The numbers are marker lengths: 8 for VNLOOSEA, 6 for VNKEYA. Each stretch also holds
        // the end or start of a neighbouring item, which is cut off next.
        std::string_view loose = b.substr(0, l), groupBefore = b.substr(l + 8, k - l - 8),
                         middle = b.substr(k + 6, a - k - 6);
        if (!cut(loose, {}, p.itemBefore) || !cut(groupBefore, p.itemAfter, {}) || !cut(middle, {}, p.itemBefore))
            return false;
        // The example group has two titles, so the sheet prints its count as 2. The last 2 before
        // the first title is taken; if that one belongs to the markup, the check below comes out
        // different, since its counts are 1234 and 1.
        const size_t count = middle.rfind('2');
        if (count == std::string_view::npos)
            return false;
        p.loose = loose;
        p.groupBefore = groupBefore;
        p.groupMiddle = middle.substr(0, count);
        p.groupAfter = middle.substr(count + 1);
    }

    // Checked on values that need escaping, letters beyond ASCII and a count in thousands.
    QByteArray check = head;
    if (p.flat) {
        // The titles are out of alphabetical order, so a sheet that sorts them gives another
        // result and is refused.
        for (const char *t : {"Tom &amp; Jerry &lt;b&gt;", "Caf\xE9 &#8364;", "Zeta", ""})
            check += entry("titles", t);
    } else {
        check += entry("movies", "Loose &amp; &lt;b&gt;") + entry("movies", "");
        for (const char *k : {"Smith &amp; Co \xE9", "Zed"}) {
            check += open + "\r\n" + entry(key, k);
            // 1234 titles make the count need its comma; the second group has one title.
            for (int i = 0; i < (k[0] == 'S' ? 1234 : 1); ++i)
                check += entry("movies", "Title " + QByteArray::number(i) + " &#8364;");
            check += close + "\r\n";
        }
    }
    check += "</thereport>\r\n";
    std::string expected, made;
    if (!rendered(check, &expected))
        return false;
    GroupedBody one(p, made);
    qsizetype from = 0;
    while (from < check.size()) {
        qsizetype end = check.indexOf('\n', from);
        if (end < 0)
            end = check.size();
        if (!one.line(std::string_view(check.constData() + from, size_t(end - from))))
            return false;
        from = end + 1;
    }
    // Byte equality is the condition for using the parts at all.
    if (!one.finish() || made != expected)
        return false;
    *parts = std::move(p);
    return true;
}

bool WriteGroupedPage(const QString &xmlPath, const QString &htmlPath, const QByteArray &head, const QByteArray &tail,
                      const GroupedPageParts &parts, PageWork &work, QString *error, bool *unusual)
{
    // Cleared first, since an empty text with a false result tells the caller of a cancel or an
    // unusual report.
    error->clear();
    *unusual = false;
    PageFiles files;
    if (!files.open(xmlPath, htmlPath, head, error))
        return false;
    QFile &in = files.in;
    QSaveFile &out = files.out;
    work.size = in.size();
    GroupedBody body(parts, files.page);
    const auto flush = [&files](bool always) { return files.flush(always); };
    constexpr qint64 kChunk = 1024 * 1024;
    std::string buffer;
    qint64 read = 0;
    bool ok = true;
    for (;;) {
        // What is left of an unfinished line stays at the front, and the next chunk is read in
        // behind it.
        const size_t had = buffer.size();
        buffer.resize(had + size_t(kChunk));
        const qint64 n = in.read(buffer.data() + had, kChunk);
        // Cuts the buffer back to what was really read; a failed read gives -1 and adds nothing.
        buffer.resize(had + size_t(std::max<qint64>(n, 0)));
        if (n < 0) {
            out.cancelWriting();
            *error = QStringLiteral("Unable to read %1: %2").arg(xmlPath, in.errorString());
            return false;
        }
        size_t from = 0;
        for (size_t end = buffer.find('\n'); end != std::string::npos; end = buffer.find('\n', from)) {
            if (!body.line(std::string_view(buffer).substr(from, end - from))) {
                out.cancelWriting();
                *unusual = true;
                return false;
            }
            from = end + 1;
        }
        // Only at the end of the file is a line without a line feed complete; earlier, its rest is
        // still to come.
        if (n == 0 && from < buffer.size()) {  // the last line has no end
            if (!body.line(std::string_view(buffer).substr(from))) {
                out.cancelWriting();
                *unusual = true;
                return false;
            }
            from = buffer.size();
        }
        // Drops the lines already handled and keeps the unfinished one.
        buffer.erase(0, from);
        read += n;
        work.read.store(read, std::memory_order_relaxed);
        // Looked at once a chunk, so a cancel waits for at most one chunk's work.
        if (work.cancel.load(std::memory_order_relaxed)) {
            out.cancelWriting();
            return false;
        }
        // After a failed flush no other is tried; the loss is reported once the reading is over.
        ok = ok && flush(false);
        if (n == 0)
            break;
    }
    // Must come before the tail is added, because it may still put out loose titles. A report cut
    // short is found here.
    if (!body.finish()) {
        out.cancelWriting();
        *unusual = true;
        return false;
    }
    files.page.append(tail.constData(), size_t(tail.size()));
    ok = ok && flush(true);
    // The target is replaced only by commit(); after a failed flush it is not called, and
    // QSaveFile discards the unfinished file when it is destroyed.
    if (!ok || !out.commit()) {
        *error = out.errorString();
        return false;
    }
    return true;
}

}  // namespace vnpages
