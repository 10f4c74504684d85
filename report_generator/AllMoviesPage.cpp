/*
 * Writes the page of all movies directly as HTML instead of transforming the whole report, which
 * for a long catalogue would need many times its size in memory. WriteAllMoviesPage puts the
 * movies between a given head and tail. It tries PlainReport first, a quick reader for the
 * program's own layout, and starts again with QXmlStreamReader when that meets anything else. Both
 * fill the same reused list of fields and pass it to appendMovie, so the page does not depend on
 * the reader. Progress and cancelling go through the atomics of PageWork. IsOwnAllMoviesSheet
 * tells whether a sheet still has the templates this code imitates.
 */
#include "report_generator/AllMoviesPage.h"
#include "report_generator/PageText.h"

#include <QCryptographicHash>
#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <QXmlStreamReader>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vnpages {

namespace {

// The SHA-256 of the program's sheet from its movie template to its end: what the writer
// below does for each movie. A change of the template changes it (and the golden test of
// the page tells whether the writer still agrees).
constexpr char kOwnMovieTemplates[] = "5853256677509a75c004ed560ae2cc03c71c8dd9ac972e6de26ef71ee69d4c63";
// The hash covers the sheet from this exact text on, so a sheet that writes the tag with other
// spacing is not recognised.
constexpr char kMovieTemplate[] = "<xsl:template match=\"movies\">";

// The labels of the catalogue's columns, by element name.
const std::unordered_map<std::string_view, const char *> &columnLabels()
{
    // The keys are views of string literals, which live as long as the program, so a lookup needs
    // no copy of the name.
    static const std::unordered_map<std::string_view, const char *> labels{
        {"id", "ID"},
        {"owner", "Owner"},
        {"genre", "Genre"},
        {"presentation", "Presentation"},
        {"movietype", "Movie type"},
        {"studio", "Studio"},
        {"format", "Format"},
        {"runningtime", "Running time"},
        {"plot", "Plot"},
        {"rating", "Rating"},
        {"language", "Language"},
        {"color", "In colour"},
        {"edition", "Edition"},
        {"region", "Region"},
        {"side", "Sides"},
        {"layer", "Layers"},
        {"status", "Status"},
        {"soundcert", "Sound"},
        {"closecaptioning", "Closed captions"},
        {"subtitles", "Subtitles"},
        {"purchasedate", "Purchase date"},
        {"purchaseprice", "Purchase price"},
        {"replacementcost", "Replacement cost"},
        {"purchasecondition", "Purchase condition"},
        {"yourrating", "Your rating"},
        {"website", "Web site"},
        {"additionalinfo", "Notes"},
        {"upc", "UPC"},
        {"frontcoverid", "Front cover"},
        {"backcoverid", "Back cover"},
        {"modified", "Modified"},
        {"uploaded", "Uploaded"},
    };
    return labels;
}

// A crew element's label: the positions the catalogue starts with as the user knows them,
// any other split into words where a capital follows a small letter, and before "by".
QString positionWords(const QString &name)
{
    static const QHash<QString, QString> known{
        {QStringLiteral("_"), QStringLiteral("Crew")},
        {QStringLiteral("CoDirector"), QStringLiteral("Co-Director")},
        {QStringLiteral("AssistantDirector"), QStringLiteral("Assistant Director")},
        {QStringLiteral("CoProducer"), QStringLiteral("Co-Producer")},
        {QStringLiteral("AssistantProducer"), QStringLiteral("Assistant Producer")},
        {QStringLiteral("ExecutiveProducer"), QStringLiteral("Executive Producer")},
        {QStringLiteral("CoExecutiveProducer"), QStringLiteral("Co-Executive Producer")},
        {QStringLiteral("AssistantExecutiveProducer"), QStringLiteral("Assistant Executive Producer")},
        {QStringLiteral("Teleplayby"), QStringLiteral("Teleplay by")},
        {QStringLiteral("Screenplayby"), QStringLiteral("Screenplay by")},
        {QStringLiteral("Storyby"), QStringLiteral("Story by")},
    };
    // Asked first because the splitting below cannot make these labels: CoDirector would become
    // "Co Director", without the hyphen, and "_" would become empty.
    if (const auto it = known.constFind(name); it != known.constEnd())
        return *it;
    QString t = name;
    t.remove(QLatin1Char('_'));
    // The ending is taken off before the words are split and put back after a space: Musicby gives
    // "Music by". A name that is just "by" is left alone.
    const bool by = t.size() > 2 && t.endsWith(QLatin1String("by"));
    if (by)
        t.chop(2);
    QString out;
    out.reserve(t.size() + 8);
    const auto small = [](QChar c) { return c >= QLatin1Char('a') && c <= QLatin1Char('z'); };
    const auto capital = [](QChar c) { return c >= QLatin1Char('A') && c <= QLatin1Char('Z'); };
    for (qsizetype i = 0; i < t.size(); ++i) {
        // Only a capital right after a small letter starts a word: SoundEditor gives "Sound
        // Editor", while DVDAuthor stays as it is.
        if (i > 0 && small(t.at(i - 1)) && capital(t.at(i)))
            out += QLatin1Char(' ');
        out += t.at(i);
    }
    if (by)
        out += QLatin1String(" by");
    return out;
}

// The same for the element's name as read (UTF-8), made once per name.
const std::string &positionLabel(const std::string &name)
{
    // One map per thread, so no lock is needed. The returned reference stays valid when more names
    // are added, as an unordered_map does not move its elements.
    thread_local std::unordered_map<std::string, std::string> made;
    auto it = made.find(name);
    if (it == made.end())
        it = made.emplace(name, positionWords(QString::fromStdString(name)).toStdString()).first;
    return it->second;
}

// A column's value as the page shows it: status codes and yes/no in words.
void appendValue(std::string &out, const std::string &name, const std::string &value)
{
    // A code outside this table falls through and is shown as it is stored.
    if (name == "status") {
        static const char *const statuses[][2] = {{"1", "In Library"}, {"0", "Borrowed"}, {"-1", "Ordered"}, {"-2", "Desired"}};
        for (const auto &st : statuses) {
            if (value == st[0]) {
                out += st[1];
                return;
            }
        }
    }
    // Applies to a column of any name, but only to exactly these spellings; "true" is shown
    // unchanged.
    if (value == "True")
        out += "Yes";
    else if (value == "False")
        out += "No";
    else
        appendText(out, value);
}

// One element of a movie: its name, text, character and crew position (UTF-8).
struct Field {
    // Fields are reused from movie to movie to keep their allocated strings, so whoever fills one
    // must set every member or old values show up in the next movie.
    std::string name, text, character, position;
    // Tells an empty character attribute from a missing one; PlainReport also uses it to notice a
    // second one.
    bool hasCharacter = false;
};

// A no-break space (U+00A0) in UTF-8, the encoding in which the page text is built.
const char kNbsp[] = "\xC2\xA0";

// Writes one movie: the title line, the columns, the cast in one paragraph, then the crew. Only
// the first count entries belong to this movie; the vector may be longer, with entries left from
// an earlier one.
void appendMovie(std::string &out, const std::vector<Field> &fields, size_t count)
{
    // The catalogue's columns come first and end with "uploaded"; crew elements follow the cast.
    size_t columns = 0;
    bool uploaded = false;
    // Does not stop at the first match, so the last "uploaded" sets the border. For id, title,
    // uploaded, actors, Director it gives columns = 3, and Director at index 4 is written as crew.
    for (size_t i = 0; i < count; ++i) {
        if (fields[i].name == "uploaded") {
            columns = i + 1;  // the last one's place, as its preceding elements count
            uploaded = true;
        }
    }
    if (!uploaded) {
        for (size_t i = 0; i < count; ++i)
            if (fields[i].name != "actors")
                ++columns;
    }
    const Field *title = nullptr, *year = nullptr;
    bool cast = false;
    for (size_t i = 0; i < count; ++i) {
        // The first title and the first year count; later ones are ignored, and the column loop
        // leaves them out as well.
        if (!title && fields[i].name == "title")
            title = &fields[i];
        if (!year && fields[i].name == "yearreleased")
            year = &fields[i];
        cast = cast || fields[i].name == "actors";
    }
    out += "<p class=\"movie\">";
    out += kNbsp;
    if (title)
        appendText(out, title->text);
    // Without a year the brackets are left out too.
    if (year && !year->text.empty()) {
        out += " (";
        appendText(out, year->text);
        out += ")";
    }
    out += "</p>\n";
    const auto &labels = columnLabels();
    for (size_t i = 0; i < count && i < columns; ++i) {
        const Field &f = fields[i];
        // Empty columns get no line. The title and year are already in the heading, and the actors
        // are gathered below.
        if (f.text.empty() || f.name == "title" || f.name == "yearreleased" || f.name == "actors")
            continue;
        out += "<p class=\"item\">";
        out += kNbsp;
        out += "<b>";
        // A column the table does not know is still shown, under its element name.
        if (const auto it = labels.find(f.name); it != labels.end())
            out += it->second;
        else
            appendText(out, f.name);
        out += ":</b> ";
        appendValue(out, f.name, f.text);
        out += "</p>\n";
    }
    // Takes the actors from the whole movie, wherever they stand, in the order of the report. Two
    // of them give "Ann as Eve; Bob" when only the first has a character, with the character in
    // italics.
    if (cast) {
        out += "<p class=\"item\">";
        out += kNbsp;
        out += "<b>Cast:</b> ";
        bool first = true;
        for (size_t i = 0; i < count; ++i) {
            const Field &f = fields[i];
            if (f.name != "actors")
                continue;
            if (!first)
                out += "; ";
            first = false;
            appendText(out, f.text);
            if (f.hasCharacter && !f.character.empty()) {
                out += " as <i>";
                appendText(out, f.character);
                out += "</i>";
            }
        }
        out += "</p>\n";
    }
    // Begins where the column loop ended, so no element is written twice. A crew element gets its
    // line even when its text is empty.
    for (size_t i = columns; i < count; ++i) {
        const Field &f = fields[i];
        if (f.name == "actors")
            continue;
        out += "<p class=\"item\">";
        out += kNbsp;
        out += "<b>";
        // The position as stored; a report without it guesses it from the element's name.
        appendText(out, f.position.empty() ? positionLabel(f.name) : f.position);
        out += ":</b> ";
        appendText(out, f.text);
        out += "</p>\n";
    }
}

// The report as the program writes it, read straight from its bytes: the header, then
// "movies" elements of elements with text and at most a "character" attribute, in
// ISO-8859-1 with the five entities and character references. Anything else is Unusual, and
// the general XML reader reads the report instead.
class PlainReport {
public:
    // Done means that the end of the root was reached. Failed stands for a read error as well as
    // for a callback that returned false; the caller tells them apart by the error state of the
    // file.
    enum Result { Done, Unusual, Cancelled, Failed };

