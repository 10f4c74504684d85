// The single-movie document "report.xml" that the details pane shows.
#include "report_generator/MovieDocument.h"
#include "report_generator/XmlText.h"

#include "catalog/MovieRecord.h"
#include "core/OwnFiles.h"
#include "core/RunLog.h"
#include "core/WebLinks.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <exception>

using namespace vnpages;

namespace {

// Positions the document keeps (1 to 500).
constexpr int kLastPosition = 500;

// Puts the value at its position and grows the list as needed: storing at 3 in a list of one makes
// it four long, with 1 and 2 left blank. Storing at a position again replaces what was there.
template <class List, class Value>
void storeAt(List &list, qint16 which, const Value &value)
{
    // Anything outside 0 to 500 is dropped without a word. Position 0 is allowed; the buy link
    // uses it.
    if (which < 0 || which > kLastPosition)
        return;
    if (which >= list.size())
        list.resize(which + 1);
    list[which] = value;
}

} // namespace

// Returns the address ready to stand in XML. The title goes in first, so one replacement escapes
// the ampersands of the whole address. The template must hold plain ampersands, as one already
// escaped would be escaped again.
QString MakeBuyLink(const QString &linkTemplate, const QString &title)
{
    QString link = linkTemplate;
    link.replace(QStringLiteral("#MOVIETITLE#"), UrlEncode(title));
    link.replace(QStringLiteral("&"), QStringLiteral("&amp;"));
    return link;
}

// Each list starts with one blank entry at position 0, since people are counted from 1; blank
// entries are skipped on writing. `prepareSheet` may be empty.
MovieDocument::MovieDocument(const QString &reportsFolder, std::function<void()> prepareSheet)
    : m_reportsFolder(reportsFolder), m_prepareSheet(std::move(prepareSheet)), m_Actors(1), m_Characters(1), m_Writers(1), m_Directors(1), m_Producers(1), m_ExecProducers(1), m_MiscData(1), m_IFrames(1), m_Links(1)
{
}

// The code may contain references that are already escaped; they are kept when it is written.
void MovieDocument::StoreIFrame(const QString &Code, qint16 WhichOne)
{
    storeAt(m_IFrames, WhichOne, Code);
}
// The arguments come as address, then text, but LinkEntry holds the text first.
void MovieDocument::StoreLinks(const QString &Link, const QString &Text, qint16 WhichOne)
{
    storeAt(m_Links, WhichOne, LinkEntry{Text, Link});
}
void MovieDocument::StoreMisc(const QString &Data, qint16 WhichOne)
{
    storeAt(m_MiscData, WhichOne, Data);
}
// An actor and the character played belong together only by having the same position, so both must
// be stored with the same number.
void MovieDocument::StoreActor(const QString &Actor, qint16 WhichOne)
{
    storeAt(m_Actors, WhichOne, Actor);
}
void MovieDocument::StoreCharacter(const QString &Character, qint16 WhichOne)
{
    storeAt(m_Characters, WhichOne, Character);
}
void MovieDocument::StoreDirector(const QString &Director, qint16 WhichOne)
{
    storeAt(m_Directors, WhichOne, Director);
}
void MovieDocument::StoreWriter(const QString &Writer, qint16 WhichOne)
{
    storeAt(m_Writers, WhichOne, Writer);
}
void MovieDocument::StoreProducer(const QString &Producer, qint16 WhichOne)
{
    storeAt(m_Producers, WhichOne, Producer);
}
void MovieDocument::StoreExecProducer(const QString &ExecProducer, qint16 WhichOne)
{
    storeAt(m_ExecProducers, WhichOne, ExecProducer);
}

// Only the ampersand is escaped here. The document does not use this text; it escapes m_Title
// itself, and passing this one through would escape it twice.
QString MovieDocument::Title() const
{
    QString out = m_Title;
    out.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    return out;
}

