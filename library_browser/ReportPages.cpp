#include "library_browser/ReportPages.h"

#include <QFile>
#include <QFileInfo>

#include <cstring>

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

    // A small tag scanner: enough for the documents the report generator writes (values
    // escape "<" and ">", no comments or CDATA sections), read in chunks so that memory
    // stays small however long the report is.
    enum State { Text, Open, StartTag, EndTag, Skip, Pi };
    State state = Text;
    int depth = 0;
    bool quoted = false;
    char quote = 0;
    char last = 0;  // last character of the start tag so far, for "/>"
    qint64 tagStart = 0;
    bool recordName = false;
    // Only the root's name is kept whole; any other name is only compared with "movies", so
    // its first characters are enough (no allocation per tag: a long report has millions).
    static constexpr char kMovies[] = "movies";
    constexpr int kMoviesLen = sizeof(kMovies) - 1;
    char name[kMoviesLen + 1];
    int nameLen = 0;
    int nameDepth = 0;
    // The entry right under the root being read, for cutting it between its movies.
    constexpr int kLongestCutName = 64;
    char entryName[kLongestCutName];
    int entryNameLen = 0;
    qint64 entryStart = 0, entryTagEnd = -1, entryHeadEnd = -1, entryMovies = 0;
    int entryCut = -1;
    const auto addToName = [&](char c) {
        if (nameDepth == 0)
            m_rootName += c;
        if (nameDepth == 1 && entryNameLen < kLongestCutName)
            entryName[entryNameLen] = c;
        if (nameDepth == 1)
            ++entryNameLen;
        if (nameLen < kMoviesLen + 1)
            name[nameLen] = c;
        ++nameLen;
    };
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
        if (nameDepth == 0)
            return;
        const bool movies = nameLen == kMoviesLen && std::memcmp(name, kMovies, kMoviesLen) == 0;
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
        if (tagStart - m_pages.last().start < kBytesPerPage || entryHeadEnd == tagStart || entryTagEnd < 0 ||
            entryNameLen > kLongestCutName)
            return;
        if (entryCut < 0) {
            entryCut = int(m_cuts.size());
            m_cuts << Cut{entryStart, entryTagEnd, entryHeadEnd, QByteArray(entryName, entryNameLen), -1};
        }
        m_pages << Page{tagStart, entryCut};
        pageEntries = 1;
    };
    bool rootClosed = false;

    QByteArray buffer(kChunk, Qt::Uninitialized);
    qint64 base = 0;
    while (!rootClosed) {
        if (progress && base > 0)
            progress(base, fi.size());
        const qint64 n = f.read(buffer.data(), kChunk);
        if (n <= 0)
            break;
        const char *p = buffer.constData();
        for (qint64 i = 0; i < n && !rootClosed; ++i) {
            const char c = p[i];
            switch (state) {
            case Text: {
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
                if (c == '?') {
                    state = Pi;
                    last = 0;
                } else if (c == '!') {
                    state = Skip;
                } else if (c == '/') {
                    state = EndTag;
                } else {
                    state = StartTag;
                    quoted = false;
                    last = c;
                    recordName = true;
                    nameDepth = depth;
                    nameLen = 0;
                    addToName(c);
                    if (depth == 1) {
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
                        entryNameLen = 1;  // its first character was read just now
                        entryName[0] = c;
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
                } else if (c == '>') {
                    if (recordName)
                        named();
                    if (last != '/') {
                        if (depth == 0)
                            m_headerEnd = base + i + 1;
                        if (depth == 1)
                            entryTagEnd = base + i;
                        ++depth;
                    }
                    state = Text;
                } else {
                    if (recordName) {
                        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '/')
                            named();
                        else
                            addToName(c);
                    }
                    last = c;
                }
                break;
            case EndTag: {
                const void *gt = std::memchr(p + i, '>', static_cast<size_t>(n - i));
                if (!gt) {
                    i = n;
                    break;
                }
                i = static_cast<const char *>(gt) - p;
                --depth;
                if (depth == 1 && entryCut >= 0) {
                    m_cuts[entryCut].movies = entryMovies;
                    offerFirstPage();
                }
                if (depth == 0) {
                    m_rootEnd = tagStart;
                    rootClosed = true;
                }
                state = Text;
                break;
            }
            case Pi:
                if (c == '>' && last == '?')
                    state = Text;
                last = c;
                break;
            case Skip: {
                const void *gt = std::memchr(p + i, '>', static_cast<size_t>(n - i));
                if (!gt) {
                    i = n;
                    break;
                }
                i = static_cast<const char *>(gt) - p;
                state = Text;
                break;
            }
            }
        }
        base += n;
    }
    if (!rootClosed || m_headerEnd == 0) {
        *this = ReportPages();
        *error = QStringLiteral("The report \"%1\" is incomplete.").arg(fi.fileName());
        return false;
    }
    if (m_pages.isEmpty())
        m_pages << Page{m_rootEnd, -1};  // no entries: one empty page
    m_path = xmlPath;
    m_size = fi.size();
    m_modified = fi.lastModified();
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
