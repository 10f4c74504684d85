#include "movie_lookup/CSearch.h"

#include "catalog/Schema.h"
#include "catalog/SearchStatement.h"
#include "core/Database.h"
#include "core/ForeignFile.h"
#include "core/RunLog.h"
#include "movie_lookup/CopyProgressWindow.h"
#include "movie_lookup/LookupHttp.h"
#include "movie_lookup/frmLookupProgress.h"
#include "movie_lookup/frmSelectMovie.h"
#include "platform/Folders.h"
#include "platform/MessageBox.h"
#include "platform/EventPump.h"
#include "platform/XmlLoader.h"

#include <QApplication>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QSqlError>
#include <QSqlQuery>

#include <libxml/tree.h>

#include <exception>
#include <optional>

namespace {

// The component's state: one copy for every object on the caller's thread.
struct SearchState {
    QVector<MovieData> FoundMovies;
    qint32 SelectedMovie = 0;
    bool lookupRunning = false;  // a lookup (with its choice window) is in progress
};

SearchState &mdlSearch()
{
    static SearchState s;
    return s;
}

// Marks a lookup as running; a lookup started while another runs (from the events that
// a long lookup lets through) finds the mark taken and gives an empty result at once.
class LookupScope {
public:
    LookupScope() : m_owner(!mdlSearch().lookupRunning) { mdlSearch().lookupRunning = true; }
    ~LookupScope()
    {
        if (m_owner)
            mdlSearch().lookupRunning = false;
    }
    bool nested() const { return !m_owner; }

private:
    bool m_owner;
};

const QString kClass = QStringLiteral("CSearch");
const QByteArray kNoTitles = QByteArrayLiteral("No Titles Found.");

// Offers the records that hold a movie and builds the result from the user's choice;
// empties the found list in every case.
MovieData offerChoiceAndBuildResult()
{
    SearchState &s = mdlSearch();
    s.SelectedMovie = -1;
    if (!s.FoundMovies.isEmpty()) {
        frmSelectMovie window(s.FoundMovies, QApplication::activeWindow());
        s.SelectedMovie = window.offerChoice();
    }
    MovieData result = s.SelectedMovie >= 0 && s.SelectedMovie < s.FoundMovies.size()
                           ? s.FoundMovies.at(s.SelectedMovie)
                           : MovieData::blank();
    s.FoundMovies.clear();
    return result;
}

QString utf8(const xmlChar *text)
{
    return text ? QString::fromUtf8(reinterpret_cast<const char *>(text)) : QString();
}

// What one answer may hold; more is refused and logged. Fields are cut to their catalogue
// column's length; a plot (a memo column) to what the editor's plot box takes. Values of the
// lookup lists (studio, genre, crew position ...) are kept whole up to kLongestListValue: a
// cut one would join its list half-written, while a whole one that its column cannot hold is
// refused by whoever takes it, as a value of the reference database is.
constexpr int kMostHits = 200;
constexpr int kLongestListValue = 255;
constexpr int kMostPeople = 200;       // cast or crew entries of one hit
constexpr int kMostAttributes = 64;    // on any one element
constexpr int kLongestMemo = 32768;
constexpr int kLongestNumberText = 10; // the year, a number column

int columnLength(const char *table, const char *column)
{
    const int n = TextColumnSize(QLatin1String(table), QLatin1String(column));
    return n > 0 ? n : kLongestMemo;
}

// What was refused while reading one answer, logged once at its end.
struct Refusals {
    QHash<QString, int> cutFields;  // field name -> how often it was cut
    int droppedHits = 0;
    int droppedCast = 0;
    int droppedCrew = 0;

