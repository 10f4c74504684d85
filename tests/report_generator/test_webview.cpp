// The XML view: documents through their style sheets, plain HTML, blank pages, links.
#include "tests/report_generator/ReportFixture.h"

#include "platform/WebView.h"
#include "core/Globals.h"
#include "report_generator/CXMLReport.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTextDocument>
#include <QUrl>

#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// A web server on the loopback that answers every request with 404 and remembers what was
// asked: the place a hostile document would send what it read.
class Listener {
public:
    // Everything is set up before the thread starts, so port() is valid as soon as the object
    // exists and serve() finds a listening socket.
    Listener()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        // Zeroing the address leaves the port at 0, which asks the system for a free one;
        // getsockname then reads back which one it chose. A fixed port could already be in use on
        // the machine.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        ::bind(m_fd, reinterpret_cast<sockaddr *>(&a), len);
        ::listen(m_fd, 8);
        ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&a), &len);
        m_port = ntohs(a.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    // The order matters: the flag ends the loop, join waits until the thread has left it, and only
    // then is the socket closed, so serve() does not poll a closed descriptor.
    ~Listener()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_fd);
    }
    int port() const { return m_port; }
    int requests() const { return m_requests; }

private:
    void serve()
    {
        while (!m_stop) {
            pollfd p{m_fd, POLLIN, 0};
            // The wait ends after 20 ms so that m_stop is looked at again. A plain blocking accept
            // would keep the destructor waiting in join when nobody connects.
            if (::poll(&p, 1, 20) <= 0)
                continue;
            const int c = ::accept(m_fd, nullptr, nullptr);
            if (c < 0)
                continue;
            // Counted on connection, before anything is read, so a client that connects and sends
            // nothing is noticed too.
            ++m_requests;
            char buf[4096];
            (void)::recv(c, buf, sizeof buf, 0);
            // The reply is sent without the closing zero of the array, hence the minus one.
            // MSG_NOSIGNAL keeps a client that has already hung up from ending the test program
            // with SIGPIPE.
            const char reply[] = "HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n";
            (void)::send(c, reply, sizeof reply - 1, MSG_NOSIGNAL);
            ::close(c);
        }
    }
    int m_fd = -1;
    int m_port = 0;
    // Atomic because the test's thread and the serving thread both use these two without a lock.
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_requests{0};
    std::thread m_thread;
};

using vntest::ReportEnv;

class LinkCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened << url; }
};

// Makes loadResource callable from the tests, so that a picture can be asked for directly and its
// result checked without laying out a page.
class Probe : public platform::WebView {
public:
    using platform::WebView::loadResource;
};

class WebViewTest : public ReportEnv {};

TEST_F(WebViewTest, ShowsDocumentsThroughTheirSheetsHtmlAsItIsAndBlank)
{
    // Building the report also writes the style sheets, which the XML written below needs when it
    // is shown.
    CXMLReport r(AppFolderPath());
    r.document().setTitle(QStringLiteral("Tom & Jerry"));
    r.document().setYearReleased(QStringLiteral("1999"));
    r.document().StoreActor(QStringLiteral("Ann"), 1);
    r.document().StoreCharacter(QStringLiteral("The Boss"), 1);
    r.WriteXML(true);

    platform::WebView v;
    v.navigate(reports(QStringLiteral("report.xml")));
    EXPECT_TRUE(v.errorText().isEmpty()) << v.errorText().toStdString();
    QString text = v.toPlainText();
    // The title holds an ampersand, which has to be escaped in the XML and come back as a plain
    // "&" on the page; the first text also shows title and year joined by the sheet.
    for (const char *shown : {"Tom & Jerry (1999)", "Cast", "Ann", "The Boss"})
        EXPECT_TRUE(text.contains(QLatin1String(shown))) << shown << " in " << text.toStdString();

    // A file URL must lead to the same page as the bare path.
    v.navigate(QUrl::fromLocalFile(reports(QStringLiteral("report.xml"))).toString());
    EXPECT_EQ(v.toPlainText(), text);

    // The name ends in .xml but the content is HTML, and it must be shown as a formatted page,
    // without its tags. Compare plain.xml in the next test, whose tags stay visible.
    writeFile(QStringLiteral("Reports/Titles.xml"), "<html><h1>No Entries found!</h1></html>\r\n");
    v.navigate(reports(QStringLiteral("Titles.xml")));
    EXPECT_EQ(v.toPlainText().trimmed(), QStringLiteral("No Entries found!"));

    // The blank page is recognised in this mixed-case spelling, and currentTarget gives it back as
    // written.
    v.navigate(QStringLiteral("About:Blank"));
    EXPECT_TRUE(v.toPlainText().isEmpty());
    EXPECT_TRUE(v.errorText().isEmpty());
    EXPECT_EQ(v.currentTarget(), QStringLiteral("About:Blank"));
}