    // The file is only borrowed: it must be open, at its beginning, and outlive this object.
    explicit PlainReport(QFile &in) : m_in(in) {}

    // Calls movie(fields, count) for each movie as soon as it is parsed. The fields are
    // overwritten by the next one, so the callback must use them before it returns. Unusual can
    // come after many movies have been passed on; the caller must then discard what it made of
    // them.
    template <typename Movie>
    Result read(PageWork &work, Movie movie)
    {
        // The root has to turn up early: once more than 64 KB are held without it, the search
        // ends. As fill reads 1 MB at a time, that is normally after the first read.
        while (m_buf.find("<thereport>") == std::string::npos) {
            if (m_buf.size() > 64 * 1024 || !fill())
                return Unusual;
        }
        const size_t root = m_buf.find("<thereport>");
        const std::string prolog = m_buf.substr(0, root);
        // The encoding must be declared in exactly this form, with single quotes. Any "<!" before
        // the root, be it a comment or a DOCTYPE, leaves the report to the general reader, since a
        // DOCTYPE could define entities.
        if (prolog.find("encoding='ISO-8859-1'") == std::string::npos || prolog.find("<!") != std::string::npos)
            return Unusual;
        m_pos = root + std::strlen("<thereport>");
        std::vector<Field> fields;
        for (;;) {
            if (work.cancel.load(std::memory_order_relaxed))
                return Cancelled;
            // Makes sure that enough bytes are held for the tag comparisons below, so a tag cut by
            // the end of a chunk is not taken for something unusual.
            if (!skipBlanks())
                return m_failed ? Failed : Unusual;  // no end of the root
            if (starts("</thereport>"))
                return Done;
            if (!starts("<movies>"))
                return Unusual;
            // A movie is parsed only when all of it is in the buffer. fill may move the bytes and
            // change m_pos, so the end is searched again from m_pos after each call, and the view
            // for parseMovie is taken only afterwards.
            size_t end = m_buf.find("</movies>", m_pos);
            while (end == std::string::npos) {
                if (!fill())
                    return m_failed ? Failed : Unusual;
                end = m_buf.find("</movies>", m_pos);
            }
            size_t count = 0;
            // 8 is the length of the movies start tag, so the view holds just what lies between
            // the two tags.
            if (!parseMovie(std::string_view(m_buf).substr(m_pos + 8, end - m_pos - 8), fields, count))
                return Unusual;
            m_pos = end + std::strlen("</movies>");
            if (!movie(fields, count))
                return Failed;
            // Counts only what has been parsed: with 1,048,576 bytes read and 48,576 of them still
            // waiting in the buffer, 1,000,000 are reported.
            work.read.store(m_in.pos() - qint64(m_buf.size() - m_pos), std::memory_order_relaxed);
        }
    }

private:
    // Appends the next chunk to the buffer. False means the end of the file or a read error, and
    // m_failed tells which. Offsets into m_buf taken before the call, other than m_pos, are no
    // longer valid after it.
    bool fill()
    {
        // Used bytes are dropped only once they are more than half of the buffer, so each move
        // copies less than it frees and the cost stays in proportion to the file.
        if (m_pos > 0 && m_pos * 2 > m_buf.size()) {
            m_buf.erase(0, m_pos);
            m_pos = 0;
        }
        const size_t had = m_buf.size();
        m_buf.resize(had + kChunk);
        const qint64 n = m_in.read(m_buf.data() + had, qint64(kChunk));
        // Cuts the buffer back to what was really read; a result of -1 adds nothing.
        m_buf.resize(had + size_t(std::max<qint64>(n, 0)));
        m_failed = n < 0;
        return n > 0;
    }
    // Moves to the next byte that is not blank and tries to have 16 bytes from there, more than
    // the longest tag that read compares (12). Near the end of the file fewer will do; false means
    // that nothing but blanks was left.
    bool skipBlanks()
    {
        for (;;) {
            while (m_pos < m_buf.size() && blank(m_buf[m_pos]))
                ++m_pos;
            if (m_pos + 16 <= m_buf.size())
                return true;
            // After a successful read the loop starts over, because the new bytes may begin with
            // more blanks.
            if (!fill())
                return m_pos < m_buf.size();
        }
    }
    // When fewer bytes are left than the tag has, the shorter view is simply unequal.
    bool starts(std::string_view what) const { return std::string_view(m_buf).substr(m_pos, what.size()) == what; }
    static bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

