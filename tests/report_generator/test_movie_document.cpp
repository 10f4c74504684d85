// The object's state and the single-movie document "report.xml".
#include "tests/report_generator/ReportFixture.h"

#include "catalog/MovieRecord.h"
#include "platform/WebView.h"
#include "core/Globals.h"
#include "report_generator/CXMLReport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QXmlStreamReader>

namespace {

using vntest::ReportEnv;

// A file that fails to open is only an EXPECT failure, so the read goes on and gives an empty
// array; the caller's comparison then fails too, and the message names the file.
QByteArray golden(const char *name)
{
    QFile f(QStringLiteral(VN_SOURCE_DIR "/tests/report_generator/golden/") + QLatin1String(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

class MovieDocument : public ReportEnv {};

TEST_F(MovieDocument, StoringMembersKeepPositionsZeroTo500)
{
    // 501 and -1 lie just outside the accepted range, so neither "x" is kept. The list still reads
    // as one empty entry, not as an empty list.
    CXMLReport r(AppFolderPath());
    r.document().StoreActor(QStringLiteral("x"), 501);
    r.document().StoreActor(QStringLiteral("x"), -1);
    EXPECT_EQ(r.document().Actors(), QStringList{QString()});

    // Storing at 3 first makes the list four entries long, with empty strings at the positions not
    // stored yet. The later store at 1 then fills its place without moving "three".
    r.document().StoreCharacter(QStringLiteral("three"), 3);
    r.document().StoreCharacter(QStringLiteral("one"), 1);
    EXPECT_EQ(r.document().Characters(), (QStringList{QString(), QStringLiteral("one"), QString(), QStringLiteral("three")}));

    // 500 is the highest position taken, and since positions count from 0 the list then holds 501
    // entries. The size check is an ASSERT because at(500) and at(250) must not be reached on a
    // shorter list.
    r.document().StoreDirector(QStringLiteral("last"), 500);
    ASSERT_EQ(r.document().Directors().size(), 501);
    EXPECT_EQ(r.document().Directors().at(500), QStringLiteral("last"));
    EXPECT_TRUE(r.document().Directors().at(250).isEmpty());
    r.document().StoreDirector(QStringLiteral("first"), 0);
    EXPECT_EQ(r.document().Directors().size(), 501);  // lists never shrink

    // One call stores the address and the text of a link together, at the same position.
    r.document().StoreLinks(QStringLiteral("http://a.example/"), QStringLiteral("Shop"), 0);
    ASSERT_EQ(r.document().Links().size(), 1);
    EXPECT_EQ(r.document().Links().at(0).Link, QStringLiteral("http://a.example/"));
    EXPECT_EQ(r.document().Links().at(0).Text, QStringLiteral("Shop"));
    // Blanks around a value are part of it: nothing is trimmed on the way in.
    r.document().StoreMisc(QStringLiteral("  padded  "), 2);
    EXPECT_EQ(r.document().MiscData().at(2), QStringLiteral("  padded  "));

    // Title() gives the text with each "&" already escaped, even one that begins an entity, so
    // "&amp;" becomes "&amp;amp;" and is later shown as the five characters typed. The studio is
    // held as it was given, so a caller must not expect the two getters to return the same kind of
    // text.
    r.document().setTitle(QStringLiteral("Tom & Jerry &amp; Co"));
    r.document().setStudio(QStringLiteral("Tom & Jerry"));
    EXPECT_EQ(r.document().Title(), QStringLiteral("Tom &amp; Jerry &amp;amp; Co"));
    EXPECT_EQ(r.document().Studio(), QStringLiteral("Tom & Jerry"));
}

TEST_F(MovieDocument, WorkingNeverLowersClosingStates)
{
    CXMLReport r(AppFolderPath());
    r.setProgram_Status(peClosingAfterDone);
    r.Working(true);
    EXPECT_EQ(r.programStatus(), peClosingAfterDone);
    // An ASSERT, as the next check dereferences the cursor.
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    // Qt keeps override cursors on a stack, where each one set needs its own restore. Two calls
    // with true followed by a single false must still leave no override cursor, so Working may not
    // push a second one.
    r.Working(true);
    r.Working(false);
    EXPECT_EQ(r.programStatus(), peClosingAfterDone);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    // From the ready state the same calls do move the status, to peWorking and back. Only the
    // closing state above is held against them.
    r.setProgram_Status(peReady);
    r.Working(true);
    EXPECT_EQ(r.programStatus(), peWorking);
    r.Working(false);
    EXPECT_EQ(r.programStatus(), peReady);
}

TEST_F(MovieDocument, EmptyObjectWritesTheBareDocument)
{
    CXMLReport r(AppFolderPath());
    // With true, the single-movie document is written; with false, the reports of the whole
    // catalogue are.
    r.WriteXML(true);
    EXPECT_EQ(report(QStringLiteral("report.xml")), golden("report_empty.xml"));
    // Matching bytes alone would not show that the document can be rendered, so the render error
    // must be empty as well.
    EXPECT_EQ(vntest::renderError(reports(QStringLiteral("report.xml"))), QString());
}

// The details pane's document linked to a file of the user's: it is not written into, and the
// failed write does not remove the link's target either.
TEST_F(MovieDocument, ALinkedDocumentLeavesTheUsersFileAlone)
{
    writeFile(QStringLiteral("user/letter.txt"), "user's letter");
    // QFile::link makes no folders, so the reports folder has to be there before the link is.
    QDir().mkpath(reports(QString()));
    // The first argument is the file pointed at and the second is the link, so report.xml leads to
    // the user's letter.
    ASSERT_TRUE(QFile::link(path(QStringLiteral("user/letter.txt")), reports(QStringLiteral("report.xml"))));
    CXMLReport r(AppFolderPath());
    r.WriteXML(true);
    EXPECT_EQ(readFile(QStringLiteral("user/letter.txt")), QByteArray("user's letter"));
    // The link itself must also survive: replacing it with a plain file would keep the letter
    // whole but still fail here.
    EXPECT_TRUE(QFileInfo(reports(QStringLiteral("report.xml"))).isSymLink());
}

TEST_F(MovieDocument, MovieWithCastCrewLinksAndEscapes)
{
    CXMLReport r(AppFolderPath());
    QFile::remove(reports(QStringLiteral("report.xsl")));  // made again by the writer
    r.document().setTitle(QStringLiteral("Tom & Jerry <Live>"));
    r.document().setYearReleased(QStringLiteral("1999"));
    r.document().setRunningTime(QStringLiteral("1:45"));
    r.document().setStudio(QStringLiteral("Pan & Co"));
    r.document().setGenre(QStringLiteral("Comedy"));
    r.document().setPresentation(QStringLiteral("Pan & Scan"));
    r.document().setMovieType(QStringLiteral("Movie"));
    r.document().setMovieFormat(QStringLiteral("DVD"));
    r.document().setEdition(QStringLiteral("Standard"));
    r.document().setLanguage(QStringLiteral("Fran\u00e7ais"));
    r.document().setOwner(QStringLiteral("\u0141ukasz"));
    r.document().setEncoding(QStringLiteral("1"));
    r.document().setLayers(QStringLiteral("Single"));
    r.document().setSides(QStringLiteral("Single"));
    r.document().setRating(QStringLiteral("PG-13"));
    r.document().setFrontCoverPic(QStringLiteral("/pics/tid1_f.jpg"));
    // Held but never written.
    r.document().setPurchaseDate(QStringLiteral("1/2/2003"));
    r.document().setPurchasePrice(QStringLiteral("12.50"));
    r.document().setPurchaseCondition(QStringLiteral("New"));
    r.document().setReplacementCost(QStringLiteral("20"));
    r.document().setYourRating(QStringLiteral("5"));
    r.document().setWebsite(QStringLiteral("http://site.example/"));
    r.document().setAdditionalInfo(QStringLiteral("notes"));

    r.document().StoreActor(QStringLiteral("Ann O'Neil"), 1);
    r.document().StoreCharacter(QStringLiteral("Mrs. \"Boss\" O'Hara"), 1);
    r.document().StoreActor(QStringLiteral("Bob & Co"), 2);
    r.document().StoreCharacter(QStringLiteral("Rock & Roll"), 2);
    r.document().StoreActor(QStringLiteral("Cy"), 3);  // no character stored at 3: an empty one
    r.document().StoreActor(QStringLiteral("  "), 4);  // blanks are a value
    r.document().StoreWriter(QStringLiteral("Wri <ter>"), 1);
    r.document().StoreDirector(QStringLiteral("Dee"), 1);
    r.document().StoreDirector(QStringLiteral("Eve"), 3);
    r.document().StoreProducer(QStringLiteral("Pro"), 1);
    r.document().StoreExecProducer(QStringLiteral("Exe"), 1);
    r.document().StoreMisc(QStringLiteral("Gaffer Guy"), 1);
    // The address mixes "&amp;", which is already escaped, with a bare "&". Each must end up as
    // one ampersand in the page, so "&amp;tag=x&y=1" is looked for below as "&amp;tag=x&amp;y=1"
    // and not as "&amp;amp;tag".
    r.document().StoreLinks(QStringLiteral("http://shop.example/?k=Tom &amp; Jerry&amp;tag=x&y=1"), QStringLiteral("Buy \"It\" Now"), 0);
    // A link without an address, then one without a text; the golden file fixes what becomes of
    // each.
    r.document().StoreLinks(QString(), QStringLiteral("no address"), 1);
    r.document().StoreLinks(QStringLiteral("http://b.example/"), QString(), 2);

    r.WriteXML(true);
    const QByteArray first = report(QStringLiteral("report.xml"));
    EXPECT_EQ(first, golden("report_full.xml"));
    EXPECT_TRUE(QFileInfo::exists(reports(QStringLiteral("report.xsl"))));

    // A second write of the same object must give the same bytes. It would not if writing added to
    // the earlier file or changed the held values, for example by escaping the title once more.
    r.WriteXML(true);
    EXPECT_EQ(report(QStringLiteral("report.xml")), first);

    QString html, error;
    ASSERT_TRUE(platform::renderXmlFile(reports(QStringLiteral("report.xml")), &html, &error)) << error.toStdString();
    // The strings are looked for as HTML source, hence the escaped title. The directors were
    // stored at 1 and 3, so "Dee, Eve" also shows that the empty positions 0 and 2 put no blank
    // name in the list.
    for (const char *shown : {"Tom &amp; Jerry &lt;Live&gt;", "Mrs. \"Boss\" O'Hara", "Buy \"It\" Now", "Gaffer Guy",
                              "\u0141ukasz", "Fran\u00e7ais", "Directed by", "Dee, Eve"})
        EXPECT_TRUE(html.contains(QString::fromUtf8(shown))) << shown;
    // The blanks in an href may be percent-encoded or left alone when the page is made, so both
    // forms pass. The ampersands must be the same in either.
    EXPECT_TRUE(html.contains(QStringLiteral("href=\"http://shop.example/?k=Tom%20&amp;%20Jerry&amp;tag=x&amp;y=1\"")) ||
                html.contains(QStringLiteral("href=\"http://shop.example/?k=Tom &amp; Jerry&amp;tag=x&amp;y=1\"")))
        << html.toStdString();
}

// Every column of a movie lands in its own element of the details page: each value is
// distinct, so a column read under the wrong name shows as a missing or misplaced value.
TEST_F(MovieDocument, MovieDetailsShowEveryColumnInItsElement)
{
    catalog::MovieRecord m;
    m.ID = 7;
    m.Owner = QStringLiteral("Owner O'Brien");
    m.Title = QStringLiteral("Tom & Jerry &amp; <Live>");  // "&amp;" is text of the title
    m.YearReleased = 1987;
    m.Genre = QStringLiteral("Genre Comedy");
    m.Presentation = QStringLiteral("Pan & Scan");
    m.MovieType = QStringLiteral("Type Movie");
    m.Studio = QStringLiteral("Studio Lions");
    m.Format = QStringLiteral("Format VHS");
    m.RunningTime = QStringLiteral("1:45");
    m.Plot = QStringLiteral("The plot");
    m.Rating = QStringLiteral("PG-13");
    m.Language = QStringLiteral("Fran\u00e7ais");
    m.Color = false;
    m.Edition = QStringLiteral("Edition Collectors");
    // The region is expected in the element called encoding, as "encoding=2".
    m.Region = 2;
    m.Side = QStringLiteral("Sides Double");
    m.Layer = QStringLiteral("Layers Dual");
    m.Status = catalog::MovieStatus::Desired;
    m.SoundCert = QStringLiteral("DTS-ES");
    m.PurchaseDate = QDateTime(QDate(2004, 2, 29), QTime(0, 0));
    m.PurchasePrice = 12.5;
    m.ReplacementCost = 20;
    m.PurchaseCondition = QStringLiteral("Like new");
    m.YourRating = QStringLiteral("*****");
    m.Website = QStringLiteral("http://site.example/");
    m.AdditionalInfo = QStringLiteral("notes");
    m.UPC = QStringLiteral("012345678905");
    m.FrontCoverID = QStringLiteral("/pics/tid7_f.jpg");
    m.BackCoverID = QStringLiteral("/pics/tid7_b.jpg");
    m.Modified = QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5));
    m.Uploaded = true;
    // Bob has no character, which must give an empty attribute, "actors[]=Bob", and not a missing
    // entry.
    m.Cast = {{QStringLiteral("Ann"), QStringLiteral("Mrs. \"Boss\"")}, {QStringLiteral("Bob"), QString()}};
    // The position picks the element: the first four each have their own, and "Gaffer", which is
    // none of them, goes to miscdata.
    m.Crew = {{QStringLiteral("Wes"), QStringLiteral("Writer")}, {QStringLiteral("Dee"), QStringLiteral("Director")}, {QStringLiteral("Pam"), QStringLiteral("Producer")}, {QStringLiteral("Eve"), QStringLiteral("Executive Producer")}, {QStringLiteral("Gus"), QStringLiteral("Gaffer")}};

    CXMLReport r(AppFolderPath());
    // The title replaces #MOVIETITLE# percent-encoded, so its "&" becomes "%26" and cannot end the
    // q parameter, while the "&t=1" of the address stays a separator.
    ASSERT_TRUE(r.WriteMovieDetails(m, QStringLiteral("https://shop.example/?q=#MOVIETITLE#&t=1")));

    QFile file(reports(QStringLiteral("report.xml")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    QStringList elements;
    // Each child is read up to its end tag by readElementText, so the next call finds its sibling.
    // The loop ends at the end tag of the movie element, or at an error.
    while (xml.readNextStartElement()) {
        // Going on without reading the text steps into this element, so that its children come
        // next.
        if (xml.name() == QLatin1String("movie"))
            continue;
        QString element = xml.name().toString();
        // Only the values of attributes are kept, in brackets after the element's name: Ann's
        // entry becomes actors[Mrs. "Boss"]=Ann.
        for (const QXmlStreamAttribute &a : xml.attributes())
            element += QLatin1Char('[') + a.value().toString() + QLatin1Char(']');
        elements << element + QLatin1Char('=') + xml.readElementText();
    }
    // The loop also stops on malformed XML, so a document cut short is told from a finished one
    // here.
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    // The order counts as well as the values. The plot, the UPC and the purchase details are set
    // above but have no element, so one that appeared would change the count.
    const QStringList expected{
        QStringLiteral("title=Tom & Jerry &amp; <Live>"),
        QStringLiteral("yearreleased=1987"),
        QStringLiteral("runningtime=1:45"),
        QStringLiteral("studio=Studio Lions"),
        QStringLiteral("genre=Genre Comedy"),
        QStringLiteral("presentation=Pan & Scan"),
        QStringLiteral("movietype=Type Movie"),
        QStringLiteral("format=Format VHS"),
        QStringLiteral("edition=Edition Collectors"),
        QStringLiteral("language=Fran\u00e7ais"),
        QStringLiteral("owner=Owner O'Brien"),
        QStringLiteral("encoding=2"),
        QStringLiteral("layers=Layers Dual"),
        QStringLiteral("sides=Sides Double"),
        QStringLiteral("rating=PG-13"),
        QStringLiteral("frontcoverpic=/pics/tid7_f.jpg"),
        QStringLiteral("backcoverpic=/pics/tid7_b.jpg"),
        QStringLiteral("actors[Mrs. \"Boss\"]=Ann"),
        QStringLiteral("actors[]=Bob"),
        QStringLiteral("writers=Wes"),
        QStringLiteral("directors=Dee"),
        QStringLiteral("producers=Pam"),
        QStringLiteral("execproducers=Eve"),
        QStringLiteral("miscdata=Gus"),
        QStringLiteral("link[Buy It Now]=https://shop.example/?q=Tom%20%26%20Jerry%20%26amp%3B%20%3CLive%3E&t=1"),
    };
    // An ASSERT, since the loop below indexes both lists by the length of the expected one.
    ASSERT_EQ(elements.size(), expected.size()) << elements.join(QLatin1Char('\n')).toStdString();
    for (qsizetype i = 0; i < expected.size(); ++i)
        EXPECT_EQ(elements.at(i).toStdString(), expected.at(i).toStdString());
}

TEST_F(MovieDocument, DocumentThatCannotBeWrittenIsLogged)
{
    CXMLReport r(AppFolderPath());
    QDir().mkpath(reports(QStringLiteral("report.xml")));  // a folder where the file belongs
    r.document().setTitle(QStringLiteral("Second"));
    r.WriteXML(true);
    // The folder must not have been replaced by a file.
    EXPECT_FALSE(QFileInfo(reports(QStringLiteral("report.xml"))).isFile());
    // The test gets no result from WriteXML, so the log is where the failure shows.
    EXPECT_TRUE(logText().contains(QStringLiteral("ERROR: CXMLReport::WriteXSLViewReport:")));
}

} // namespace
