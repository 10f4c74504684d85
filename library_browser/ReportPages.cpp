#include "library_browser/ReportPages.h"

#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr qint64 kChunk = 1024 * 1024;

} // namespace

bool ReportPages::isCurrent(const QString &xmlPath) const
{
    const QFileInfo fi(xmlPath);
    return !m_pages.isEmpty() && xmlPath == m_path && fi.size() == m_size && fi.lastModified() == m_modified;
}

bool ReportPages::open(const QString &xmlPath, QString *error,
                       const std::function<void(qint64 read, qint64 size)> &progress,
                       const std::function<void(const QByteArray &doc)> &firstPage)
{
    *this = ReportPages();
    QFile f(xmlPath);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("The report \"%1\" could not be read: %2").arg(xmlPath, f.errorString());
        return false;
    }
    const QFileInfo fi(xmlPath);
    // What is read must be one state of the file: another program rewriting it meanwhile
    // would leave pages cut where its entries no longer are.
    const QDateTime modified = f.fileTime(QFileDevice::FileModificationTime);

    // A small tag scanner, read in chunks so that memory stays small however long the report
    // is. It checks what the pages' structure rests on: end tags match their start tags, one
    // root, a declaration only at the very start, nothing but blanks, comments and processing
    // instructions around the root. What it does not check through (CDATA, a document type)
    // it refuses: the whole file then goes through the full parser. Each page is parsed again
    // when shown, which checks the rest.
    enum State {
        Text,
        Open,
        StartTag,
        EndTag,
        EndTagTail,
        Pi,
        CommentOpen,
        Comment
    };
    int dashes = 0;
    State state = Text;
    bool quoted = false;
    char quote = 0;
    char last = 0;  // last character of the start tag so far, for "/>"
    qint64 tagStart = 0;
    bool recordName = false;
    QString fault;
    bool unread = false;  // well-formed, maybe, but more than the scanner reads through
    const auto damaged = [&](const QString &why) {
        if (fault.isEmpty())
            fault = why;
    };
    // The names of the open elements one after the other, and where each begins: no
    // allocation per tag once grown (a long report has millions).
    std::string names;
    std::vector<size_t> open;
    size_t nameStart = 0;
    std::string endName;
    std::string piTarget;
    bool piTargetDone = false;
    const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    const auto depth = [&open] { return int(open.size()); };
    // Beyond these the full parser decides (it has limits of its own); the names kept here
    // stay small whatever the file holds.
    constexpr size_t kDeepest = 256, kLongestName = 1024;
    static constexpr std::string_view kMovies = "movies";
    int nameDepth = 0;
    // The entry right under the root being read, for cutting it between its movies.
    constexpr size_t kLongestCutName = 64;
    qint64 entryStart = 0, entryTagEnd = -1, entryHeadEnd = -1, entryMovies = 0;
    int entryCut = -1;
    qint64 pageEntries = 0;
    bool firstSent = false;
    // The first page goes out once its end is known, and the whole count of an entry cut there.
    const auto offerFirstPage = [&] {
        if (firstSent || !firstPage || m_pages.size() < 2)
            return;
        if (m_pages[1].cut >= 0 && m_cuts[m_pages[1].cut].movies < 0)
            return;
        firstSent = true;
        QString ignored;  // the whole scan says what is wrong
        const QByteArray doc = documentOf(xmlPath, 0, m_pages[1].start, &ignored);
        if (!doc.isEmpty())
            firstPage(doc);
    };
    // An element's name is complete: count it for the headings.
    const auto named = [&] {
        recordName = false;
        const std::string_view name = std::string_view(names).substr(nameStart);
        if (name.empty())
            damaged(QStringLiteral("a tag without a name"));
        if (nameDepth == 0) {
            m_rootName = QByteArray(name.data(), qsizetype(name.size()));
            return;
        }
        const bool movies = name == kMovies;
        if (movies)
            ++m_movies;
        else if (nameDepth == 1)
            ++m_groups;
        if (!movies || nameDepth != 2)
            return;
        // A movie of an entry: a page that has grown too long ends before it.
        if (entryHeadEnd < 0)
            entryHeadEnd = tagStart;
        ++entryMovies;
        const size_t entryNameLen = open.size() > 1 ? nameStart - open[1] : 0;
        if (tagStart - m_pages.last().start < kBytesPerPage || entryHeadEnd == tagStart || entryTagEnd < 0 ||
            entryNameLen > kLongestCutName || entryNameLen == 0)
            return;
        if (entryCut < 0) {
            entryCut = int(m_cuts.size());
            m_cuts << Cut{entryStart, entryTagEnd, entryHeadEnd, QByteArray(names.data() + open[1], qsizetype(entryNameLen)), -1};
        }
        m_pages << Page{tagStart, entryCut};
        pageEntries = 1;
    };
    bool rootSeen = false;
    bool rootClosed = false;

    QByteArray buffer(kChunk, Qt::Uninitialized);
    qint64 base = 0;
    while (fault.isEmpty()) {
        if (progress && base > 0)
            progress(base, fi.size());
        const qint64 n = f.read(buffer.data(), kChunk);
        if (n < 0) {
            *this = ReportPages();
            *error = QStringLiteral("The report \"%1\" could not be read: %2").arg(xmlPath, f.errorString());
            return false;
        }
        if (n == 0)
            break;
        const char *p = buffer.constData();
        for (qint64 i = 0; i < n && fault.isEmpty(); ++i) {
            const char c = p[i];
            switch (state) {
            case Text: {
                if (open.empty()) {
                    // Around the root: blanks only.
                    if (c == '<') {
                        tagStart = base + i;
                        state = Open;
                    } else if (!isBlank(c)) {
                        damaged(rootClosed ? QStringLiteral("text after the report's end") : QStringLiteral("text before the report"));
                    }
                    break;
                }
                const void *lt = std::memchr(p + i, '<', static_cast<size_t>(n - i));
                if (!lt) {
                    i = n;
                    break;
                }
                i = static_cast<const char *>(lt) - p;
                tagStart = base + i;
                state = Open;
                break;
            }
            case Open:
                if (rootClosed && (c == '?' || c == '!')) {
                    // No page holds what follows the root's end, so no page's parse checks it.
                    unread = true;
                    damaged(QStringLiteral("comments or instructions after the report's end"));
                } else if (c == '?') {
                    state = Pi;
                    last = 0;
                    piTarget.clear();
                    piTargetDone = false;
                } else if (c == '!') {
                    state = CommentOpen;
                    dashes = 0;
                } else if (c == '/') {
                    state = EndTag;
                    endName.clear();
                } else if (isBlank(c) || c == '>') {
                    damaged(QStringLiteral("a tag without a name"));
                } else if (open.empty() && rootSeen) {
                    damaged(QStringLiteral("a second element after the report's end"));
                } else {
                    state = StartTag;
                    quoted = false;
                    last = c;
                    recordName = true;
                    nameDepth = depth();
                    nameStart = names.size();
                    names += c;
                    rootSeen = true;
                    if (nameDepth == 1) {
                        // An entry right under the root begins here.
                        if (m_pages.isEmpty() || pageEntries >= kEntriesPerPage ||
                            tagStart - m_pages.last().start >= kBytesPerPage) {
                            m_pages << Page{tagStart, -1};
                            pageEntries = 0;
                            offerFirstPage();
                        }
                        ++pageEntries;
                        ++m_entries;
                        entryStart = tagStart;
                        entryTagEnd = entryHeadEnd = -1;
                        entryMovies = 0;
                        entryCut = -1;
                    }
                }
                break;
            case StartTag:
                if (quoted) {
                    if (c == quote)
                        quoted = false;
                } else if (c == '"' || c == '\'') {
                    quoted = true;
                    quote = c;
                    if (recordName)
                        named();
                } else if (c == '<') {
                    damaged(QStringLiteral("a tag left open"));
                } else if (c == '>') {
                    if (recordName)
                        named();
                    if (last != '/') {
                        if (nameDepth == 0)
                            m_headerEnd = base + i + 1;
                        if (nameDepth == 1)
                            entryTagEnd = base + i;
                        if (open.size() >= kDeepest) {
                            unread = true;
                            damaged(QStringLiteral("elements nested more deeply than a report's"));
                        }
                        open.push_back(nameStart);
                    } else {
                        if (nameDepth == 0)
                            damaged(QStringLiteral("a report without entries written as one tag"));
                        names.resize(nameStart);
                    }
                    state = Text;
                } else {
                    if (recordName) {
                        if (isBlank(c) || c == '/') {
                            named();
                        } else if (names.size() - nameStart >= kLongestName) {
                            unread = true;
                            damaged(QStringLiteral("a name longer than a report's"));
                        } else {
                            names += c;
                        }
                    }
                    last = c;
                }
                break;
            case EndTag:
                if (c == '>' || isBlank(c)) {
                    const std::string_view expected =
                        open.empty() ? std::string_view() : std::string_view(names).substr(open.back());
                    if (open.empty() || endName != expected) {
                        damaged(QStringLiteral("the end tag </%1> where %2 was expected")
                                    .arg(QString::fromUtf8(endName.data(), qsizetype(endName.size())),
                                         open.empty() ? QStringLiteral("none")
                                                      : QStringLiteral("</%1>").arg(QString::fromUtf8(expected.data(),
                                                                                                      qsizetype(expected.size())))));
                        break;
                    }
                    names.resize(open.back());
                    open.pop_back();
                    if (open.size() == 1 && entryCut >= 0) {
                        m_cuts[entryCut].movies = entryMovies;
                        offerFirstPage();
                    }
                    if (open.empty()) {
                        m_rootEnd = tagStart;
                        rootClosed = true;
                    }
                    state = c == '>' ? Text : EndTagTail;
                } else if (endName.size() > 4096) {
                    damaged(QStringLiteral("an end tag without its end"));
                } else {
                    endName += c;
                }
                break;
            case EndTagTail:
                if (c == '>')
                    state = Text;
                else if (!isBlank(c))
                    damaged(QStringLiteral("an end tag with more than a name"));
                break;
            case CommentOpen:
                if (c != '-') {
                    unread = true;
                    damaged(QStringLiteral("a CDATA section or document type"));
                } else if (++dashes == 2) {
                    state = Comment;
                    dashes = 0;
                }
                break;
            case Comment:
                // "--" only as its end.
                if (dashes == 2) {
                    if (c == '>')
                        state = Text;
                    else
                        damaged(QStringLiteral("a comment with \"--\" in it"));
                } else {
                    dashes = c == '-' ? dashes + 1 : 0;
                }
                break;
            case Pi:
                if (!piTargetDone) {
                    if (isBlank(c) || c == '?') {
                        piTargetDone = true;
                        // The declaration only at the very start.
                        if (tagStart != 0 && piTarget.size() == 3 && (piTarget[0] | 0x20) == 'x' &&
                            (piTarget[1] | 0x20) == 'm' && (piTarget[2] | 0x20) == 'l')
                            damaged(QStringLiteral("a declaration after the start"));
                    } else if (piTarget.size() < 16) {
                        piTarget += c;
                    }
                }
                if (c == '>' && last == '?')
                    state = Text;
                last = c;
                break;
            }
        }
        base += n;
    }
    if (!fault.isEmpty()) {
        *this = ReportPages();
        *error = unread ? QStringLiteral("The report \"%1\" holds %2: it is read whole.").arg(fi.fileName(), fault)
                        : QStringLiteral("The report \"%1\" is damaged: %2.").arg(fi.fileName(), fault);
        return false;
    }
    if (!rootClosed || m_headerEnd == 0 || state != Text) {
        *this = ReportPages();
        *error = QStringLiteral("The report \"%1\" is incomplete.").arg(fi.fileName());
        return false;
    }
    if (f.size() != base || f.fileTime(QFileDevice::FileModificationTime) != modified) {
        *this = ReportPages();
        *error = QStringLiteral("The report \"%1\" changed while it was read.").arg(fi.fileName());
        return false;
    }
    if (m_pages.isEmpty())
        m_pages << Page{m_rootEnd, -1};  // no entries: one empty page
    m_path = xmlPath;
    m_size = base;
    m_modified = modified;
    return true;
}

