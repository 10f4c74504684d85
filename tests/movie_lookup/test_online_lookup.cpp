// The online lookup: its request, how answers are classified, and how hits become records.
#include "tests/movie_lookup/LookupFixture.h"

#include "movie_lookup/LookupHttp.h"
#include "movie_lookup/frmLookupProgress.h"

#include <QApplication>
#include <QLabel>
#include <QTcpServer>
#include <QTcpSocket>
#include <QStringEncoder>
#include <QTest>

#include <QListWidget>
#include <QPushButton>

using namespace vntest;

namespace {

// Adds nothing to LookupTest but the suite's name. The cases lean on what the fixture shares:
// answers holds the messages shown, choiceWindowsShown counts choice windows, and the callbacks
// given to onChoice and onWaiting run while RetrieveData has not yet returned, so they must close
// the window themselves.
class OnlineLookupTest : public LookupTest {};

// Compared whole with the text of the message, so the line break has to stay a carriage return and
// a line feed.
const char kNotListed[] = "I'm sorry... But I currently don't have that movie listed.\r\n"
                          "You can enter less information, and I might have a match (could be misspelled)";

// Gives the entries in row order. It reads the live window, so the onChoice callbacks call it
// before they click a button that ends the choice.
QStringList listEntries(const frmSelectMovie &w)
{
    QStringList out;
    for (int i = 0; i < w.lstMovies->count(); ++i)
        out << w.lstMovies->item(i)->text();
    return out;
}

// Answers every request with the same bytes, whatever it asked.
class RawService : public QObject {
public:
    // Works by signals on the thread that creates it, so an answer goes out only while that thread
    // runs its event loop, here during the wait inside RetrieveData.
    explicit RawService(QByteArray answer) : m_answer(std::move(answer))
    {
        // No port is given, so the system picks a free one and several services can run side by
        // side; address() reads the port back.
        m_server.listen(QHostAddress::LocalHost);
        // One signal may stand for several connections, hence the inner loop. The sockets stay
        // children of m_server and are deleted with it.
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = m_server.nextPendingConnection())
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    // The blank line ends the header of a request, so the answer is not sent
                    // before the client has got that far. The socket is not closed here: an answer
                    // without a length does not end by itself.
                    if (s->readAll().contains("\r\n\r\n"))
                        s->write(m_answer);
                });
        });
    }
    QString address() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }

private:
    QTcpServer m_server;
    QByteArray m_answer;
};

} // namespace

// Checks the body of the request as the server recorded it, then that a search for nothing leaves
// both the record and the messages as they were.
TEST_F(OnlineLookupTest, TheRequestCarriesTheTitleTheUpcOrBoth)
{
    startServer();
    struct Case {
        QString title, upc, body;
    };
    // The ampersand in the title has to arrive as %26, or "Alien & Co" would split into two
    // fields; a blank becomes %20, not a plus sign. A field that is empty is left out altogether
    // instead of being sent without a value.
    const Case cases[] = {
        {QStringLiteral("Alien & Co"), QString(), QStringLiteral("title=Alien%20%26%20Co")},
        {QString(), QStringLiteral("0123"), QStringLiteral("upc=0123")},
        {QStringLiteral("Alien"), QStringLiteral("0123"), QStringLiteral("title=Alien&upc=0123")},
    };
    for (const Case &c : cases)
        EXPECT_TRUE(CSearch().RetrieveData(c.title, c.upc).theTitle.isEmpty());
    // The record keeps the order of arrival, so the expected bodies are gathered in the order of
    // the cases.
    QStringList expected;
    for (const Case &c : cases)
        expected << c.body;
    EXPECT_EQ(received(QStringLiteral("/prog/retrieve.phtml")), expected);

    // Both empty: nothing is sent and nothing is shown; the result still has its entries.
    const size_t asked = answers->asked().size();
    EXPECT_EQ(CSearch().RetrieveData(QString(), QString()), MovieData::blank());
    // Still the three requests of the loop above: the empty search added none.
    EXPECT_EQ(received(QStringLiteral("/prog/retrieve.phtml")).size(), 3);
    // Compared with the count taken just before, since the three earlier lookups may have raised
    // messages of their own.
    EXPECT_EQ(answers->asked().size(), asked);
}