    bool any() const { return !cutFields.isEmpty() || droppedHits || droppedCast || droppedCrew; }
    // `source` names what held too much: an answer, the reference database.
    QString text(const QString &source = QStringLiteral("The answer")) const
    {
        QStringList parts;
        QStringList fields = cutFields.keys();
        fields.sort();
        for (const QString &f : std::as_const(fields))
            parts << QStringLiteral("%1 cut to its length (%2x)").arg(f).arg(cutFields.value(f));
        if (droppedHits)
            parts << QStringLiteral("%1 movies beyond the first %2 dropped").arg(droppedHits).arg(kMostHits);
        if (droppedCast)
            parts << QStringLiteral("%1 cast entries beyond %2 per movie dropped").arg(droppedCast).arg(kMostPeople);
        if (droppedCrew)
            parts << QStringLiteral("%1 crew entries beyond %2 per movie dropped").arg(droppedCrew).arg(kMostPeople);
        return source + QStringLiteral(" held more than a movie may: ") + parts.join(QStringLiteral("; ")) +
               QLatin1Char('.');
    }
};

// The answer as UTF-8 that libxml2 reads without a declaration: decoded by its byte-order
// mark or declared encoding (UTF-8 when it names none or one we cannot decode), invalid
// sequences and escapes of lone UTF-16 halves as U+FFFD, NULs removed. The parser never
// decodes an answer itself, so what is checked before parsing is what it reads.
QByteArray cleanAnswer(const QByteArray &raw)
{
    static const QRegularExpression declaration(QStringLiteral("^\\s*<\\?xml[^>]*\\?>"));
    static const QRegularExpression declared(QStringLiteral("encoding\\s*=\\s*[\"']([A-Za-z0-9._-]+)"));
    std::optional<QStringConverter::Encoding> encoding = QStringConverter::encodingForData(raw);
    QStringDecoder decode;
    QByteArray rest = raw;
    if (!encoding) {
        // The declaration is read as ASCII and dropped; the encoding it names reads the rest.
        QString name = QStringLiteral("utf-8");
        const QRegularExpressionMatch d = declaration.match(QString::fromLatin1(raw.left(400)));
        if (d.hasMatch()) {
            const QRegularExpressionMatch e = declared.match(d.captured(0));
            if (e.hasMatch())
                name = e.captured(1).toLower();
            rest = raw.mid(d.capturedEnd(0));
        }
        if (name == QLatin1String("iso-8859-1") || name == QLatin1String("latin1") ||
            name == QLatin1String("latin-1") || name == QLatin1String("us-ascii"))
            encoding = QStringConverter::Latin1;
        else if (name != QLatin1String("utf-8") && name != QLatin1String("utf8"))
            decode = QStringDecoder(name.toLatin1().constData(), QStringConverter::Flag::Stateless);
        if (!encoding && !decode.isValid())
            encoding = QStringConverter::Utf8;
    }
    if (encoding)
        decode = QStringDecoder(*encoding, QStringConverter::Flag::Stateless);
    QString text = decode(rest);
    text.remove(QChar(u'\0'));
    // The UTF-16 decoder keeps a lone half of a pair; it would become "?" in UTF-8.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (text.at(i).isSurrogate())
            text[i] = QChar(QChar::ReplacementCharacter);
    }
    static const QRegularExpression badEscapes(QStringLiteral(
        "&#(?:[xX]0*[dD][89a-fA-F][0-9a-fA-F]{2}|0*(?:5529[6-9]|55[3-9][0-9]{2}|56[0-9]{3}|57[0-2][0-9]{2}|"
        "573[0-3][0-9]|5734[0-3]));"));
    text.replace(badEscapes, QStringLiteral("&#xFFFD;"));
    static const QRegularExpression nulEscapes(QStringLiteral("&#(?:[xX]0+|0+);"));
    text.remove(nulEscapes);
    text.remove(declaration);  // one behind a byte-order mark
    return text.toUtf8();
}

// Whether the answer declares a document type before its first element. A document type can
// declare entities and default attributes that cost the parser far more than the answer's size,
// and no answer needs one.
bool declaresDocumentType(const QByteArray &xml)
{
    qsizetype i = 0;
    for (;;) {
        while (i < xml.size() && (xml[i] == ' ' || xml[i] == '\t' || xml[i] == '\r' || xml[i] == '\n'))
            ++i;
        const QByteArrayView rest = QByteArrayView(xml).sliced(i);
        if (rest.startsWith("<?") || rest.startsWith("<!--")) {
            const bool pi = rest.startsWith("<?");
            const qsizetype end = xml.indexOf(pi ? "?>" : "-->", i + (pi ? 2 : 4));
            if (end < 0)
                return false;
            i = end + (pi ? 2 : 3);
            continue;
        }
        return rest.size() >= 9 && rest.first(9).toByteArray().toUpper() == "<!DOCTYPE";
    }
}