QByteArray ReportPages::pageDocument(int page, QString *error) const
{
    if (page < 0 || page >= pageCount()) {
        *error = QStringLiteral("There is no page %1.").arg(page + 1);
        return {};
    }
    return documentOf(m_path, page, page + 1 < pageCount() ? m_pages.at(page + 1).start : m_rootEnd, error);
}

QByteArray ReportPages::documentOf(const QString &path, int page, qint64 to, QString *error) const
{
    // Where the page starts is kept, so any page is read straight from there.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("The report \"%1\" could not be read: %2").arg(path, f.errorString());
        return {};
    }
    // Once scanned, only the file as it was: its pages' places hold for no other.
    if (!m_path.isEmpty() && (f.size() != m_size || f.fileTime(QFileDevice::FileModificationTime) != m_modified)) {
        *error = QStringLiteral("The report \"%1\" has changed since it was read: open it again.").arg(QFileInfo(path).fileName());
        return {};
    }
    bool failed = false;
    const auto read = [&](qint64 from, qint64 size) -> QByteArray {
        if (!f.seek(from)) {
            *error = f.errorString();
            failed = true;
            return {};
        }
        return f.read(size);
    };
    const auto counted = [](const Cut &c) {
        QByteArray attribute(" count=\"");
        attribute += QByteArray::number(c.movies);
        attribute += '"';
        return attribute;
    };
    const qint64 from = m_pages.at(page).start;
    const int open = m_pages.at(page).cut;
    const int close = page + 1 < m_pages.size() ? m_pages.at(page + 1).cut : -1;
    QByteArray doc = read(0, m_headerEnd);
    doc += '\n';
    if (open >= 0) {
        // The entry goes on from the page before: its start tag and head again.
        const Cut &c = m_cuts.at(open);
        doc += read(c.start, c.tagEnd - c.start);
        doc += counted(c);
        doc += read(c.tagEnd, c.headEnd - c.tagEnd);
    }
    QByteArray body = read(from, to - from);
    if (close >= 0 && close != open) {
        const Cut &c = m_cuts.at(close);
        body.insert(c.tagEnd - from, counted(c));
    }
    doc += body;
    if (close >= 0)
        doc += QByteArray("</") + m_cuts.at(close).name + QByteArray(">");
    doc += QByteArray("\n</") + m_rootName + QByteArray(">\n");
    return failed ? QByteArray() : doc;
}
