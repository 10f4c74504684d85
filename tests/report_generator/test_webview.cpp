// The XML view: documents through their style sheets, plain HTML, blank pages, links.
#include "tests/report_generator/ReportFixture.h"

#include "platform/WebView.h"
#include "report_generator/CXMLReport.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTextDocument>
#include <QUrl>

namespace {

using vntest::ReportEnv;

class LinkCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened << url; }
};

class Probe : public platform::WebView {
public:
    using platform::WebView::loadResource;
};

class WebViewTest : public ReportEnv {};

TEST_F(WebViewTest, ShowsDocumentsThroughTheirSheetsHtmlAsItIsAndBlank)
{
    CXMLReport r;
    r.setTitle(QStringLiteral("Tom & Jerry"));
    r.setYearReleased(QStringLiteral("1999"));
    r.StoreActor(QStringLiteral("Ann"), 1);
    r.StoreCharacter(QStringLiteral("The Boss"), 1);
    r.WriteXML(true);

    platform::WebView v;
    v.navigate(reports(QStringLiteral("report.xml")));
    EXPECT_TRUE(v.errorText().isEmpty()) << v.errorText().toStdString();
    QString text = v.toPlainText();
    for (const char *shown : {"Tom & Jerry (1999)", "Cast", "Ann", "The Boss"})
        EXPECT_TRUE(text.contains(QLatin1String(shown))) << shown << " in " << text.toStdString();

    v.navigate(QUrl::fromLocalFile(reports(QStringLiteral("report.xml"))).toString());
    EXPECT_EQ(v.toPlainText(), text);

    writeFile(QStringLiteral("Reports/Titles.xml"), "<html><h1>No Entries found!</h1></html>\r\n");
    v.navigate(reports(QStringLiteral("Titles.xml")));
    EXPECT_EQ(v.toPlainText().trimmed(), QStringLiteral("No Entries found!"));

    v.navigate(QStringLiteral("About:Blank"));
    EXPECT_TRUE(v.toPlainText().isEmpty());
    EXPECT_TRUE(v.errorText().isEmpty());
    EXPECT_EQ(v.currentTarget(), QStringLiteral("About:Blank"));
}

TEST_F(WebViewTest, DocumentsThatCannotBeShownGiveAMessage)
{
    writeFile(QStringLiteral("Reports/notxslt.xsl"), "<?xml version='1.0'?><x/>");
    struct Case {
        const char *name;
        QByteArray content;
        const char *message;
    };
    const Case cases[] = {
        {"malformed", "<?xml version='1.0'?>\n<?xml-stylesheet type='text/xsl' href='titles.xsl'?><a><b></a>",
         "could not be read"},
        {"missing sheet", "<?xml version='1.0'?>\n<?xml-stylesheet type='text/xsl' href='none.xsl'?><a/>", "was not found"},
        {"network sheet", "<?xml version='1.0'?>\n<?xml-stylesheet type='text/xsl' href='http://example.com/a.xsl'?><a/>",
         "was not found"},
        {"no style sheet", "<?xml version='1.0'?>\n<?xml-stylesheet type='text/xsl' href='notxslt.xsl'?><a/>",
         "could not be used"},
    };
    { CXMLReport sheets; }
    platform::WebView v;
    for (const Case &c : cases) {
        writeFile(QStringLiteral("Reports/case.xml"), c.content);
        v.navigate(reports(QStringLiteral("case.xml")));
        EXPECT_TRUE(v.errorText().contains(QLatin1String(c.message))) << c.name << ": " << v.errorText().toStdString();
        EXPECT_EQ(v.toPlainText(), v.errorText()) << c.name;
    }
    v.navigate(reports(QStringLiteral("nothing.xml")));
    EXPECT_TRUE(v.errorText().contains(QLatin1String("was not found")));

    // A document too large to render is named, not loaded.
    writeFile(QStringLiteral("Reports/huge.xml"),
              "<?xml version='1.0'?>\n<?xml-stylesheet type='text/xsl' href='titles.xsl'?>\n<thereport>" +
                  QByteArray(17 * 1024 * 1024, ' ') + "</thereport>");
    v.navigate(reports(QStringLiteral("huge.xml")));
    EXPECT_TRUE(v.errorText().contains(QLatin1String("\"huge.xml\" is too large to show here (18 MB)")))
        << v.errorText().toStdString();

    // A document without a style sheet is shown as its text.
    writeFile(QStringLiteral("Reports/plain.xml"), "<?xml version='1.0'?>\n<a>text</a>");
    v.navigate(reports(QStringLiteral("plain.xml")));
    EXPECT_TRUE(v.errorText().isEmpty());
    EXPECT_TRUE(v.toPlainText().contains(QLatin1String("<a>text</a>")));
}