// The name of a case is both the title searched for and the name of its answer file, which is how
// a lookup gets the answer meant for it. Every case here ends in a blank record, so the message,
// the log and the window tell the outcomes apart.
TEST_F(OnlineLookupTest, AnswersAreClassified)
{
    startServer(answerArgs());
    struct Case {
        const char *name;
        QByteArray answer;
        bool notListedMessage;
        const char *logged;        // a run-log line that must be written, or nullptr
        QStringList offered;       // the choice window's entries; empty: no window
    };
    // An answer that is no XML is logged, without a message.
    const char *unreadable = "WARNING: CSearch::RetrieveData:The answer of the movie data service at http://127.0.0.1:";
    // "No Titles Found." counts only when it is the whole answer: one newline more or another case
    // of letters makes it unreadable text. The error page lacks its last ">", so it is no
    // well-formed XML. The empty movies element is well-formed, and having no hits it passes
    // without message or log line. In the logged warning the newline after "<br />" has become a
    // blank.
    const Case cases[] = {
        {"warning", "<br />\n<b>Warning</b>:  mysql_connect() failed in <b>retrieve.phtml</b>", true,
         "ERROR: CSearch::Retrieve Data: <br /> <b>Warning</b>:  mysql_connect() failed", {}},
        {"nohit", "No Titles Found.", true, nullptr, {}},
        {"nohitnewline", "No Titles Found.\n", false, unreadable, {}},
        {"nohitcase", "no titles found.", false, unreadable, {}},
        {"errorpage", "<html><head><title>Server Error</title></head>"
                      "<body><h1>Server Error</h1></body></html", false, unreadable, {}},
        {"notxml", "Service temporarily unavailable <movie>", false, unreadable, {}},
        {"nomovies", "<?xml version=\"1.0\"?><movies count=\"0\"/>", false, nullptr, {}},
    };
    for (const Case &c : cases)
        writeAnswer(QString::fromLatin1(c.name), c.answer);

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        answers->clear();
        QStringList offered;
        // Set anew for each case because it fills that round's list. Should a window open against
        // expectation, the click on cancel ends it and the checks below report it, instead of the
        // run hanging.
        onChoice([&](frmSelectMovie &w) {
            offered = listEntries(w);
            w.cmdCancel->click();
        });
        choiceWindowsShown = 0;
        // The log grows over all cases; remembering its length lets the check below look only at
        // what this lookup wrote.
        const QString logBefore = logText();
        const MovieData result = CSearch().RetrieveData(QString::fromLatin1(c.name), QString());
        EXPECT_EQ(result, MovieData::blank());
        EXPECT_EQ(offered, c.offered);
        EXPECT_EQ(choiceWindowsShown, c.offered.isEmpty() ? 0 : 1);
        if (c.notListedMessage) {
            // ASSERT and not EXPECT, because the next lines index the first message.
            ASSERT_EQ(answers->asked().size(), 1u);
            EXPECT_EQ(answers->asked()[0].title, QStringLiteral("Movie Not listed"));
            EXPECT_EQ(answers->asked()[0].text, QString::fromUtf8(kNotListed));
            EXPECT_EQ(answers->asked()[0].icon, platform::MsgIcon::Information);
        } else {
            EXPECT_TRUE(answers->asked().empty());
        }
        const QString newLog = logText().mid(logBefore.size());
        if (c.logged)
            EXPECT_TRUE(newLog.contains(QString::fromUtf8(c.logged))) << newLog.toStdString();
        else
            EXPECT_TRUE(newLog.isEmpty()) << newLog.toStdString();
    }
    // One request per case: no kind of answer makes the lookup ask a second time.
    EXPECT_EQ(received(QStringLiteral("/prog/retrieve.phtml")).size(), std::size(cases));
}

