// The object's state and the single-movie document "report.xml".
#include "tests/report_generator/ReportFixture.h"

#include "platform/WebView.h"
#include "report_generator/CXMLReport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

namespace {

using vntest::ReportEnv;

QByteArray golden(const char *name)
{
    QFile f(QStringLiteral(VN_SOURCE_DIR "/tests/report_generator/golden/") + QLatin1String(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

class MovieDocument : public ReportEnv {};

TEST_F(MovieDocument, StoringMembersKeepPositionsZeroTo500)
{
    CXMLReport r(AppFolderPath());
    r.StoreActor(QStringLiteral("x"), 501);
    r.StoreActor(QStringLiteral("x"), -1);
    EXPECT_EQ(r.Actors(), QStringList{QString()});

    r.StoreCharacter(QStringLiteral("three"), 3);
    r.StoreCharacter(QStringLiteral("one"), 1);
    EXPECT_EQ(r.Characters(), (QStringList{QString(), QStringLiteral("one"), QString(), QStringLiteral("three")}));

    r.StoreDirector(QStringLiteral("last"), 500);
    ASSERT_EQ(r.Directors().size(), 501);
    EXPECT_EQ(r.Directors().at(500), QStringLiteral("last"));
    EXPECT_TRUE(r.Directors().at(250).isEmpty());
    r.StoreDirector(QStringLiteral("first"), 0);
    EXPECT_EQ(r.Directors().size(), 501);  // lists never shrink

    r.StoreLinks(QStringLiteral("http://a.example/"), QStringLiteral("Shop"), 0);
    ASSERT_EQ(r.Links().size(), 1);
    EXPECT_EQ(r.Links().at(0).Link, QStringLiteral("http://a.example/"));
    EXPECT_EQ(r.Links().at(0).Text, QStringLiteral("Shop"));
    r.StoreMisc(QStringLiteral("  padded  "), 2);
    EXPECT_EQ(r.MiscData().at(2), QStringLiteral("  padded  "));

    r.setTitle(QStringLiteral("Tom & Jerry &amp; Co"));
    r.setStudio(QStringLiteral("Tom & Jerry"));
    EXPECT_EQ(r.Title(), QStringLiteral("Tom &amp; Jerry &amp;amp; Co"));
    EXPECT_EQ(r.Studio(), QStringLiteral("Tom & Jerry"));
}

TEST_F(MovieDocument, WorkingNeverLowersClosingStates)
{
    CXMLReport r(AppFolderPath());
    r.setProgram_Status(peClosingAfterDone);
    r.Working(true);
    EXPECT_EQ(r.programStatus(), peClosingAfterDone);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    r.Working(true);
    r.Working(false);
    EXPECT_EQ(r.programStatus(), peClosingAfterDone);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    r.setProgram_Status(peReady);
    r.Working(true);
    EXPECT_EQ(r.programStatus(), peWorking);
    r.Working(false);
    EXPECT_EQ(r.programStatus(), peReady);
}

TEST_F(MovieDocument, EmptyObjectWritesTheBareDocument)
{
    CXMLReport r(AppFolderPath());
    r.WriteXML(true);
    EXPECT_EQ(report(QStringLiteral("report.xml")), golden("report_empty.xml"));
    EXPECT_EQ(vntest::renderError(reports(QStringLiteral("report.xml"))), QString());
}

TEST_F(MovieDocument, MovieWithCastCrewLinksAndEscapes)
{
    CXMLReport r(AppFolderPath());
    QFile::remove(reports(QStringLiteral("report.xsl")));  // made again by the writer
    r.setTitle(QStringLiteral("Tom & Jerry <Live>"));
    r.setYearReleased(QStringLiteral("1999"));
    r.setRunningTime(QStringLiteral("1:45"));
    r.setStudio(QStringLiteral("Pan & Co"));
    r.setGenre(QStringLiteral("Comedy"));
    r.setPresentation(QStringLiteral("Pan & Scan"));
    r.setMovieType(QStringLiteral("Movie"));
    r.setMovieFormat(QStringLiteral("DVD"));
    r.setEdition(QStringLiteral("Standard"));
    r.setLanguage(QStringLiteral("Fran\u00e7ais"));
    r.setOwner(QStringLiteral("\u0141ukasz"));
    r.setEncoding(QStringLiteral("1"));
    r.setLayers(QStringLiteral("Single"));
    r.setSides(QStringLiteral("Single"));
    r.setRating(QStringLiteral("PG-13"));
    r.setFrontCoverPic(QStringLiteral("/pics/tid1_f.jpg"));
    // Held but never written.
    r.setPurchaseDate(QStringLiteral("1/2/2003"));
    r.setPurchasePrice(QStringLiteral("12.50"));
    r.setPurchaseCondition(QStringLiteral("New"));
    r.setReplacementCost(QStringLiteral("20"));
    r.setYourRating(QStringLiteral("5"));
    r.setWebsite(QStringLiteral("http://site.example/"));
    r.setAdditionalInfo(QStringLiteral("notes"));

    r.StoreActor(QStringLiteral("Ann O'Neil"), 1);
    r.StoreCharacter(QStringLiteral("Mrs. \"Boss\" O'Hara"), 1);
    r.StoreActor(QStringLiteral("Bob & Co"), 2);
    r.StoreCharacter(QStringLiteral("Rock & Roll"), 2);
    r.StoreActor(QStringLiteral("Cy"), 3);  // no character stored at 3: an empty one
    r.StoreActor(QStringLiteral("  "), 4);  // blanks are a value
    r.StoreWriter(QStringLiteral("Wri <ter>"), 1);
    r.StoreDirector(QStringLiteral("Dee"), 1);
    r.StoreDirector(QStringLiteral("Eve"), 3);
    r.StoreProducer(QStringLiteral("Pro"), 1);
    r.StoreExecProducer(QStringLiteral("Exe"), 1);
    r.StoreMisc(QStringLiteral("Gaffer Guy"), 1);
    r.StoreLinks(QStringLiteral("http://shop.example/?k=Tom &amp; Jerry&amp;tag=x&y=1"), QStringLiteral("Buy \"It\" Now"), 0);
    r.StoreLinks(QString(), QStringLiteral("no address"), 1);
    r.StoreLinks(QStringLiteral("http://b.example/"), QString(), 2);

    r.WriteXML(true);
    const QByteArray first = report(QStringLiteral("report.xml"));
    EXPECT_EQ(first, golden("report_full.xml"));
    EXPECT_TRUE(QFileInfo::exists(reports(QStringLiteral("report.xsl"))));

    r.WriteXML(true);
    EXPECT_EQ(report(QStringLiteral("report.xml")), first);

    QString html, error;
    ASSERT_TRUE(platform::renderXmlFile(reports(QStringLiteral("report.xml")), &html, &error)) << error.toStdString();
    for (const char *shown : {"Tom &amp; Jerry &lt;Live&gt;", "Mrs. \"Boss\" O'Hara", "Buy \"It\" Now", "Gaffer Guy",
                              "\u0141ukasz", "Fran\u00e7ais", "Directed by", "Dee, Eve"})
        EXPECT_TRUE(html.contains(QString::fromUtf8(shown))) << shown;
    EXPECT_TRUE(html.contains(QStringLiteral("href=\"http://shop.example/?k=Tom%20&amp;%20Jerry&amp;tag=x&amp;y=1\"")) ||
                html.contains(QStringLiteral("href=\"http://shop.example/?k=Tom &amp; Jerry&amp;tag=x&amp;y=1\"")))
        << html.toStdString();
}

TEST_F(MovieDocument, DocumentThatCannotBeWrittenIsLogged)
{
    CXMLReport r(AppFolderPath());
    QDir().mkpath(reports(QStringLiteral("report.xml")));  // a folder where the file belongs
    r.setTitle(QStringLiteral("Second"));
    r.WriteXML(true);
    EXPECT_FALSE(QFileInfo(reports(QStringLiteral("report.xml"))).isFile());
    EXPECT_TRUE(logText().contains(QStringLiteral("ERROR: CXMLReport::WriteXSLViewReport:")));
}

} // namespace