TEST_F(WebViewTest, SheetsCannotWriteFilesAndDocumentsExpandNoEntities)
{
    const QByteArray target = QFile::encodeName(reports(QStringLiteral("written.txt")));
    writeFile(QStringLiteral("Reports/writer.xsl"),
              "<?xml version='1.0'?>\n"
              "<xsl:stylesheet version='1.1' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>\n"
              "<xsl:template match='/'><html><body>\n"
              "<xsl:document href='" + target + "' method='text'>escaped</xsl:document>\n"
              "</body></html></xsl:template></xsl:stylesheet>\n");
    writeFile(QStringLiteral("Reports/writes.xml"),
              "<?xml version='1.0'?>\n<?xml-stylesheet type='text/xsl' href='writer.xsl'?>\n<a/>");
    QString html, error;
    EXPECT_FALSE(platform::renderXmlFile(reports(QStringLiteral("writes.xml")), &html, &error));
    EXPECT_FALSE(QFileInfo::exists(reports(QStringLiteral("written.txt"))));

    writeFile(QStringLiteral("Reports/secret.txt"), "TOPSECRET");
    writeFile(QStringLiteral("Reports/reader.xsl"),
              "<?xml version='1.0'?>\n"
              "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>\n"
              "<xsl:template match='/'><html><body><p><xsl:value-of select='.'/></p></body></html></xsl:template>\n"
              "</xsl:stylesheet>\n");
    writeFile(QStringLiteral("Reports/entity.xml"),
              "<?xml version='1.0'?>\n<?xml-stylesheet type='text/xsl' href='reader.xsl'?>\n"
              "<!DOCTYPE a [<!ENTITY e SYSTEM 'secret.txt'>]>\n<a>x&e;y</a>");
    html.clear();
    ASSERT_TRUE(platform::renderXmlFile(reports(QStringLiteral("entity.xml")), &html, &error)) << error.toStdString();
    EXPECT_TRUE(html.contains(QLatin1String("x"))) << html.toStdString();
    EXPECT_FALSE(html.contains(QLatin1String("TOPSECRET"))) << html.toStdString();
}

TEST_F(WebViewTest, OnlyHttpLinksOpenAndOnlyLocalPicturesLoad)
{
    LinkCatcher catcher;
    for (const char *scheme : {"http", "https", "file", "javascript", "mailto"})
        QDesktopServices::setUrlHandler(QLatin1String(scheme), &catcher, "open");
    Probe v;
    for (const char *link : {"http://a.example/x?y=1&z=2", "https://b.example/", "file:///etc/passwd",
                             "javascript:alert(1)", "mailto:a@b.example", "relative.html"})
        emit v.anchorClicked(QUrl(QLatin1String(link)));
    for (const char *scheme : {"http", "https", "file", "javascript", "mailto"})
        QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    EXPECT_EQ(catcher.opened, (QList<QUrl>{QUrl(QStringLiteral("http://a.example/x?y=1&z=2")),
                                           QUrl(QStringLiteral("https://b.example/"))}));

    QImage cover(8, 8, QImage::Format_RGB32);
    cover.fill(Qt::red);
    writeFile(QStringLiteral("pictures/.keep"), "");
    ASSERT_TRUE(cover.save(path(QStringLiteral("pictures/tid1_f.png"))));
    EXPECT_TRUE(v.loadResource(QTextDocument::ImageResource, QUrl::fromLocalFile(path(QStringLiteral("pictures/tid1_f.png"))))
                    .isValid());
    EXPECT_TRUE(v.loadResource(QTextDocument::ImageResource, QUrl(path(QStringLiteral("pictures/tid1_f.png")))).isValid());
    EXPECT_FALSE(v.loadResource(QTextDocument::ImageResource, QUrl(QStringLiteral("http://example.com/a.png"))).isValid());
}

} // namespace

#include "test_webview.moc"