// A document type can declare entities and default attributes that cost the parser far more
// than the answer's size (100,000 ATTLIST declarations: seconds on the window's thread). No
// answer needs one: an answer that declares one is refused before it is parsed.
TEST_F(OnlineLookupTest, AnswersDeclaringADocumentTypeAreRefusedUnread)
{
    // Six answers declare a document type in different disguises and have to be refused; the
    // seventh only mentions one in its text and has to be read as usual.
    startServer(answerArgs());
    writeFile(QStringLiteral("secret.txt"), "TOPSECRET");
    QByteArray attlists;
    for (int i = 0; i < 100000; ++i)
        attlists += "<!ATTLIST movie d" + QByteArray::number(i) + " CDATA \"v\">\n";
    const QByteArray movies = "<movies><movie><title>Leak</title></movie></movies>";
    // Joins three costs of entities: reading a local file, fetching an address, and text that
    // grows by nesting, as b repeats a many times and the plot repeats b. The address is the
    // test's own server, so a fetch would leave a line in its record.
    const QByteArray xxe = "<?xml version=\"1.0\"?>\n"
                           "<!DOCTYPE movies [\n"
                           "  <!ENTITY file SYSTEM \"file://" + path(QStringLiteral("secret.txt")).toUtf8() + "\">\n"
                           "  <!ENTITY net SYSTEM \"" + server->address().toUtf8() + "/leak\">\n"
                           "  <!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">\n"
                           "  <!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">\n"
                           "]>\n"
                           "<movies><movie><title>Leak&file;&net;</title><plot>&b;&b;&b;</plot></movie></movies>";
    QString utf16Text = QStringLiteral("<!DOCTYPE movies [<!ENTITY a \"x\">]>") + QString::fromLatin1(movies);
    // The bytes FF FE announce little-endian UTF-16, which is what utf16() yields on a
    // little-endian machine; each unit takes two bytes, hence the doubled size. With a zero byte
    // after every letter, a search for the plain bytes of "<!DOCTYPE" would not find the
    // declaration.
    const QByteArray utf16 = "\xFF\xFE" + QByteArray(reinterpret_cast<const char *>(utf16Text.utf16()), utf16Text.size() * 2);
    // Declared in ASCII, the rest in EBCDIC: the parser would switch to it after the declaration.
    QByteArray ebcdic = "<?xml version=\"1.0\" encoding=\"IBM037\"?>";
    // Encoded one character at a time and appended to the ASCII declaration. In this code page "<"
    // is the byte 4C and not 3C, so here too a search for ASCII bytes finds nothing.
    for (const char c : QByteArray(QByteArray("<!DOCTYPE movies [<!ENTITY a \"x\">]>") + movies))
        ebcdic += QStringEncoder("IBM037").encode(QString(QLatin1Char(c)));
    struct Case {
        const char *name;
        QByteArray answer;
        bool refused;
    };
    // In "aftercomment" the declaration follows a comment and a processing instruction and is in
    // small letters, which is not even valid XML, so looking only at the start or only for
    // capitals would let it through. In "intext" the words sit in a CDATA section and in escaped
    // text, where they declare nothing.
    const Case cases[] = {
        {"attlist", "<?xml version=\"1.0\"?>\n<!DOCTYPE movies [\n" + attlists + "]>\n" + movies, true},
        {"xxe", xxe, true},
        {"external", "<!DOCTYPE movies SYSTEM \"" + server->address().toUtf8() + "/leak\">" + movies, true},
        {"aftercomment", "\n<!-- movies -->\n<?style x?>\n<!doctype movies>" + movies, true},
        {"utf16", utf16, true},
        {"ebcdic", ebcdic, true},
        // A document type only in the text is no declaration.
        {"intext", "<movies><movie><title>Leak</title><plot><![CDATA[<!DOCTYPE x>]]> &lt;!DOCTYPE y&gt;</plot>"
                   "</movie></movies>", false},
    };
    for (const Case &c : cases)
        writeAnswer(QString::fromLatin1(c.name), c.answer);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        answers->clear();
        choiceWindowsShown = 0;
        QStringList offered;
        onChoice([&offered](frmSelectMovie &w) {
            offered = listEntries(w);
            w.cmdCancel->click();
        });
        const QString logBefore = logText();
        // A refused answer and a cancelled choice both give a blank record, so this line alone
        // does not tell them apart; the list of offered titles does.
        EXPECT_EQ(CSearch().RetrieveData(QString::fromLatin1(c.name), QString()), MovieData::blank());
        const QString newLog = logText().mid(logBefore.size());
        // The harmless answer has to reach the choice window with its one hit and leave no message
        // and no log line.
        if (!c.refused) {
            EXPECT_EQ(offered, QStringList{QStringLiteral("Leak")});
            EXPECT_TRUE(answers->asked().empty());
            EXPECT_TRUE(newLog.isEmpty()) << newLog.toStdString();
            continue;
        }
        const QString said = QStringLiteral("The answer of the movie data service at %1 was refused: it declares a "
                                            "document type, which no answer may.")
                                 .arg(server->address());
        EXPECT_EQ(choiceWindowsShown, 0);
        EXPECT_EQ(answers->texts(), QStringList{said});
        // A plain condition, not an ASSERT: it guards the index and still lets the log check and
        // the remaining cases run.
        if (answers->asked().size() == 1) {
            EXPECT_EQ(answers->asked()[0].title, QStringLiteral("Vondrel - Online Lookup"));
            EXPECT_EQ(answers->asked()[0].icon, platform::MsgIcon::Exclamation);
        }
        EXPECT_TRUE(newLog.contains(QStringLiteral("WARNING: CSearch::RetrieveData:") + said)) << newLog.toStdString();
    }
    // Nothing was fetched.
    EXPECT_TRUE(received(QStringLiteral("/leak")).isEmpty());
    EXPECT_TRUE(CSearch::FoundMovies().isEmpty());
}