// An element with more attributes than any answer needs makes the parser crawl (it checks
// each new attribute against the earlier ones); such an answer is refused before parsing.
bool tooManyAttributes(const QByteArray &xml)
{
    const char *p = xml.constData();
    const char *end = p + xml.size();
    bool inTag = false;
    char quote = 0;
    int count = 0;
    for (; p < end; ++p) {
        const char c = *p;
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (!inTag) {
            if (c == '<') {
                inTag = true;
                count = 0;
            }
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '=') {
            if (++count > kMostAttributes)
                return true;
        } else if (c == '>') {
            inTag = false;
        }
    }
    return false;
}

// The text of a node's content: text and CDATA below it. Entity references are neither
// fetched nor expanded: they contribute nothing.
void appendText(const xmlNode *first, QString &out)
{
    for (const xmlNode *c = first; c; c = c->next) {
        if (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE)
            out += utf8(c->content);
        else if (c->type == XML_ELEMENT_NODE)
            appendText(c->children, out);
    }
}

QString textOf(const xmlNode *n)
{
    QString out;
    appendText(n->children, out);
    return out;
}

bool firstAttribute(const xmlNode *n, QString *value)
{
    if (!n->properties)
        return false;
    value->clear();
    appendText(n->properties->children, *value);
    return true;
}

bool hasElementChildren(const xmlNode *n)
{
    for (const xmlNode *c = n->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE)
            return true;
    return false;
}

// Every element named "movie" at any depth, in document order.
void collectHits(xmlNode *first, QVector<xmlNode *> &hits)
{
    for (xmlNode *n = first; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE)
            continue;
        if (xmlStrcmp(n->name, reinterpret_cast<const xmlChar *>("movie")) == 0)
            hits.append(n);
        collectHits(n->children, hits);
    }
}

// The entry that the next person fills: the last one when its name is still empty.
PositionBreakdown &nextEntry(QVector<PositionBreakdown> &list)
{
    if (list.isEmpty() || !list.last().theName.isEmpty())
        list.append(PositionBreakdown{});
    return list.last();
}

// `value` cut to `most` characters (never between the halves of a pair), counted as refused.
QString bounded(QString value, int most, const char *field, Refusals &refused)
{
    if (value.size() > most) {
        qsizetype n = most;
        if (n > 0 && value.at(n - 1).isHighSurrogate())
            --n;
        value.truncate(n);
        ++refused.cutFields[QLatin1String(field)];
    }
    return value;
}

// The longest text each place of a record takes: a field its catalogue column, a list value
// kLongestListValue (a crew position is one, of the job functions' list), the plot what the
// plot box takes.
struct FieldLengths {
    int title = columnLength("Vondrel", "Title"), runningTime = columnLength("Vondrel", "RunningTime"),
        plot = std::min(columnLength("Vondrel", "Plot"), kLongestMemo), upc = columnLength("Vondrel", "UPC"),
        actor = columnLength("ActorCharacterList", "ActorName"),
        character = columnLength("ActorCharacterList", "CharacterName"), person = columnLength("PeopleList", "Name"),
        position = kLongestListValue;
};

const FieldLengths &lengths()
{
    static const FieldLengths l;
    return l;
}

// Puts a text field into the record, bounded; false for a name that is no text field.
bool setTextField(MovieData &m, const QString &name, const QString &text, Refusals &refused)
{
    const FieldLengths &l = lengths();
    struct Field {
        const char *names[3];  // the first names it; nullptr ends the list
        QString MovieData::*member;
        int most;
        const char *logged;
    };
    const Field fields[] = {
        {{"title"}, &MovieData::theTitle, l.title, "title"},
        {{"yearreleased"}, &MovieData::theYearReleased, kLongestNumberText, "yearreleased"},
        {{"genre", "genres"}, &MovieData::theGenre, kLongestListValue, "genre"},
        {{"presentation", "presentations"}, &MovieData::thePresentation, kLongestListValue, "presentation"},
        {{"studio", "studios"}, &MovieData::theStudio, kLongestListValue, "studio"},
        {{"format", "formats"}, &MovieData::theFormat, kLongestListValue, "format"},
        {{"runningtime"}, &MovieData::theRunningTime, l.runningTime, "runningtime"},
        {{"plot"}, &MovieData::thePlot, l.plot, "plot"},
        {{"rating"}, &MovieData::theRating, kLongestListValue, "rating"},
        {{"language", "languages"}, &MovieData::theLanguage, kLongestListValue, "language"},
        {{"sides", "side"}, &MovieData::theSides, kLongestListValue, "sides"},
        {{"layers", "layer"}, &MovieData::theLayers, kLongestListValue, "layers"},
        {{"sounds", "sound", "soundcert"}, &MovieData::theSounds, kLongestListValue, "sounds"},
        {{"upc"}, &MovieData::theUPC, l.upc, "upc"},
    };
    for (const Field &f : fields)
        for (const char *n : f.names)
            if (n && name == QLatin1String(n)) {
                m.*f.member = bounded(text, f.most, f.logged, refused);
                return true;
            }
    return false;
}