    // Splits the inside of a movie into a flat list of elements. False means a form this parser
    // does not handle, not necessarily bad XML; count may then cover a half-filled field, so the
    // result must not be used.
    static bool parseMovie(std::string_view m, std::vector<Field> &fields, size_t &count)
    {
        size_t i = 0;
        for (;;) {
            while (i < m.size() && blank(m[i]))
                ++i;
            if (i == m.size())
                return true;
            // Only a start tag may stand here. Loose text, comments, CDATA sections and processing
            // instructions are refused.
            if (m[i] != '<' || i + 1 == m.size() || m[i + 1] == '/' || m[i + 1] == '!' || m[i + 1] == '?')
                return false;
            const size_t nameAt = ++i;
            while (i < m.size() && !blank(m[i]) && m[i] != '>' && m[i] != '/')
                ++i;
            if (i == nameAt || i == m.size())
                return false;
            // The vector grows only when a movie has more elements than any before it; otherwise
            // an old entry is taken and reset below.
            if (fields.size() == count)
                fields.emplace_back();
            Field &f = fields[count++];
            f.name.assign(m.substr(nameAt, i - nameAt));
            f.hasCharacter = false;
            f.character.clear();
            f.position.clear();
            f.text.clear();
            bool empty = false;
            for (;;) {  // the attributes
                while (i < m.size() && blank(m[i]))
                    ++i;
                if (i == m.size())
                    return false;
                if (m[i] == '>') {
                    ++i;
                    break;
                }
                // An empty element has no end tag to look for, and its text stays as cleared
                // above.
                if (m.substr(i, 2) == "/>") {
                    i += 2;
                    empty = true;
                    break;
                }
                const size_t attrAt = i;
                while (i < m.size() && m[i] != '=' && !blank(m[i]))
                    ++i;
                const std::string_view attr = m.substr(attrAt, i - attrAt);
                while (i < m.size() && blank(m[i]))
                    ++i;
                if (i == m.size() || m[i] != '=')
                    return false;
                ++i;
                while (i < m.size() && blank(m[i]))
                    ++i;
                if (i == m.size() || (m[i] != '"' && m[i] != '\''))
                    return false;
                const char quote = m[i++];
                // The value ends at the same kind of quote that opened it, so an apostrophe may
                // stand inside double quotes.
                const size_t close = m.find(quote, i);
                if (close == std::string_view::npos)
                    return false;
                // Attributes other than these two are stepped over without decoding their values.
                // A second character attribute is not well-formed XML and is left to the general
                // reader to report.
                if (attr == "character") {
                    if (f.hasCharacter || !decode(m.substr(i, close - i), true, f.character))
                        return false;
                    f.hasCharacter = true;
                } else if (attr == "position") {
                    if (!f.position.empty() || !decode(m.substr(i, close - i), true, f.position))
                        return false;
                }
                i = close + 1;
            }
            if (empty)
                continue;
            // The text runs to the next "<", which can only be markup, because a literal one is
            // written as an entity.
            const size_t lt = m.find('<', i);
            if (lt == std::string_view::npos || !decode(m.substr(i, lt - i), false, f.text))
                return false;
            i = lt;
            // Its own end tag, and nothing nested.
            if (m.substr(i, 2) != "</" || m.substr(i + 2, f.name.size()) != f.name)
                return false;
            i += 2 + f.name.size();
            while (i < m.size() && blank(m[i]))
                ++i;
            // Completes the comparison of the name, which so far checked only its beginning: for
            // the element genre an end tag named genres passes the test above and is refused here
            // at the "s".
            if (i == m.size() || m[i] != '>')
                return false;
            ++i;
        }
    }