// One answer holds the mapping rules together: which elements fill fields, what becomes of unknown
// ones, how repeated elements are settled, and what a hit without a title does.
TEST_F(OnlineLookupTest, HitsMapToRecords)
{
    startServer(answerArgs());
    writeAnswer(QStringLiteral("mapping"), R"(<?xml version="1.0" encoding="UTF-8"?>
<results>
  <movie>
    <title>Alpha</title>
    <Title>Not A Title</Title>
    <yearreleased>1999</yearreleased>
    <genres>Drama</genres>
    <Executive_Producer>Ed Exec</Executive_Producer>
    <crew job="Second_Unit" other="x">Sue Second</crew>
    <actor></actor>
    <actor role="Hero">Hal Hero</actor>
    <actor>No Role</actor>
    <color>no</color>
    <soundcert>DTS</soundcert>
    <upc>999</upc>
  </movie>
  <movie><title>Beta</title><color>false</color><subtitle>yes</subtitle><closecaptioning></closecaptioning></movie>
  <group><movie><title>Gamma <![CDATA[& Co]]></title><color>0</color><color>yes</color></movie></group>
  <movie>
  </movie>
  <movie><genre>Horror</genre><actor>Early Actor</actor></movie>
  <movie><title>Delta</title><title>Delta II</title></movie>
</results>
)");
    QStringList offered;
    QVector<MovieData> found;
    onChoice([&](frmSelectMovie &w) {
        offered = listEntries(w);
        // Has to be read while the window is open: the list is empty again once RetrieveData has
        // returned, as checked at the end.
        found = CSearch::FoundMovies();
        // Row 3 is the fourth hit, "Delta II". Choosing another row than the first shows that the
        // row decides which record comes back.
        w.lstMovies->setCurrentRow(3);
        w.cmdImport->click();
    });
    const MovieData result = CSearch().RetrieveData(QStringLiteral("mapping"), QString());

    // Six movie elements give four entries. The one with no content and the one without a title
    // add none of their own, the hit inside a group element is found as well, and of two titles in
    // one movie the later one stays.
    EXPECT_EQ(offered, (QStringList{QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Gamma & Co"),
                                    QStringLiteral("Delta II")}));
    ASSERT_EQ(found.size(), 4);
    const MovieData &alpha = found[0];
    EXPECT_EQ(alpha.theYearReleased, QStringLiteral("1999"));
    EXPECT_EQ(alpha.theGenre, QStringLiteral("Drama"));
    EXPECT_EQ(alpha.theSounds, QStringLiteral("DTS"));
    EXPECT_TRUE(alpha.InColor);  // "no" holds no f
    // The answer does hold a upc element, but its value is not taken as the record's UPC; it turns
    // up among the people below like any unknown element.
    EXPECT_TRUE(alpha.theUPC.isEmpty());
    // An element the mapping does not know becomes a crew entry, its name the position, with
    // blanks for underscores. Names are matched by case, so "Title" is such an element and "title"
    // is not. A crew element takes its position from the job attribute and ignores others.
    EXPECT_EQ(alpha.thePeople, (QVector<PositionBreakdown>{{QStringLiteral("Not A Title"), QStringLiteral("Title")},
                                                           {QStringLiteral("Ed Exec"), QStringLiteral("Executive Producer")},
                                                           {QStringLiteral("Sue Second"), QStringLiteral("Second Unit")},
                                                           {QStringLiteral("999"), QStringLiteral("upc")}}));
    // The actor element without text leaves no entry, while an actor without a role is kept with
    // an empty one.
    EXPECT_EQ(alpha.theActors, (QVector<PositionBreakdown>{{QStringLiteral("Hal Hero"), QStringLiteral("Hero")},
                                                           {QStringLiteral("No Role"), QString()}}));
    // "false" contains an f, so the film is not in colour, whereas "no" in the first hit left it
    // in colour.
    EXPECT_FALSE(found[1].InColor);
    EXPECT_TRUE(found[1].SubTitles);
    EXPECT_TRUE(found[1].CloseCaptioning);  // empty text
    // A hit that names nobody still has one blank entry in each list, not an empty list, so code
    // that compares or walks these lists has to expect it.
    EXPECT_EQ(found[1].theActors, QVector<PositionBreakdown>{PositionBreakdown{}});
    EXPECT_EQ(found[1].thePeople, QVector<PositionBreakdown>{PositionBreakdown{}});
    EXPECT_TRUE(found[2].InColor);  // the last color counts
    // A hit without a title shares its record with the next one.
    EXPECT_EQ(found[3].theGenre, QStringLiteral("Horror"));
    EXPECT_EQ(found[3].theActors.value(0).theName, QStringLiteral("Early Actor"));

    EXPECT_EQ(result, found[3]);
    EXPECT_TRUE(CSearch::FoundMovies().isEmpty());
    // The warning stands beside a usable result: the choice was offered and the record returned
    // all the same.
    EXPECT_TRUE(logText().contains(QStringLiteral("WARNING: CSearch::RetrieveData:MalformedXML")))
        << logText().toStdString();
}

TEST_F(OnlineLookupTest, NoServiceIsSaidClearly)
{
    // An empty address and a plain-http address that is not this machine have to end alike, with a
    // message that names the setting and without a request. Only the second also leaves a log line
    // quoting the rejected address.
    for (const QString &address : {QString(), QStringLiteral("http://203.0.113.9:80")}) {
        answers->clear();
        setService(address);
        EXPECT_EQ(CSearch().RetrieveData(QStringLiteral("Alien"), QString()), MovieData::blank());
        ASSERT_EQ(answers->asked().size(), 1u) << address.toStdString();
        EXPECT_EQ(answers->asked()[0].title, QStringLiteral("Vondrel - Online Lookup"));
        EXPECT_TRUE(answers->asked()[0].text.contains(QStringLiteral("LookupServer")));
    }
    EXPECT_EQ(choiceWindowsShown, 0);
    EXPECT_TRUE(logText().contains(QStringLiteral("WARNING: CSearch::RetrieveData:No movie data service is set")));
    EXPECT_TRUE(logText().contains(QStringLiteral("http://203.0.113.9:80\" is not used")));
}