// A cast entry's name and character, or a crew entry's name and position, bounded.
PositionBreakdown castEntry(const QString &name, const QString &character, Refusals &refused)
{
    return {bounded(name, lengths().actor, "actor", refused), bounded(character, lengths().character, "character", refused)};
}
PositionBreakdown crewEntry(const QString &name, const QString &position, Refusals &refused)
{
    return {bounded(name, lengths().person, "crew name", refused),
            bounded(position, lengths().position, "position", refused)};
}

void applyField(MovieData &m, const xmlNode *e, Refusals &refused)
{
    const QString name = utf8(e->name);
    QString text = textOf(e);
    if (name != QLatin1String("upc") && setTextField(m, name, text, refused))
        return;
    // Flags read only a few letters; the rest is not kept anywhere.
    const QString flag = text.left(64);
    auto is = [&name](std::initializer_list<const char *> names) {
        for (const char *n : names)
            if (name == QLatin1String(n))
                return true;
        return false;
    };
    if (is({"color"}))
        m.InColor = CSearch::TextToBoolean(flag);
    else if (is({"subtitles", "subtitle"}))
        m.SubTitles = CSearch::TextToBoolean(flag);
    else if (is({"closecaptioning"}))
        m.CloseCaptioning = CSearch::TextToBoolean(flag);
    else if (is({"actor", "actors"})) {
        if (m.theActors.size() >= kMostPeople && !m.theActors.last().theName.isEmpty()) {
            ++refused.droppedCast;
            return;
        }
        PositionBreakdown &p = nextEntry(m.theActors);
        QString characterText;
        firstAttribute(e, &characterText);
        const PositionBreakdown bound = castEntry(text, characterText, refused);
        p.theName = bound.theName;
        if (e->properties)
            p.thePosition = bound.thePosition;
    } else {
        if (m.thePeople.size() >= kMostPeople && !m.thePeople.last().theName.isEmpty()) {
            ++refused.droppedCrew;
            return;
        }
        PositionBreakdown &p = nextEntry(m.thePeople);
        QString positionText;
        if (!firstAttribute(e, &positionText))
            positionText = name;
        p = crewEntry(text, positionText.replace(QLatin1Char('_'), QLatin1Char(' ')), refused);
    }
}

QString columnText(const QVariant &v)
{
    return v.isNull() ? QString() : v.toString();
}

// Yes/no columns hold -1/0 (any non-zero is yes); a Null is no.
bool columnBoolean(const QVariant &v, const char *column, QString *error)
{
    if (v.isNull())
        return false;
    bool ok = false;
    const double number = v.toString().trimmed().toDouble(&ok);
    if (ok)
        return number != 0;
    const QString t = v.toString().trimmed();
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 || t.compare(QLatin1String("Yes"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0 || t.compare(QLatin1String("No"), Qt::CaseInsensitive) == 0)
        return false;
    if (error->isEmpty())
        *error = QStringLiteral("The value \"%1\" of column %2 is not a yes/no value.").arg(t, QLatin1String(column));
    return false;
}

// Runs one exchange with a progress window and Cancel (Escape); the window's Cancel ends
// the transfer at once.
LookupHttp::Reply postWithProgress(LookupHttp &http, const QString &path, const QByteArray &body, const QString &what)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return http.post(path, body);
    LookupHttp::Outcome outcome;
    QString why;
    const QString address = LookupHttp::serviceAddress(&outcome, &why);
    if (address.isEmpty())
        return http.post(path, body);  // says why without a window
    frmLookupProgress window(QStringLiteral("Asking the movie data service at %1 for \"%2\"...").arg(address, what.left(80)),
                             QApplication::activeWindow());
    QObject::connect(&window, &frmLookupProgress::cancelRequested, &window, [&http] { http.cancel(); });
    window.show();
    LookupHttp::Reply reply = http.post(path, body);
    window.hide();
    return reply;
}

} // namespace

CSearch::CSearch(const QString &referenceFile)
    : m_ReferenceConnectString(referenceFile), m_http(std::make_unique<LookupHttp>())
{
}