    static constexpr size_t kChunk = 1024 * 1024;
    QFile &m_in;
    std::string m_buf;
    size_t m_pos = 0;
    // The outcome of the last read only; read looks at it right after fill has returned false.
    bool m_failed = false;
};

// Empty when the sheet has no such template, which the caller must check before it compares
// hashes.
QByteArray movieTemplates(const QByteArray &sheet)
{
    const qsizetype at = sheet.indexOf(kMovieTemplate);
    return at < 0 ? QByteArray() : sheet.mid(at);
}

}  // namespace

// Changes to the sheet before the movie template, in its styles for example, do not matter; after
// it a single different byte does, line ends included. False also when the file cannot be opened
// or is larger than 1 MB.
bool IsOwnAllMoviesSheet(const QString &sheetPath)
{
    QFile f(sheetPath);
    if (!f.open(QIODevice::ReadOnly) || f.size() > 1024 * 1024)
        return false;
    const QByteArray templates = movieTemplates(f.readAll());
    return !templates.isEmpty() &&
           QCryptographicHash::hash(templates, QCryptographicHash::Sha256).toHex() == QByteArray(kOwnMovieTemplates);
}

// Closes the root right after the head of the report, so no movie is in the result. An empty head
// gives an empty result, not a lone end tag.
QByteArray AllMoviesFrameDocument(const QString &xmlPath)
{
    const QByteArray head = ReportHead(xmlPath);
    return head.isEmpty() ? QByteArray() : head + "</thereport>\r\n";
}