TEST_F(OnlineLookupTest, FailuresAreShownAndLogged)
{
    // An error status with hits, an answer over the size limit, a service that never
    // answers, a refused connection, a TLS handshake with a plain-http service, and headers
    // beyond any sane length: one line of 10 MB, or many short ones.
    startServer({QStringLiteral("--status"), QStringLiteral("500"), QStringLiteral("--answers"),
                 path(QStringLiteral("answers"))});
    // Written after the server has started; the server has to find the file when it is asked for
    // it.
    writeAnswer(QStringLiteral("hits"), "<movies><movie><title>Alien</title></movie></movies>");
    // The plot alone has the full permitted size, so the tags around it push the answer over the
    // limit. This server also answers with status 500, yet the expected message is about the size:
    // the limit strikes first.
    writeAnswer(QStringLiteral("huge"), "<movies><movie><plot>" +
                                            QByteArray(LookupHttp::kLargestAnswer, 'x') + "</plot></movie></movies>");
    const QString erroring = server->address();
    // A second server with a record file of its own, so the two do not write into one file.
    auto silent = std::make_unique<vntest::LookupServer>();
    QString error;
    ASSERT_TRUE(silent->start({QStringLiteral("--silent")}, path(QStringLiteral("silent.txt")), &error));
    // Listening and closing again yields a port that was free a moment ago, so a connection to it
    // is refused at once instead of timing out.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const QString refused = QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort());
    probe.close();
    // The same port under another scheme: the client opens a TLS handshake and the service, which
    // speaks plain HTTP, cannot take part in it.
    QString tls = erroring;
    tls.replace(QStringLiteral("http:"), QStringLiteral("https:"));
    RawService longLine("HTTP/1.1 200 OK\r\nX-Long: " + QByteArray(10 * 1024 * 1024, 'a') + "\r\n\r\n");
    QByteArray lines = "HTTP/1.1 200 OK\r\n";
    // The lines have about 17 bytes each, together some 329,000, so only a limit on the sum of the
    // header catches them; the single line of 10 MB above would also fall to a limit per line.
    for (int i = 0; i < 20000; ++i)
        lines += "X-Line-" + QByteArray::number(i) + ": v\r\n";
    RawService manyLines(lines + "Content-Length: 2\r\n\r\nOK");
    const QString headerRefused = QStringLiteral("The answer of the movie data service at %1 was refused: its header was "
                                                 "larger than 64 KB.");

    struct Case {
        QString address, title, said;
    };
    // The texts are beginnings, not whole messages: where a connection fails, the reason after the
    // colon differs between systems and library builds, so the checks compare only the start.
    const Case cases[] = {
        {erroring, QStringLiteral("hits"),
         QStringLiteral("The movie data service at %1 answered with the error HTTP 500.").arg(erroring)},
        {erroring, QStringLiteral("huge"),
         QStringLiteral("The answer of the movie data service at %1 was larger than 16 MB.").arg(erroring)},
        {silent->address(), QStringLiteral("Alien"),
         QStringLiteral("The movie data service at %1 could not be reached: Timeout was reached").arg(silent->address())},
        {refused, QStringLiteral("Alien"), QStringLiteral("The movie data service at %1 could not be reached: ").arg(refused)},
        {tls, QStringLiteral("Alien"), QStringLiteral("The movie data service at %1 could not be reached: ").arg(tls)},
        {longLine.address(), QStringLiteral("Alien"), headerRefused.arg(longLine.address())},
        {manyLines.address(), QStringLiteral("Alien"), headerRefused.arg(manyLines.address())},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.address.toStdString() + " " + c.title.toStdString());
        // The others get time to answer in full on a loaded machine (the 16 MB answer above
        // all); the silent one's wait ends as its time limit would, without waiting it out.
        LookupHttp::setTimeouts(2000, 30000);
        // Set in every round, since the callback of the round before would otherwise stay in
        // force. The flag is worked out now and copied into the callback; for the other services
        // the callback does nothing and the exchange runs its course.
        onWaiting([silentOne = c.address == silent->address()] {
            if (silentOne)
                LookupHttp::timeOutAll();
        });
        answers->clear();
        setService(c.address);
        const QString logBefore = logText();
        EXPECT_EQ(CSearch().RetrieveData(c.title, QString()), MovieData::blank());
        ASSERT_EQ(answers->asked().size(), 1u);
        EXPECT_EQ(answers->asked()[0].title, QStringLiteral("Vondrel - Online Lookup"));
        EXPECT_EQ(answers->asked()[0].icon, platform::MsgIcon::Exclamation);
        EXPECT_TRUE(answers->asked()[0].text.startsWith(c.said)) << answers->asked()[0].text.toStdString();
        // The log has to carry the same sentence as the message, and only the part written by this
        // lookup is searched.
        EXPECT_TRUE(logText().mid(logBefore.size()).contains(QStringLiteral("WARNING: CSearch::RetrieveData:") + c.said))
            << logText().mid(logBefore.size()).toStdString();
    }
    EXPECT_EQ(choiceWindowsShown, 0);
    EXPECT_TRUE(CSearch::FoundMovies().isEmpty());
}