CSearch::~CSearch() = default;

const QVector<MovieData> &CSearch::FoundMovies()
{
    return mdlSearch().FoundMovies;
}

qint32 CSearch::SelectedMovie()
{
    return mdlSearch().SelectedMovie;
}

void CSearch::RecordLog(const QString &theProcedure, const QString &theText, LogLevel Flags)
{
    ::RecordLog(kClass, theProcedure, theText, Flags, false, false);
}

bool CSearch::TextToBoolean(const QString &text)
{
    return text != QLatin1String("0") && !text.contains(QLatin1Char('f'), Qt::CaseInsensitive);
}

void CSearch::Cancel()
{
    m_http->cancel();
}

bool CSearch::SendData(const MovieData &theData)
{
    m_lastSend = SendFailure{};
    if (theData.theTitle.isEmpty() || theData.theActors.isEmpty() || theData.thePeople.isEmpty()) {
        m_lastSend.why = theData.theTitle.isEmpty() ? QStringLiteral("A movie without a title is not sent.")
                                                    : QStringLiteral("A movie record without its cast or crew list is not sent.");
        return false;
    }
    try {
        QByteArray body;
        auto segment = [&body](const QByteArray &key, const QString &value) {
            body += key;
            body += '=';
            body += LookupHttp::encodeFormValue(value);
            body += '&';
        };
        auto boolean = [](bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); };
        segment("title", theData.theTitle);
        // The service takes a missing year under its own key.
        if (theData.theYearReleased.isEmpty())
            segment("year", QStringLiteral("0"));
        else
            segment("yearreleased", theData.theYearReleased);
        segment("genre", theData.theGenre);
        segment("presentation", theData.thePresentation);
        segment("studio", theData.theStudio);
        segment("format", theData.theFormat);
        segment("runningtime", theData.theRunningTime.isEmpty() ? QStringLiteral("0") : theData.theRunningTime);
        segment("plot", theData.thePlot);
        segment("rating", theData.theRating);
        segment("language", theData.theLanguage);
        segment("color", boolean(theData.InColor));
        segment("side", theData.theSides);
        segment("layer", theData.theLayers);
        segment("soundCert", theData.theSounds);
        segment("closecaptioning", boolean(theData.CloseCaptioning));
        segment("subtitles", boolean(theData.SubTitles));
        // At most 31 entries of each list; a list whose first name is empty sends nothing.
        auto people = [&segment](const QVector<PositionBreakdown> &list, const QByteArray &nameKey,
                                 const QByteArray &positionKey) {
            if (list.first().theName.isEmpty())
                return;
            for (qsizetype k = 0; k < list.size() && k <= 30; ++k) {
                const QByteArray index = QByteArray::number(k);
                segment(nameKey + index, list.at(k).theName);
                segment(positionKey + index, list.at(k).thePosition);
            }
        };
        people(theData.theActors, "actor", "character");
        people(theData.thePeople, "people", "position");

        const LookupHttp::Reply reply = m_http->post(QStringLiteral("/prog/add.phtml"), body);
        if (reply.ok())
            return true;
        m_lastSend.why = reply.failureText();
        m_lastSend.serviceDown = reply.outcome == LookupHttp::Outcome::NoService ||
                                 reply.outcome == LookupHttp::Outcome::BadAddress ||
                                 reply.outcome == LookupHttp::Outcome::Failed;
        m_lastSend.cancelled = reply.outcome == LookupHttp::Outcome::Cancelled;
        return false;
    } catch (const std::exception &e) {
        m_lastSend.why = QString::fromLocal8Bit(e.what());
        return false;
    }
}