TEST_F(WebViewTest, DocumentsThatCannotBeShownGiveAMessage)
{
    // Well-formed XML that is no style sheet, so it can be found and read, and the failure comes
    // only when it is to be used as one.
    writeFile(QStringLiteral("Reports/notxslt.xsl"), "<?xml version='1.0'?><x/>");
    struct Case {
        const char *name;
        QByteArray content;
        const char *message;
    };
    // The cases stop at different steps: the document does not parse because b is left open, its
    // sheet is absent, its sheet has a web address, which is reported just like an absent one, or
    // its sheet is not XSLT.
    const Case cases[] = {
        {"malformed", "<?xml version='1.0'?>\n<?xml-stylesheet type='text/xsl' href='titles.xsl'?><a><b></a>",
         "could not be read"},
        {"missing sheet", "<?xml version='1.0'?>\n<?xml-stylesheet type='text/xsl' href='none.xsl'?><a/>", "was not found"},
        {"network sheet", "<?xml version='1.0'?>\n<?xml-stylesheet type='text/xsl' href='http://example.com/a.xsl'?><a/>",
         "was not found"},
        {"no style sheet", "<?xml version='1.0'?>\n<?xml-stylesheet type='text/xsl' href='notxslt.xsl'?><a/>",
         "could not be used"},
    };
    { CXMLReport sheets(AppFolderPath()); }
    platform::WebView v;
    // One view and one file name serve all the cases, so each navigate must read the file again
    // and replace the message of the case before.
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
    // The filling is blanks, so the document is well formed and its sheet exists: size is the one
    // reason left for refusing it.
    v.navigate(reports(QStringLiteral("huge.xml")));
    EXPECT_TRUE(v.errorText().contains(QLatin1String("\"huge.xml\" is too large to show here (18 MB)")))
        << v.errorText().toStdString();

    // A document without a style sheet is shown as its text.
    writeFile(QStringLiteral("Reports/plain.xml"), "<?xml version='1.0'?>\n<a>text</a>");
    v.navigate(reports(QStringLiteral("plain.xml")));
    // The view still held the message about the large file, so this also shows that a successful
    // load clears it.
    EXPECT_TRUE(v.errorText().isEmpty());
    EXPECT_TRUE(v.toPlainText().contains(QLatin1String("<a>text</a>")));
}

TEST_F(WebViewTest, SheetsCannotWriteFilesAndDocumentsExpandNoEntities)
{
    const QByteArray target = QFile::encodeName(reports(QStringLiteral("written.txt")));
    // xsl:document comes from XSLT 1.1 and writes a second file while the transform runs, which is
    // why the sheet asks for that version. The path in it is absolute, so the check below looks
    // exactly where the file would appear.
    writeFile(QStringLiteral("Reports/writer.xsl"),
              "<?xml version='1.0'?>\n"
              "<xsl:stylesheet version='1.1' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>\n"
              "<xsl:template match='/'><html><body>\n"
              "<xsl:document href='" + target + "' method='text'>escaped</xsl:document>\n"
              "</body></html></xsl:template></xsl:stylesheet>\n");
    writeFile(QStringLiteral("Reports/writes.xml"),
              "<?xml version='1.0'?>\n<?xml-stylesheet type='text/xsl' href='writer.xsl'?>\n<a/>");
    QString html, error;
    // The whole rendering fails here; the element is not just skipped.
    EXPECT_FALSE(platform::renderXmlFile(reports(QStringLiteral("writes.xml")), &html, &error));
    EXPECT_FALSE(QFileInfo::exists(reports(QStringLiteral("written.txt"))));

    writeFile(QStringLiteral("Reports/secret.txt"), "TOPSECRET");
    // The sheet prints all the text of the document, so an expanded entity would be seen between x
    // and y.
    writeFile(QStringLiteral("Reports/reader.xsl"),
              "<?xml version='1.0'?>\n"
              "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>\n"
              "<xsl:template match='/'><html><body><p><xsl:value-of select='.'/></p></body></html></xsl:template>\n"
              "</xsl:stylesheet>\n");
    writeFile(QStringLiteral("Reports/entity.xml"),
              "<?xml version='1.0'?>\n<?xml-stylesheet type='text/xsl' href='reader.xsl'?>\n"
              "<!DOCTYPE a [<!ENTITY e SYSTEM 'secret.txt'>]>\n<a>x&e;y</a>");
    html.clear();
    // Unlike the forbidden write above, an entity that is not expanded does not make the rendering
    // fail. Finding "x" then shows that the sheet did run; without that, the missing secret would
    // prove nothing.
    ASSERT_TRUE(platform::renderXmlFile(reports(QStringLiteral("entity.xml")), &html, &error)) << error.toStdString();
    EXPECT_TRUE(html.contains(QLatin1String("x"))) << html.toStdString();
    EXPECT_FALSE(html.contains(QLatin1String("TOPSECRET"))) << html.toStdString();
}