// Takes the single values, then the buy link, cast and crew from the record, and writes the
// document last, when all are in place. The result is that of the writing.
bool MovieDocument::WriteMovieDetails(const catalog::MovieRecord &m, const QString &buyLinkTemplate)
{
    // The values as the column nodes show them; a Null or blank column gives the empty text.
    QHash<QString, QString> values;
    for (const auto &[name, value] : catalog::ColumnTexts(m))
        values.insert(name, value);
    // A name that is not among the columns gives an empty text and no error, so a misspelt one
    // shows only as a blank element.
    const auto v = [&values](const char *name) { return values.value(QLatin1String(name)); };

    m_Edition = v("Edition");
    // The encoding is filled from the column "Region"; the names of members and columns do not
    // always agree.
    m_Encoding = v("Region");
    m_Genre = v("Genre");
    m_Language = v("Language");
    m_Layers = v("Layer");
    m_MovieFormat = v("Format");
    m_MovieType = v("MovieType");
    m_Owner = v("Owner");
    m_Presentation = v("Presentation");
    m_Rating = v("Rating");
    m_RunningTime = v("RunningTime");
    m_Sides = v("Side");
    m_Studio = v("Studio");
    // Taken from the record itself, not from the column texts; a missing title becomes the empty
    // text.
    setTitle(m.Title.value_or(QString()));
    m_YearReleased = v("YearReleased");
    m_PurchaseDate = v("PurchaseDate");
    m_PurchasePrice = v("PurchasePrice");
    m_PurchaseCondition = v("PurchaseCondition");
    m_YourRating = v("YourRating");
    m_Website = v("Website");
    m_FrontCoverPic = v("FrontCoverID");
    m_BackCoverPic = v("BackCoverID");
    m_AdditionalInfo = v("AdditionalInfo");

    // Only a movie marked as desired gets the link. It goes to position 0, which the lists have
    // from the start.
    if (m.Status == catalog::MovieStatus::Desired)
        StoreLinks(MakeBuyLink(buyLinkTemplate, m.Title.value_or(QString())), QStringLiteral("Buy It Now"), 0);

    // Cut to the last position before the loop, so the narrowing to qint16 below cannot wrap.
    const int castShown = qMin(static_cast<int>(m.Cast.size()), kLastPosition);
    for (int i = 0; i < castShown; ++i) {
        StoreActor(m.Cast.at(i).Actor, static_cast<qint16>(i + 1));
        StoreCharacter(m.Cast.at(i).Character, static_cast<qint16>(i + 1));
    }

    // Each kind of crew counts for itself from 1, so a third writer is at position 3 however many
    // directors came before.
    int directors = 1, producers = 1, execProducers = 1, writers = 1, others = 1;
    // Counts past the last position are not stored at all (a wrapped position would
    // overwrite an early one).
    const auto store = [this](int &counter, void (MovieDocument::*member)(const QString &, qint16), const QString &name) {
        if (counter <= kLastPosition)
            (this->*member)(name, static_cast<qint16>(counter));
        ++counter;
    };
    // Positions are compared exactly, letter case included. Whatever matches none of the four goes
    // to the mixed list by name alone, and its position is not kept. Within a list the names stay
    // in the order CrewByName gives.
    for (const catalog::CrewEntry &e : catalog::CrewByName(m.Crew)) {
        if (e.Position == QLatin1String("Director"))
            store(directors, &MovieDocument::StoreDirector, e.Name);
        else if (e.Position == QLatin1String("Producer"))
            store(producers, &MovieDocument::StoreProducer, e.Name);
        else if (e.Position == QLatin1String("Executive Producer"))
            store(execProducers, &MovieDocument::StoreExecProducer, e.Name);
        else if (e.Position == QLatin1String("Writer"))
            store(writers, &MovieDocument::StoreWriter, e.Name);
        else
            store(others, &MovieDocument::StoreMisc, e.Name);
    }
    return WriteXSLViewReport();
}