MovieData CSearch::RetrieveData(const QString &theTitle, const QString &theUPC)
{
    if (theTitle.isEmpty() && theUPC.isEmpty())
        return MovieData::blank();
    LookupScope scope;
    if (scope.nested())
        return MovieData::blank();
    SearchState &s = mdlSearch();
    try {
        s.SelectedMovie = -1;
        s.FoundMovies = {MovieData::blank()};

        QByteArray body;
        if (!theTitle.isEmpty())
            body += "title=" + LookupHttp::encodeFormValue(theTitle);
        if (!theUPC.isEmpty())
            body += (body.isEmpty() ? "upc=" : "&upc=") + LookupHttp::encodeFormValue(theUPC);

        const LookupHttp::Reply reply = postWithProgress(*m_http, QStringLiteral("/prog/retrieve.phtml"), body,
                                                         theTitle.isEmpty() ? theUPC : theTitle);
        const auto failed = [&s](const QString &shown) {
            platform::MessageBox::show(shown, QStringLiteral("Vondrel - Online Lookup"), platform::MsgIcon::Exclamation);
            s.FoundMovies.clear();
            return MovieData::blank();
        };
        switch (reply.outcome) {
        case LookupHttp::Outcome::NoService:
        case LookupHttp::Outcome::BadAddress:
            RecordLog(QStringLiteral("RetrieveData"), reply.error, LogLevel::Warning);
            return failed(reply.error + QStringLiteral("\r\nSet the address of the movie data service "
                                                       "as \"LookupServer\" in the settings file."));
        case LookupHttp::Outcome::Cancelled:
            s.FoundMovies.clear();
            return MovieData::blank();
        case LookupHttp::Outcome::Failed:
            RecordLog(QStringLiteral("RetrieveData"), reply.failureText(), LogLevel::Warning);
            return failed(reply.failureText());
        case LookupHttp::Outcome::Answered:
            break;
        }
        // An error page of the service is a failure, not a list of movies.
        if (!reply.ok()) {
            RecordLog(QStringLiteral("RetrieveData"), reply.failureText(), LogLevel::Warning);
            return failed(reply.failureText());
        }
        return readAnswer(reply.body, reply.address);
    } catch (const std::exception &) {
        s.FoundMovies.clear();
        return MovieData::blank();
    }
}

MovieData CSearch::readAnswer(const QByteArray &answerBytes, const QString &address)
{
    SearchState &s = mdlSearch();
    QByteArray answer = answerBytes;
    if (answer.contains("<b>Warning</b>")) {
        RecordLog(QStringLiteral("Retrieve Data"),
                  QStringLiteral("\r\n") + QString::fromUtf8(answer) + QStringLiteral("\r\n"), LogLevel::Error);
        answer = kNoTitles;
        s.SelectedMovie = -1;
    }
    if (answer == kNoTitles) {
        platform::MessageBox::show(QStringLiteral("I'm sorry... But I currently don't have that movie listed.\r\n"
                                                  "You can enter less information, and I might have a match "
                                                  "(could be misspelled)"),
                                   QStringLiteral("Movie Not listed"), platform::MsgIcon::Information);
        s.FoundMovies.clear();
        return MovieData::blank();
    }

    const QString unreadable = QStringLiteral("The answer of the movie data service at %1 could not be read: %2");
    const QByteArray xml = cleanAnswer(answer);
    if (declaresDocumentType(xml)) {
        const QString refused = QStringLiteral("The answer of the movie data service at %1 was refused: it declares a "
                                               "document type, which no answer may.")
                                    .arg(address);
        RecordLog(QStringLiteral("RetrieveData"), refused, LogLevel::Warning);
        platform::MessageBox::show(refused, QStringLiteral("Vondrel - Online Lookup"), platform::MsgIcon::Exclamation);
        s.FoundMovies.clear();
        return MovieData::blank();
    }
    QString why;
    xmlDocPtr doc = nullptr;
    if (tooManyAttributes(xml))
        why = QStringLiteral("an element has more than %1 attributes").arg(kMostAttributes);
    else
        doc = platform::readXmlMemory(xml, &why);
    if (!doc)
        RecordLog(QStringLiteral("RetrieveData"), unreadable.arg(address, why), LogLevel::Warning);
    if (doc) {
        QVector<xmlNode *> hits;
        collectHits(xmlDocGetRootElement(doc), hits);
        Refusals refused;
        for (xmlNode *hit : hits) {
            // Text beside the fields (indentation, say) is not a field: a hit needs elements.
            if (!hasElementChildren(hit)) {
                RecordLog(QStringLiteral("RetrieveData"), QStringLiteral("MalformedXML"), LogLevel::Warning);
                continue;
            }
            // A hit without a title yet shares its record with the hit that follows.
            if (s.FoundMovies.isEmpty() || !s.FoundMovies.last().theTitle.isEmpty()) {
                if (s.FoundMovies.size() >= kMostHits) {
                    ++refused.droppedHits;
                    continue;
                }
                s.FoundMovies.append(MovieData::blank());
            }
            MovieData &current = s.FoundMovies.last();
            for (const xmlNode *c = hit->children; c; c = c->next)
                if (c->type == XML_ELEMENT_NODE)
                    applyField(current, c, refused);
        }
        xmlFreeDoc(doc);
        if (refused.any())
            RecordLog(QStringLiteral("RetrieveData"), refused.text(), LogLevel::Warning);
    }
    // Every list entry stands for one record with a title; a last record that never got
    // one is no movie.
    if (!s.FoundMovies.isEmpty() && s.FoundMovies.last().theTitle.isEmpty())
        s.FoundMovies.removeLast();
    return offerChoiceAndBuildResult();
}