// Streams through the report without keeping it. Returns -1 both when the file cannot be opened
// and when its XML is broken, even if movies were counted before the fault.
qint64 CountReportMovies(const QString &xmlPath)
{
    QFile f(xmlPath);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    QXmlStreamReader x(&f);
    qint64 movies = 0;
    int depth = 0;
    while (!x.atEnd()) {
        switch (x.readNext()) {
        case QXmlStreamReader::StartElement:
            // Only children of the root count, so an element called movies deeper down does not.
            // skipCurrentElement also reads the end tag, which the EndElement case then never
            // sees; that is why depth is lowered here.
            if (++depth == 2) {
                if (x.name() == QLatin1String("movies"))
                    ++movies;
                x.skipCurrentElement();
                --depth;
            }
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
    return x.hasError() ? -1 : movies;
}

// The error pointer must not be null. A cancelled run returns false with an empty error, which is
// how the caller can tell it from a failure. The page is written through QSaveFile, so the file at
// htmlPath is replaced only by a successful commit.
bool WriteAllMoviesPage(const QString &xmlPath, const QString &htmlPath, const QByteArray &head, const QByteArray &tail,
                        PageWork &work, QString *error)
{
    error->clear();
    PageFiles files;
    if (!files.open(xmlPath, htmlPath, head, error))
        return false;
    QFile &in = files.in;
    QSaveFile &out = files.out;
    std::string &page = files.page;
    work.size = in.size();
    const auto flush = [&files](bool always) { return files.flush(always); };

    // The program's own report straight from its bytes; anything unusual through the
    // general XML reader, from the start.
    PlainReport plain(in);
    // A failed flush makes the callback return false, which ends the reading with Failed.
    const PlainReport::Result result = plain.read(work, [&](const std::vector<Field> &movie, size_t n) {
        appendMovie(page, movie, n);
        return flush(false);
    });
    if (result == PlainReport::Cancelled) {
        out.cancelWriting();
        return false;
    }
    if (result == PlainReport::Done || result == PlainReport::Failed) {
        // Failed with no error on the input means that writing the page failed; that case goes on
        // below and reports the error of the output file.
        if (result == PlainReport::Failed && in.error() != QFileDevice::NoError) {
            out.cancelWriting();
            *error = QStringLiteral("Unable to read %1: %2").arg(xmlPath, in.errorString());
            return false;
        }
        page.append(tail.constData(), size_t(tail.size()));
        // The end is flushed only after Done. Otherwise commit is not reached, and QSaveFile
        // discards its temporary file when files goes out of scope.
        const bool written = result == PlainReport::Done && flush(true);
        work.read.store(work.size, std::memory_order_relaxed);
        if (!written || !out.commit()) {
            *error = out.errorString();
            return false;
        }
        return true;
    }
    // The quick reader may have added movies to the page and written some of them out. The text
    // goes back to the bare head, the input to its start and the output to nothing; otherwise
    // those movies would appear twice.
    page.assign(head.constData(), size_t(head.size()));
    if (!in.seek(0) || !out.seek(0) || !out.resize(0)) {
        out.cancelWriting();
        *error = out.errorString();
        return false;
    }

    QXmlStreamReader x(&in);
    std::vector<Field> fields;
    size_t count = 0;
    int depth = 0;
    bool ok = true;
    while (ok && !x.atEnd()) {
        const QXmlStreamReader::TokenType token = x.readNext();
        // Sees only the end of the root, since the elements inside it are read to their end
        // further down.
        if (token == QXmlStreamReader::EndElement) {
            --depth;
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        if (++depth == 1)
            continue;  // the root
        // Passes over a child of the root that is not a movie together with all it contains; its
        // end tag is consumed, so depth is lowered by hand.
        if (depth > 2 || x.name() != QLatin1String("movies")) {
            x.skipCurrentElement();
            --depth;
            continue;
        }
        if (work.cancel.load(std::memory_order_relaxed)) {
            out.cancelWriting();
            return false;
        }
        // One movie: each element in it with its text.
        count = 0;
        // Returns false at the end tag of the movie, or on an error, which is checked after the
        // loop.
        while (x.readNextStartElement()) {
            if (fields.size() == count)
                fields.emplace_back();
            Field &f = fields[count++];
            f.name = x.name().toString().toStdString();
            // Taken before readElementText, which moves the reader on to the end tag. That call
            // also joins the text of nested elements: a plot of "A ", a nested "big" and " day" is
            // kept as "A big day".
            const QXmlStreamAttributes attributes = x.attributes();
            f.hasCharacter = attributes.hasAttribute(QLatin1String("character"));
            f.character = f.hasCharacter ? attributes.value(QLatin1String("character")).toString().toStdString() : std::string();
            f.position = attributes.value(QLatin1String("position")).toString().toStdString();
            f.text = x.readElementText(QXmlStreamReader::IncludeChildElements).toStdString();
        }
        --depth;  // the movie's end was read
        // A movie broken off in the middle is not added; the error is reported after the loop.
        if (x.hasError())
            break;
        appendMovie(page, fields, count);
        ok = flush(false);
        // The reader takes the file in blocks, so this position runs a little ahead of the movie
        // just written; it serves only as progress.
        work.read.store(in.pos(), std::memory_order_relaxed);
    }
    if (x.hasError()) {
        out.cancelWriting();
        *error = QStringLiteral("The report %1 could not be read: %2 (line %3)")
                     .arg(xmlPath, x.errorString())
                     .arg(x.lineNumber());
        return false;
    }
    page.append(tail.constData(), size_t(tail.size()));
    // After a failed flush in the loop nothing more is written, and the commit below is skipped.
    ok = ok && flush(true);
    work.read.store(work.size, std::memory_order_relaxed);
    if (!ok || !out.commit()) {
        *error = out.errorString();
        return false;
    }
    return true;
}

} // namespace vnpages
