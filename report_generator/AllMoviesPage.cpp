#include "report_generator/AllMoviesPage.h"

#include <QCryptographicHash>
#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <QXmlStreamReader>

#include <cstring>
#include <string>
#include <vector>

namespace vnpages {

namespace {

// The SHA-256 of the program's sheet from its movie template to its end: what the writer
// below does for each movie. A change of the template changes it (and the golden test of
// the page tells whether the writer still agrees).
constexpr char kOwnMovieTemplates[] = "027003b1e221636cb72be50eb6a96bf215e22264cda44a4442667ae53b2ddf88";
constexpr char kMovieTemplate[] = "<xsl:template match=\"movies\">";

// As the page's HTML writes text: the three markup characters escaped, the rest as UTF-8.
void appendText(std::string &out, QStringView text)
{
    const QByteArray utf8 = text.toUtf8();
    for (const char c : utf8) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += c;
        }
    }
}

// The labels of the catalogue's columns, by element name.
const QHash<QString, const char *> &columnLabels()
{
    static const QHash<QString, const char *> labels{
        {QStringLiteral("id"), "ID"},
        {QStringLiteral("owner"), "Owner"},
        {QStringLiteral("genre"), "Genre"},
        {QStringLiteral("presentation"), "Presentation"},
        {QStringLiteral("movietype"), "Movie type"},
        {QStringLiteral("studio"), "Studio"},
        {QStringLiteral("format"), "Format"},
        {QStringLiteral("runningtime"), "Running time"},
        {QStringLiteral("plot"), "Plot"},
        {QStringLiteral("rating"), "Rating"},
        {QStringLiteral("language"), "Language"},
        {QStringLiteral("color"), "In colour"},
        {QStringLiteral("edition"), "Edition"},
        {QStringLiteral("region"), "Region"},
        {QStringLiteral("side"), "Sides"},
        {QStringLiteral("layer"), "Layers"},
        {QStringLiteral("status"), "Status"},
        {QStringLiteral("soundcert"), "Sound"},
        {QStringLiteral("closecaptioning"), "Closed captions"},
        {QStringLiteral("subtitles"), "Subtitles"},
        {QStringLiteral("purchasedate"), "Purchase date"},
        {QStringLiteral("purchaseprice"), "Purchase price"},
        {QStringLiteral("replacementcost"), "Replacement cost"},
        {QStringLiteral("purchasecondition"), "Purchase condition"},
        {QStringLiteral("yourrating"), "Your rating"},
        {QStringLiteral("website"), "Web site"},
        {QStringLiteral("additionalinfo"), "Notes"},
        {QStringLiteral("upc"), "UPC"},
        {QStringLiteral("frontcoverid"), "Front cover"},
        {QStringLiteral("backcoverid"), "Back cover"},
        {QStringLiteral("modified"), "Modified"},
        {QStringLiteral("uploaded"), "Uploaded"},
    };
    return labels;
}

// A crew element's label: the positions the catalogue starts with as the user knows them,
// any other split into words where a capital follows a small letter, and before "by".
QString positionLabel(const QString &name)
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
    if (const auto it = known.constFind(name); it != known.constEnd())
        return *it;
    QString t = name;
    t.remove(QLatin1Char('_'));
    const bool by = t.size() > 2 && t.endsWith(QLatin1String("by"));
    if (by)
        t.chop(2);
    QString out;
    out.reserve(t.size() + 8);
    const auto small = [](QChar c) { return c >= QLatin1Char('a') && c <= QLatin1Char('z'); };
    const auto capital = [](QChar c) { return c >= QLatin1Char('A') && c <= QLatin1Char('Z'); };
    for (qsizetype i = 0; i < t.size(); ++i) {
        if (i > 0 && small(t.at(i - 1)) && capital(t.at(i)))
            out += QLatin1Char(' ');
        out += t.at(i);
    }
    if (by)
        out += QLatin1String(" by");
    return out;
}

// A column's value as the page shows it: status codes and yes/no in words.
void appendValue(std::string &out, const QString &name, const QString &value)
{
    if (name == QLatin1String("status")) {
        static const char *const statuses[][2] = {{"1", "In Library"}, {"0", "Borrowed"}, {"-1", "Ordered"}, {"-2", "Desired"}};
        for (const auto &s : statuses) {
            if (value == QLatin1String(s[0])) {
                out += s[1];
                return;
            }
        }
    }
    if (value == QLatin1String("True"))
        out += "Yes";
    else if (value == QLatin1String("False"))
        out += "No";
    else
        appendText(out, value);
}

struct Field {
    QString name, text, character;
    bool hasCharacter = false;
};

const char kNbsp[] = "\xC2\xA0";