// The callback runs inside the outer RetrieveData, while its progress window is up. It looks at
// the window, tries a second lookup and then ends the wait, once by the button and once by the
// Escape key.
TEST_F(OnlineLookupTest, CancelOrEscapeEndsAWaitAtOnceAndAnotherLookupWaits)
{
    startServer({QStringLiteral("--silent")});
    // Far longer than the test may take: only Cancel can end these exchanges.
    LookupHttp::setTimeouts(60000, 600000);
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "Cancel");
        answers->clear();
        int waits = 0;
        bool modal = false;
        MovieData nested;
        onWaiting([&] {
            ++waits;
            auto *window = qobject_cast<frmLookupProgress *>(QApplication::activeModalWidget());
            // On failure this leaves only the callback, not the test; it keeps the lines below
            // from using a null window.
            ASSERT_NE(window, nullptr);
            modal = window->isVisible() && window->windowModality() == Qt::ApplicationModal;
            EXPECT_TRUE(window->lblInfo->text().contains(server->address()));
            // A second lookup meanwhile returns at once without a request.
            nested = CSearch().RetrieveData(QStringLiteral("Other"), QString());
            if (escape)
                QTest::keyClick(window, Qt::Key_Escape);
            else
                window->cmdCancel->click();
        });
        EXPECT_EQ(CSearch().RetrieveData(QStringLiteral("Alien"), QString()), MovieData::blank());
        // Would the nested lookup have waited too, the callback would have run again and the count
        // would be above one.
        EXPECT_EQ(waits, 1);
        EXPECT_TRUE(modal);
        EXPECT_EQ(nested, MovieData::blank());
        // The progress window must be gone when the lookup returns, or it would go on blocking the
        // application's other windows.
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_TRUE(answers->asked().empty());  // the user knows what they cancelled
    }
    EXPECT_EQ(choiceWindowsShown, 0);
    // A cancelled wait is no failure, so neither round may leave a warning.
    EXPECT_TRUE(logText().isEmpty()) << logText().toStdString();
}

// A listener poses as the proxy and must see no connection. Only two of the three lookups have to
// reach the service, because the server need not listen on every loopback address; the results
// themselves are not looked at.
TEST_F(OnlineLookupTest, PlainHttpNeverGoesThroughAProxy)
{
    startServer();
    // The part after the last colon, so the colon behind "http" does not matter.
    const QString port = server->address().section(QLatin1Char(':'), -1);
    QTcpServer proxy;
    ASSERT_TRUE(proxy.listen(QHostAddress::LocalHost));
    // The variable belongs to the whole process, so its value is kept and put back after the loop
    // for the tests that follow.
    const QByteArray before = qgetenv("http_proxy");
    qputenv("http_proxy", QStringLiteral("http://127.0.0.1:%1").arg(proxy.serverPort()).toUtf8());
    LookupHttp::setTimeouts(2000, 1500);
    // Loopback by its address, written in forms other than 127.0.0.1.
    for (const QString &address : QStringList{QStringLiteral("http://127.0.0.2:") + port,
                                              QStringLiteral("http://[::ffff:127.0.0.1]:") + port,
                                              QStringLiteral("http://localhost:") + port}) {
        setService(address);
        CSearch().RetrieveData(QStringLiteral("Alien"), QString());
        // The listener learns of a connection only through the event loop; without this pass one
        // could still be waiting unseen and the check would succeed wrongly.
        QCoreApplication::processEvents();
        EXPECT_FALSE(proxy.hasPendingConnections()) << address.toStdString();
        // Empties the queue, so that a connection made for one address is not counted against the
        // next.
        while (QTcpSocket *s = proxy.nextPendingConnection())
            delete s;
    }
    qputenv("http_proxy", before);
    // The service was reached directly where it listens.
    EXPECT_EQ(received(QStringLiteral("/prog/retrieve.phtml")).size(), 2);
}