TEST_F(WebViewTest, OnlyHttpLinksOpenAndOnlyLocalPicturesLoad)
{
    LinkCatcher catcher;
    // The schemes that must be refused are caught as well, so if one did get through it would land
    // in the list and not start a program on the machine running the tests.
    for (const char *scheme : {"http", "https", "file", "javascript", "mailto"})
        QDesktopServices::setUrlHandler(QLatin1String(scheme), &catcher, "open");
    Probe v;
    for (const char *link : {"http://a.example/x?y=1&z=2", "https://b.example/", "file:///etc/passwd",
                             "javascript:alert(1)", "mailto:a@b.example", "relative.html"})
        emit v.anchorClicked(QUrl(QLatin1String(link)));
    // Handlers hold for the whole program while catcher ends with this test, so they are taken off
    // again before others run.
    for (const char *scheme : {"http", "https", "file", "javascript", "mailto"})
        QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    EXPECT_EQ(catcher.opened, (QList<QUrl>{QUrl(QStringLiteral("http://a.example/x?y=1&z=2")),
                                           QUrl(QStringLiteral("https://b.example/"))}));

    QImage cover(8, 8, QImage::Format_RGB32);
    cover.fill(Qt::red);
    // Brings the pictures folder into being, since QImage::save does not create folders.
    writeFile(QStringLiteral("pictures/.keep"), "");
    ASSERT_TRUE(cover.save(path(QStringLiteral("pictures/tid1_f.png"))));
    EXPECT_TRUE(v.loadResource(QTextDocument::ImageResource, QUrl::fromLocalFile(path(QStringLiteral("pictures/tid1_f.png"))))
                    .isValid());
    // A bare path without a scheme counts as local too, as an img tag may carry one.
    EXPECT_TRUE(v.loadResource(QTextDocument::ImageResource, QUrl(path(QStringLiteral("pictures/tid1_f.png")))).isValid());
    EXPECT_FALSE(v.loadResource(QTextDocument::ImageResource, QUrl(QStringLiteral("http://example.com/a.png"))).isValid());
}