MovieData CSearch::SearchLocal(const QString &theTitle, const QString &theUPC)
{
    if (theTitle.isEmpty() && theUPC.isEmpty()) {
        platform::MessageBox::show(QStringLiteral("I'm sorry... but you must at least enter a title (recommended) or a UPC"),
                                   QStringLiteral("Vondrel - Missing Info"), platform::MsgIcon::Information);
        return MovieData::blank();
    }
    const QString &file = m_ReferenceConnectString;
    if (file.isEmpty() || !QFileInfo(file).isFile()) {
        platform::MessageBox::show(QStringLiteral("You need to download the local copy!"),
                                   QStringLiteral("Vondrel - Download"), platform::MsgIcon::Information);
        return MovieData::blank();
    }
    LookupScope scope;
    if (scope.nested())
        return MovieData::blank();

    SearchState &s = mdlSearch();
    QString error;  // for the log: the engine's words
    QString shown;  // for the user
    try {
        s.SelectedMovie = -1;
        s.FoundMovies.clear();
        platform::EventPump pump;
        Refusals refused;
        {
            std::optional<CopyProgressWindow> copying;
            if (qobject_cast<QApplication *>(QCoreApplication::instance()))
                copying.emplace(file, QApplication::activeWindow());
            DbConnection conn(m_ReferenceConnectString, DbOpenMode::Foreign, kClass);
            copying.reset();
            if (conn.failure() == DbConnection::Failure::Cancelled)
                return MovieData::blank();  // the user knows what they cancelled
            if (!conn.isOpen())
                error = shown = conn.errorText();
            else
                error = shown = ForeignTablesProblem(
                    conn.db(), file, {QStringLiteral("MovieList"), QStringLiteral("ActorList"), QStringLiteral("PeopleList")});
            if (error.isEmpty())
                catalog::InstallSearchLike(conn.db());  // "été" finds "Été"

            QString where;
            QVariantList binds;
            if (!theTitle.isEmpty()) {
                where = QStringLiteral("Title LIKE ?");
                binds << theTitle;
            }
            if (!theUPC.isEmpty()) {
                where += where.isEmpty() ? QStringLiteral("UPC = ?") : QStringLiteral(" AND UPC = ?");
                binds << theUPC;
            }
            auto failed = [&](const QSqlQuery &q) {
                if (!error.isEmpty() || !q.lastError().isValid())
                    return;
                error = q.lastError().text();
                // A view without end, or one that eats memory, was stopped at the read limits.
                if (const QString limit = ForeignLimitText(q.lastError()); !limit.isEmpty())
                    shown = limit;
            };
            auto run = [&](QSqlQuery &q, const QString &sql) {
                if (!error.isEmpty())
                    return false;
                q.setForwardOnly(true);
                bool ok = q.prepare(sql);
                for (const QVariant &b : std::as_const(binds))
                    q.addBindValue(b);
                ok = ok && q.exec();
                if (!ok)
                    failed(q);
                return ok;
            };
            // The engine gives no more of a text than its place takes (and one character
            // more, to tell a cut value): a megabyte plot never leaves the database whole.
            auto cut = [](const char *column, int most) {
                return QStringLiteral("substr(%1, 1, %2)").arg(QLatin1String(column)).arg(most + 1);
            };
            const FieldLengths &l = lengths();
            // Read as text, by the name of the record's field they fill.
            const struct {
                const char *column;
                int most;
            } texts[] = {{"Title", l.title},          {"YearReleased", kLongestNumberText},
                         {"Genre", kLongestListValue}, {"Presentation", kLongestListValue},
                         {"Studio", kLongestListValue}, {"Format", kLongestListValue},
                         {"RunningTime", l.runningTime}, {"Plot", l.plot},
                         {"Rating", kLongestListValue}, {"Language", kLongestListValue},
                         {"Sides", kLongestListValue}, {"Layers", kLongestListValue},
                         {"Sounds", kLongestListValue}, {"UPC", l.upc}};
            QStringList columns{QStringLiteral("ID")};
            for (const auto &t : texts)
                columns << cut(t.column, t.most);
            for (const char *flag : {"InColor", "CloseCaptioning", "SubTitles"})
                columns << cut(flag, 64);

            QSqlQuery movies(conn.db());
            QHash<qlonglong, QVector<int>> byId;  // the records of a movie ID
            if (run(movies, QStringLiteral("SELECT %1 FROM MovieList WHERE %2 LIMIT %3")
                                .arg(columns.join(QStringLiteral(", ")), where)
                                .arg(kMostHits + 1))) {
                while (movies.next()) {
                    pump();
                    if (s.FoundMovies.size() >= kMostHits) {
                        ++refused.droppedHits;
                        continue;
                    }
                    MovieData m = MovieData::blank();
                    int at = 1;
                    for (const auto &t : texts)
                        setTextField(m, QString::fromLatin1(t.column).toLower(), columnText(movies.value(at++)), refused);
                    m.InColor = columnBoolean(movies.value(at++), "InColor", &error);
                    m.CloseCaptioning = columnBoolean(movies.value(at++), "CloseCaptioning", &error);
                    m.SubTitles = columnBoolean(movies.value(at++), "SubTitles", &error);
                    if (!movies.value(0).isNull())
                        byId[movies.value(0).toLongLong()].append(static_cast<int>(s.FoundMovies.size()));
                    s.FoundMovies.append(std::move(m));
                }
                failed(movies);
            }
            movies = QSqlQuery();

            // Cast and crew of all found movies in one read each, in the database's order;
            // a record takes at most kMostPeople of each.
            auto readPeople = [&](const char *table, const char *name, const char *second, int nameMost, int secondMost,
                                  QVector<PositionBreakdown> MovieData::*list, int *dropped,
                                  PositionBreakdown (*entry)(const QString &, const QString &, Refusals &)) {
                if (s.FoundMovies.isEmpty())
                    return;
                QSqlQuery q(conn.db());
                if (!run(q, QStringLiteral("SELECT ID, %1, %2 FROM %3 WHERE ID IN (SELECT ID FROM MovieList WHERE %4)")
                                .arg(cut(name, nameMost), cut(second, secondMost), QLatin1String(table), where)))
                    return;
                QVector<int> filled(s.FoundMovies.size(), 0);
                while (q.next()) {
                    pump();
                    const auto it = byId.constFind(q.value(0).toLongLong());
                    if (q.value(0).isNull() || it == byId.constEnd())
                        continue;
                    const PositionBreakdown p = entry(columnText(q.value(1)), columnText(q.value(2)), refused);
                    // The first row fills the record's empty entry, later rows are appended.
                    for (int record : *it) {
                        QVector<PositionBreakdown> &entries = s.FoundMovies[record].*list;
                        if (filled[record] >= kMostPeople)
                            ++*dropped;
                        else if (filled[record]++ == 0)
                            entries.first() = p;
                        else
                            entries.append(p);
                    }
                }
                failed(q);
            };
            readPeople("ActorList", "ActorName", "CharacterName", l.actor, l.character, &MovieData::theActors,
                       &refused.droppedCast, castEntry);
            readPeople("PeopleList", "Name", "Position", l.person, l.position, &MovieData::thePeople,
                       &refused.droppedCrew, crewEntry);
        }
        if (refused.any())
            RecordLog(QStringLiteral("SearchLocal"), refused.text(QStringLiteral("The reference database")),
                      LogLevel::Warning);
        if (!error.isEmpty()) {
            RecordLog(QStringLiteral("SearchLocal"), error, LogLevel::Error);
            s.FoundMovies.clear();
            if (shown.isEmpty())
                shown = QStringLiteral("The reference database \"%1\" could not be read: %2").arg(file, error);
            platform::MessageBox::show(shown, QStringLiteral("Vondrel - Search Local"), platform::MsgIcon::Exclamation);
            return MovieData::blank();
        }
        return offerChoiceAndBuildResult();
    } catch (const std::exception &e) {
        RecordLog(QStringLiteral("SearchLocal"), QString::fromLocal8Bit(e.what()), LogLevel::Error);
        s.FoundMovies.clear();
        return MovieData::blank();
    }
}