TEST_F(OnlineLookupTest, HitsFromAReferenceDatabase)
{
    makeReferenceDb(30);
    startServer({QStringLiteral("--refdb"), path(QStringLiteral("lvndb.mdb"))});
    MovieData local;
    // No row is set, so the import takes the one the window starts with.
    onChoice([](frmSelectMovie &w) { w.cmdImport->click(); });
    // The blank before the number is part of the search: it keeps a title ending in 117 from
    // matching.
    const MovieData online = CSearch().RetrieveData(QStringLiteral(" 17"), QString());
    local = CSearch(referenceFile()).SearchLocal(QStringLiteral("% 17"), QString());
    // Without this, two blank records would compare equal below and the test would pass with
    // nothing found.
    ASSERT_FALSE(online.theTitle.isEmpty());
    EXPECT_TRUE(online.theUPC.isEmpty());  // never taken from an answer
    // The local search does bring a UPC and the online one does not, so it is cleared before the
    // records are compared in full.
    local.theUPC.clear();
    // The service writes crew positions with "_" for blanks; the lookup gives them back.
    EXPECT_EQ(online, local);
}

// Each answer goes beyond one limit. Four are cut down and still offered, the one with too many
// attributes is refused as a whole, and each leaves a warning that says what was lost.
TEST_F(OnlineLookupTest, HostileAnswersAreBoundedAndWhatIsRefusedIsLogged)
{
    startServer(answerArgs());
    // The return type is written out so that a finished byte array comes back even where Qt builds
    // concatenations lazily from references to their parts.
    const auto movie = [](const QByteArray &inner) -> QByteArray { return "<movies><movie>" + inner + "</movie></movies>"; };
    QByteArray attributes = "<crew";
    // The attribute names all differ, since XML forbids repeating one; the element is well-formed
    // and only the limit on their number can turn it down.
    for (int i = 0; i < 100000; ++i)
        attributes += " a" + QByteArray::number(i) + "=\"1\"";
    attributes += ">Many</crew>";
    QByteArray crew, cast, hits;
    // 10,000 of each against a limit of 200 per movie leaves the 9,800 that the log has to name
    // for cast and crew separately.
    for (int i = 0; i < 10000; ++i) {
        crew += "<crew job=\"Job_" + QByteArray::number(i) + "\">Crew " + QByteArray::number(i) + "</crew>";
        cast += "<actor>Actor " + QByteArray::number(i) + "</actor>";
    }
    for (int i = 0; i < 300; ++i)
        hits += "<movie><title>Hit " + QByteArray::number(i) + "</title></movie>";
    struct Case {
        const char *name;
        QByteArray answer;
        const char *logged;
        std::function<void(const QVector<MovieData> &)> check;  // the offered records; unset: none offered
    };
    // The plot of 8 MB is below the limit for a whole answer, so it is the field's own limit that
    // cuts it to 32,768 characters. "(1x)" in the log counts how often a field was cut. In
    // "fields" the title goes from 100 to 75 characters and the studio from 300 to 255.
    const Case cases[] = {
        {"plot", movie("<title>P</title><plot>" + QByteArray(8 * 1024 * 1024, 'x') + "</plot>"),
         "plot cut to its length (1x)",
         [](const QVector<MovieData> &found) { EXPECT_EQ(found.value(0).thePlot, QString(32768, QLatin1Char('x'))); }},
        // A list's value longer than its column comes whole (whoever takes it refuses it whole,
        // never half-written); only beyond any sane length is it cut.
        {"fields", movie("<title>" + QByteArray(100, 't') + "</title><studio>" + QByteArray(300, 's') + "</studio><format>Blu-ray Disc</format><rating>PG-13 (Unrated)</rating>"
                                                                                                        "<actor role=\"" +
                         QByteArray(60, 'r') + "\">" + QByteArray(60, 'a') + "</actor>"
                                                                             "<crew job=\"" +
                         QByteArray(60, 'j') + "\">Jo Job</crew>"),
         "character cut to its length (1x); studio cut to its length (1x); title cut to its length (1x).",
         [](const QVector<MovieData> &found) {
             // value(0) gives a default record when nothing was found, so a failure shows as
             // differing fields and not as a crash.
             const MovieData m = found.value(0);
             EXPECT_EQ(m.theTitle, QString(75, QLatin1Char('t')));
             EXPECT_EQ(m.theStudio, QString(255, QLatin1Char('s')));
             EXPECT_EQ(m.theFormat, QStringLiteral("Blu-ray Disc"));
             EXPECT_EQ(m.theRating, QStringLiteral("PG-13 (Unrated)"));
             EXPECT_EQ(m.theActors.value(0), (PositionBreakdown{QString(50, QLatin1Char('a')), QString(50, QLatin1Char('r'))}));
             // A crew position is a list's value too.
             EXPECT_EQ(m.thePeople.value(0), (PositionBreakdown{QStringLiteral("Jo Job"), QString(60, QLatin1Char('j'))}));
         }},
        {"attributes", movie("<title>A</title>" + attributes), "an element has more than 64 attributes", {}},
        {"people", movie("<title>People</title>" + crew + cast),
         "9800 cast entries beyond 200 per movie dropped; 9800 crew entries beyond 200 per movie dropped",
         [](const QVector<MovieData> &found) {
             ASSERT_EQ(found.size(), 1);
             EXPECT_EQ(found[0].thePeople.size(), 200);
             EXPECT_EQ(found[0].theActors.size(), 200);
             // Entries are counted from 0, so number 199 in last place shows that the first 200
             // were kept, in their order.
             EXPECT_EQ(found[0].thePeople.last(), (PositionBreakdown{QStringLiteral("Crew 199"), QStringLiteral("Job 199")}));
         }},
        {"hits", "<movies>" + hits + "</movies>", "100 movies beyond the first 200 dropped",
         [](const QVector<MovieData> &found) {
             ASSERT_EQ(found.size(), 200);
             EXPECT_EQ(found.last().theTitle, QStringLiteral("Hit 199"));
         }},
    };
    for (const Case &c : cases)
        writeAnswer(QString::fromLatin1(c.name), c.answer);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        choiceWindowsShown = 0;
        QVector<MovieData> found;
        onChoice([&found](frmSelectMovie &w) {
            found = CSearch::FoundMovies();
            w.cmdCancel->click();
        });
        const QString logBefore = logText();
        CSearch().RetrieveData(QString::fromLatin1(c.name), QString());
        // An unset check doubles as the expectation that no window opens.
        EXPECT_EQ(choiceWindowsShown, c.check ? 1 : 0);
        if (c.check)
            c.check(found);
        const QString newLog = logText().mid(logBefore.size());
        EXPECT_TRUE(newLog.contains(QStringLiteral("WARNING: CSearch::RetrieveData:"))) << newLog.toStdString();
        EXPECT_TRUE(newLog.contains(QString::fromLatin1(c.logged))) << newLog.toStdString();
    }
    // The messages are not cleared between the cases, so this covers all of them: cutting and
    // refusing here are matters for the log alone.
    EXPECT_TRUE(answers->asked().empty());
}