TEST_F(WebViewTest, DocumentsLoadedBySheetsReadNoLocalFilesAndReachNoNetwork)
{
    Listener server;
    const QByteArray port = QByteArray::number(server.port());
    writeFile(QStringLiteral("Reports/secret.txt"), "TOPSECRET");
    // A document that pulls a local file in through an entity, and one whose DTD lives on
    // a web server (where parameter entities would carry the file away).
    writeFile(QStringLiteral("Reports/pull.xml"),
              "<?xml version='1.0'?>\n<!DOCTYPE d [<!ENTITY s SYSTEM 'secret.txt'>]>\n<d>[&s;]</d>");
    writeFile(QStringLiteral("Reports/fetch.xml"),
              "<?xml version='1.0'?>\n<!DOCTYPE d SYSTEM 'http://127.0.0.1:" + port + "/evil.dtd'>\n<d>&leak;</d>");
    // Each paragraph tries one way out, with letters around it to mark the place: an entity naming
    // a local file, a DTD on the server, an address built from the first document's text, and a
    // device that never ends.
    writeFile(QStringLiteral("Reports/thief.xsl"),
              "<?xml version='1.0'?>\n"
              "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>\n"
              "<xsl:template match='/'><html><body>\n"
              "<p>A<xsl:value-of select=\"document('pull.xml')/d\"/>B</p>\n"
              "<p>C<xsl:value-of select=\"document('fetch.xml')/d\"/>D</p>\n"
              "<p>E<xsl:value-of select=\"document(concat('http://127.0.0.1:" + port + "/leak?', document('pull.xml')/d))\"/>F</p>\n"
              "<p>G<xsl:value-of select=\"document('/dev/zero')\"/>H</p>\n"
              "</body></html></xsl:template></xsl:stylesheet>\n");
    writeFile(QStringLiteral("Reports/attack.xml"),
              "<?xml version='1.0'?>\n<?xml-stylesheet type='text/xsl' href='thief.xsl'?>\n<a/>");
    platform::WebView v;
    v.navigate(reports(QStringLiteral("attack.xml")));
    // Page and message are searched together, because the text may turn up in neither, whether the
    // rendering succeeds or is refused.
    const QString shown = v.toPlainText() + v.errorText();
    EXPECT_FALSE(shown.contains(QLatin1String("TOPSECRET"))) << shown.toStdString();
    EXPECT_EQ(server.requests(), 0);

    // An include or import of a sheet is loaded the same way.
    writeFile(QStringLiteral("Reports/part.xsl"),
              "<?xml version='1.0'?>\n<!DOCTYPE x [<!ENTITY s SYSTEM 'secret.txt'>]>\n"
              "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>\n"
              "<xsl:template name='part'><i>P&s;Q</i></xsl:template></xsl:stylesheet>\n");
    // This sheet has no text of its own; what the page shows comes from the included part.
    writeFile(QStringLiteral("Reports/whole.xsl"),
              "<?xml version='1.0'?>\n"
              "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>\n"
              "<xsl:include href='part.xsl'/>\n"
              "<xsl:template match='/'><html><body><xsl:call-template name='part'/></body></html></xsl:template>\n"
              "</xsl:stylesheet>\n");
    writeFile(QStringLiteral("Reports/include.xml"),
              "<?xml version='1.0'?>\n<?xml-stylesheet type='text/xsl' href='whole.xsl'?>\n<a/>");
    QString html, error;
    ASSERT_TRUE(platform::renderXmlFile(reports(QStringLiteral("include.xml")), &html, &error)) << error.toStdString();
    // P and Q side by side show both things at once: the included template ran, and the entity
    // between them came out as nothing.
    EXPECT_TRUE(html.contains(QLatin1String("PQ"))) << html.toStdString();
    EXPECT_FALSE(html.contains(QLatin1String("TOPSECRET")));
}

TEST_F(WebViewTest, PicturesAreReadOnlyFromRegularFilesOfSaneSize)
{
    Probe v;
    // A device that never ends and a named pipe that nobody writes: both refused at once.
    EXPECT_FALSE(v.loadResource(QTextDocument::ImageResource, QUrl::fromLocalFile(QStringLiteral("/dev/zero"))).isValid());
    EXPECT_FALSE(v.loadResource(QTextDocument::ImageResource, QUrl(QStringLiteral("/dev/zero"))).isValid());
    const QString pipe = path(QStringLiteral("pipe.png"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // Opening a pipe for reading normally waits for a writer, so the kind of file has to be known
    // before a blocking open.
    EXPECT_FALSE(v.loadResource(QTextDocument::ImageResource, QUrl::fromLocalFile(pipe)).isValid());
    // A link to the device is the device.
    const QString link = path(QStringLiteral("cover.png"));
    // The link has an ordinary picture name, so neither the name nor the link itself may decide;
    // what it points to does.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), link));
    EXPECT_FALSE(v.loadResource(QTextDocument::ImageResource, QUrl::fromLocalFile(link)).isValid());
    // A file far larger than any cover.
    writeFile(QStringLiteral("big.png"), QByteArray(9 * 1024 * 1024, 'x'));
    EXPECT_FALSE(v.loadResource(QTextDocument::ImageResource, QUrl::fromLocalFile(path(QStringLiteral("big.png")))).isValid());
    writeFile(QStringLiteral("small.png"), QByteArray(1024, 'x'));
    // These bytes are no picture either, yet they come back unchanged. The 9 MB file above is
    // therefore refused for its size and not for its content, and the limit lies somewhere between
    // the two.
    EXPECT_EQ(v.loadResource(QTextDocument::ImageResource, QUrl::fromLocalFile(path(QStringLiteral("small.png")))).toByteArray().size(),
              1024);

    // A page that names the device as its picture is shown without it.
    writeFile(QStringLiteral("Reports/zero.html"), "<html><body><p>cover</p><img src='/dev/zero'></body></html>");
    v.navigate(reports(QStringLiteral("zero.html")));
    EXPECT_TRUE(v.toPlainText().contains(QLatin1String("cover")));
    // And the device named as the page itself.
    v.navigate(QStringLiteral("/dev/zero"));
    // The device is refused as a page as well, and with a message, so the reader does not face an
    // unexplained empty view.
    EXPECT_FALSE(v.errorText().isEmpty());
}

} // namespace

#include "test_webview.moc"