void appendMovie(std::string &out, const std::vector<Field> &fields, size_t count)
{
    // The catalogue's columns come first and end with "uploaded"; crew elements follow the cast.
    size_t columns = 0;
    bool uploaded = false;
    for (size_t i = 0; i < count; ++i) {
        if (fields[i].name == QLatin1String("uploaded")) {
            columns = i + 1;  // the last one's place, as its preceding elements count
            uploaded = true;
        }
    }
    if (!uploaded) {
        for (size_t i = 0; i < count; ++i)
            if (fields[i].name != QLatin1String("actors"))
                ++columns;
    }
    const Field *title = nullptr, *year = nullptr;
    bool cast = false;
    for (size_t i = 0; i < count; ++i) {
        if (!title && fields[i].name == QLatin1String("title"))
            title = &fields[i];
        if (!year && fields[i].name == QLatin1String("yearreleased"))
            year = &fields[i];
        cast = cast || fields[i].name == QLatin1String("actors");
    }
    out += "<p class=\"movie\">";
    out += kNbsp;
    if (title)
        appendText(out, title->text);
    if (year && !year->text.isEmpty()) {
        out += " (";
        appendText(out, year->text);
        out += ")";
    }
    out += "</p>\n";
    const auto &labels = columnLabels();
    for (size_t i = 0; i < count && i < columns; ++i) {
        const Field &f = fields[i];
        if (f.text.isEmpty() || f.name == QLatin1String("title") || f.name == QLatin1String("yearreleased") ||
            f.name == QLatin1String("actors"))
            continue;
        out += "<p class=\"item\">";
        out += kNbsp;
        out += "<b>";
        if (const auto it = labels.constFind(f.name); it != labels.constEnd())
            out += *it;
        else
            appendText(out, f.name);
        out += ":</b> ";
        appendValue(out, f.name, f.text);
        out += "</p>\n";
    }
    if (cast) {
        out += "<p class=\"item\">";
        out += kNbsp;
        out += "<b>Cast:</b> ";
        bool first = true;
        for (size_t i = 0; i < count; ++i) {
            const Field &f = fields[i];
            if (f.name != QLatin1String("actors"))
                continue;
            if (!first)
                out += "; ";
            first = false;
            appendText(out, f.text);
            if (f.hasCharacter && !f.character.isEmpty()) {
                out += " as <i>";
                appendText(out, f.character);
                out += "</i>";
            }
        }
        out += "</p>\n";
    }
    for (size_t i = columns; i < count; ++i) {
        const Field &f = fields[i];
        if (f.name == QLatin1String("actors"))
            continue;
        out += "<p class=\"item\">";
        out += kNbsp;
        out += "<b>";
        appendText(out, positionLabel(f.name));
        out += ":</b> ";
        appendText(out, f.text);
        out += "</p>\n";
    }
}

QByteArray movieTemplates(const QByteArray &sheet)
{
    const qsizetype at = sheet.indexOf(kMovieTemplate);
    return at < 0 ? QByteArray() : sheet.mid(at);
}

} // namespace

bool IsOwnAllMoviesSheet(const QString &sheetPath)
{
    QFile f(sheetPath);
    if (!f.open(QIODevice::ReadOnly) || f.size() > 1024 * 1024)
        return false;
    const QByteArray templates = movieTemplates(f.readAll());
    return !templates.isEmpty() &&
           QCryptographicHash::hash(templates, QCryptographicHash::Sha256).toHex() == QByteArray(kOwnMovieTemplates);
}

QByteArray AllMoviesFrameDocument(const QString &xmlPath)
{
    QFile f(xmlPath);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // The head is a few lines: the declaration, the style sheet and the root's start tag.
    const QByteArray start = f.read(64 * 1024);
    const qsizetype root = start.indexOf("<thereport>");
    if (root < 0)
        return {};
    return start.left(root + qsizetype(std::strlen("<thereport>"))) + "\r\n</thereport>\r\n";
}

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

bool WriteAllMoviesPage(const QString &xmlPath, const QString &htmlPath, const QByteArray &head, const QByteArray &tail,
                        PageWork &work, QString *error)
{
    error->clear();
    QFile in(xmlPath);
    if (!in.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("Unable to read %1: %2").arg(xmlPath, in.errorString());
        return false;
    }
    work.size = in.size();
    QSaveFile out(htmlPath);
    if (!out.open(QIODevice::WriteOnly)) {
        *error = out.errorString();
        return false;
    }
    std::string page(head.constData(), size_t(head.size()));
    const auto flush = [&](bool always) {
        if (!always && page.size() < 1024 * 1024)
            return true;
        const bool ok = out.write(page.data(), qint64(page.size())) == qint64(page.size());
        page.clear();
        return ok;
    };

    QXmlStreamReader x(&in);
    std::vector<Field> fields;
    size_t count = 0;
    int depth = 0;
    bool ok = true;
    while (ok && !x.atEnd()) {
        const QXmlStreamReader::TokenType token = x.readNext();
        if (token == QXmlStreamReader::EndElement) {
            --depth;
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        if (++depth == 1)
            continue;  // the root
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
        while (x.readNextStartElement()) {
            if (fields.size() == count)
                fields.emplace_back();
            Field &f = fields[count++];
            f.name = x.name().toString();
            const QXmlStreamAttributes attributes = x.attributes();
            f.hasCharacter = attributes.hasAttribute(QLatin1String("character"));
            f.character = f.hasCharacter ? attributes.value(QLatin1String("character")).toString() : QString();
            f.text = x.readElementText(QXmlStreamReader::IncludeChildElements);
        }
        --depth;  // the movie's end was read
        if (x.hasError())
            break;
        appendMovie(page, fields, count);
        ok = flush(false);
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
    ok = ok && flush(true);
    work.read.store(work.size, std::memory_order_relaxed);
    if (!ok || !out.commit()) {
        *error = out.errorString();
        return false;
    }
    return true;
}

} // namespace vnpages