// Broken text must neither fail the lookup nor pass on as it is: what cannot be decoded turns into
// U+FFFD, zero characters vanish, and a declared encoding is honoured.
TEST_F(OnlineLookupTest, InvalidTextBecomesReplacementCharactersAndNulIsDropped)
{
    startServer(answerArgs());
    QString utf16Text = QStringLiteral("<movies><movie><title>Z");
    utf16Text += QChar(0xDC00);  // a lone low half
    utf16Text += QStringLiteral("</title></movie></movies>");
    QByteArray utf16 = "\xFF\xFE";
    // Built from the raw units, because a proper encoder would replace the lone half before it got
    // into the answer.
    utf16 += QByteArray(reinterpret_cast<const char *>(utf16Text.utf16()), utf16Text.size() * 2);
    const QString fffd = QString(QChar(0xFFFD));
    struct Case {
        const char *name;
        QByteArray answer;
        QString title, plot;
    };
    // The lengths 71 and 96 are needed because those literals contain zero bytes, at which the
    // constructor would otherwise stop. The byte E9 alone is invalid in UTF-8 but is "é" in
    // ISO-8859-1, and 80 is the euro sign in windows-1252. The number 56320 is hexadecimal DC00,
    // so both escapes in that title name half a surrogate pair and each becomes one replacement
    // character.
    const Case cases[] = {
        {"utf8", QByteArray("<movies><movie><title>Caf\xE9 \xFF!</title><plot>a\0b\0</plot></movie></movies>", 71),
         QStringLiteral("Caf") + fffd + QStringLiteral(" ") + fffd + QStringLiteral("!"), QStringLiteral("ab")},
        {"escapes", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><movies><movie><title>X&#xD800;Y&#56320;Z</title>"
                    "<plot>p&#0;q</plot></movie></movies>",
         QStringLiteral("X") + fffd + QStringLiteral("Y") + fffd + QStringLiteral("Z"), QStringLiteral("pq")},
        {"utf16", utf16, QStringLiteral("Z") + fffd, QString()},
        {"latin1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><movies><movie><title>Caf\xE9</title></movie></movies>",
         QStringLiteral("Café"), QString()},
        {"cp1252", QByteArray("<?xml version=\"1.0\" encoding=\"windows-1252\"?><movies><movie><title>\x80 5\0</title>"
                              "</movie></movies>", 96),
         QStringLiteral("€ 5"), QString()},
    };
    for (const Case &c : cases)
        writeAnswer(QString::fromLatin1(c.name), c.answer);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MovieData seen;
        onChoice([&seen](frmSelectMovie &w) {
            // Copied before the cancel, as the found records do not outlast the lookup; the
            // default record returned for an empty list would fail the comparison of titles.
            seen = CSearch::FoundMovies().value(0);
            w.cmdCancel->click();
        });
        CSearch().RetrieveData(QString::fromLatin1(c.name), QString());
        EXPECT_EQ(seen.theTitle, c.title);
        EXPECT_EQ(seen.thePlot, c.plot);
    }
    // Looked at once for all cases: replacing or dropping characters is not worth a warning,
    // unlike cutting a field.
    EXPECT_TRUE(logText().isEmpty()) << logText().toStdString();
}