// Writes report.xml from the stored values. On a failure to open or commit, or a standard
// exception, it logs the error, removes the document and returns false.
bool MovieDocument::WriteXSLViewReport()
{
    const QString proc = QStringLiteral("WriteXSLViewReport");
    const QString path = m_reportsFolder + QStringLiteral("/report.xml");
    try {
        // Run ahead of the document, which refers to report.xsl. An empty function must be
        // skipped, as calling it would throw.
        if (m_prepareSheet)
            m_prepareSheet();

        DocWriter out(path);
        if (!out.open()) {
            RecordLog(QStringLiteral("CXMLReport"), proc, QStringLiteral("Unable to write ") + out.errorText(), LogLevel::Error);
            // The pane must not go on showing the movie shown before.
            RemoveOwnFile(path);
            return false;
        }
        // XML allows nothing ahead of the declaration, so this stays the first line.
        out.line(QStringLiteral("<?xml version='1.0' encoding='ISO-8859-1'?>"));
        out.line(QStringLiteral("<?xml-stylesheet type='text/xsl' href='report.xsl'?>"));
        out.line(QString());
        out.line(QStringLiteral("<movie>"));

        // Puts the text in as it stands, so the caller must escape it. That leaves the choice of
        // escaping open, which the iframes below need.
        auto element = [&out](const char *name, const QString &escaped) {
            const QLatin1String n(name);
            out.line(QString(QStringLiteral("    <") + n + QLatin1Char('>') + escaped + QStringLiteral("</") + n + QLatin1Char('>')));
        };
        // These elements are written even when blank, unlike the list entries further down.
        element("title", escapeText(m_Title));
        element("yearreleased", escapeText(m_YearReleased));
        element("runningtime", escapeText(m_RunningTime));
        element("studio", escapeText(m_Studio));
        element("genre", escapeText(m_Genre));
        element("presentation", escapeText(m_Presentation));
        element("movietype", escapeText(m_MovieType));
        element("format", escapeText(m_MovieFormat));
        element("edition", escapeText(m_Edition));
        element("language", escapeText(m_Language));
        element("owner", escapeText(m_Owner));
        element("encoding", escapeText(m_Encoding));
        element("layers", escapeText(m_Layers));
        element("sides", escapeText(m_Sides));
        element("rating", escapeText(m_Rating));
        element("frontcoverpic", escapeText(m_FrontCoverPic));
        element("backcoverpic", escapeText(m_BackCoverPic));

        // Goes by index because the character is looked up at the same position. A position
        // without an actor is skipped along with its character.
        for (qsizetype i = 0; i < m_Actors.size(); ++i) {
            if (m_Actors.at(i).isEmpty())
                continue;
            // An actor without a stored character gets an empty one, never a neighbour's.
            QString character = escapeText(i < m_Characters.size() ? m_Characters.at(i) : QString());
            // The attribute stands in single quotes, so an apostrophe as in O'Brien would end it
            // early. Replaced after escapeText, which would otherwise escape the ampersand of the
            // new reference.
            character.replace(QLatin1Char('\''), QLatin1String("&#39;"));
            character.replace(QLatin1Char('"'), QLatin1String("&#34;"));
            out.line(QString(QStringLiteral("    <actors character='") + character + QStringLiteral("'>") +
                             escapeText(m_Actors.at(i)) + QStringLiteral("</actors>")));
        }
        // Pairs each element name with its list; the order here is the order in the document.
        const std::pair<const char *, const QStringList *> lists[] = {
            {"writers", &m_Writers},       {"directors", &m_Directors}, {"producers", &m_Producers},
            {"execproducers", &m_ExecProducers}, {"miscdata", &m_MiscData},
        };
        for (const auto &[name, list] : lists) {
            for (const QString &entry : *list) {
                if (!entry.isEmpty())
                    element(name, escapeText(entry));
            }
        }
        for (const LinkEntry &l : std::as_const(m_Links)) {
            // Position 0 is blank unless the movie has a buy link.
            if (l.Link.isEmpty())
                continue;
            QString text = escapeText(l.Text);
            // This attribute stands in double quotes, so here the double quote is the one that
            // must go.
            text.replace(QLatin1Char('"'), QLatin1String("&#34;"));
            // The address arrives with its "&" already escaped.
            out.line(QString(QStringLiteral("    <link linktext=\"") + text + QStringLiteral("\">") +
                             escapeKeepingReferences(l.Link) + QStringLiteral("</link>")));
        }
        for (const QString &entry : std::as_const(m_IFrames)) {
            if (!entry.isEmpty())
                element("iframe", escapeKeepingReferences(entry));
        }
        out.line(QStringLiteral("</movie>"));

        if (!out.commit()) {
            RecordLog(QStringLiteral("CXMLReport"), proc, QStringLiteral("Unable to write ") + out.errorText(), LogLevel::Error);
            // As after a failed open, an older document left in place would show another movie.
            RemoveOwnFile(path);
            return false;
        }
        return true;
    } catch (const std::exception &e) {
        // Covers the preparation of the sheet as well, which runs inside the same block. By now
        // the writer has been destroyed, so the removal comes after it.
        RecordLog(QStringLiteral("CXMLReport"), proc, QString::fromLocal8Bit(e.what()), LogLevel::Error);
        RemoveOwnFile(path);
        return false;
    }
}
