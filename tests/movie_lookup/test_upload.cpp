// Uploading one movie to the service: the form body, what is not sent, and failures.
#include "tests/movie_lookup/LookupFixture.h"

#include "movie_lookup/LookupHttp.h"

#include <QTcpServer>
#include <QRegularExpression>

using namespace vntest;

namespace {

class UploadTest : public LookupTest {};

// The value a form field carries once the service decodes it ("+" is a blank there).
QString decoded(const QByteArray &encoded)
{
    // The "+" becomes a blank before the percent codes are decoded, so a plus that was sent as %2B
    // survives: "a%2Bb+c" gives "a+b c". In the other order both would end up as blanks. The copy
    // is there because replace changes the array it is called on.
    QByteArray s = encoded;
    return QString::fromUtf8(QByteArray::fromPercentEncoding(s.replace('+', ' ')));
}

// Gives the field names in the order they were sent, keeping duplicates, so callers can compare
// order as well as presence. "a=1&b=2&" gives "a", "b".
QStringList keysOf(const QString &body)
{
    QStringList keys;
    // Bodies end in "&", which would otherwise add an empty name at the end of the list.
    for (const QString &segment : body.split(QLatin1Char('&'), Qt::SkipEmptyParts))
        keys << segment.section(QLatin1Char('='), 0, 0);
    return keys;
}

// Starts from the full record so that only the two lists differ from it. The numbers start at 0,
// as the field names do: withPeople(2, 1) holds "Actor 0", "Actor 1" and "Crew 0". A count of 0
// leaves that list empty, and SendData refuses such a record.
MovieData withPeople(int cast, int crew)
{
    MovieData m = fullRecord();
    m.theActors.clear();
    m.thePeople.clear();
    for (int i = 0; i < cast; ++i)
        m.theActors.append({QStringLiteral("Actor %1").arg(i), QStringLiteral("Role %1").arg(i)});
    for (int i = 0; i < crew; ++i)
        m.thePeople.append({QStringLiteral("Crew %1").arg(i), QStringLiteral("Job %1").arg(i)});
    return m;
}

} // namespace

TEST_F(UploadTest, AFullRecordGoesOutAsTheGoldenBody)
{
    startServer();
    const MovieData record = fullRecord();
    // A separate copy is handed over, so the comparison with the untouched record shows any change
    // made to the argument.
    MovieData sent = record;
    CSearch search;
    EXPECT_TRUE(search.SendData(sent));
    EXPECT_EQ(sent, record);
    const QStringList bodies = received();
    // Stops the test here when nothing arrived, since first() must not be called on an empty list.
    ASSERT_EQ(bodies.size(), 1);
    // The whole text is compared, so field order, the "%20" for blanks and the closing "&" are all
    // fixed by this test.
    EXPECT_EQ(bodies.first(),
              QStringLiteral("title=Heat%20%26%20Dust&yearreleased=1983&genre=Drama&presentation=Widescreen&"
                             "studio=Merchant%20Ivory&format=DVD&runningtime=2%3A10&"
                             "plot=Two%20women%2C%20fifty%20years%20apart.&rating=R&language=English&color=True&"
                             "side=1&layer=2&soundCert=Dolby%20Digital&closecaptioning=False&subtitles=True&"
                             "actor0=Julie%20Christie&character0=Anne&actor1=Greta%20Scacchi&character1=Olivia&"
                             "people0=James%20Ivory&position0=Director&people1=Ruth%20Prawer%20Jhabvala&"
                             "position1=Writer&"));
}

TEST_F(UploadTest, EmptyYearRunningTimeAndTextsAndUnnamedFirstCastEntry)
{
    startServer();
    MovieData m = fullRecord();
    m.theYearReleased.clear();
    m.theRunningTime.clear();
    m.thePlot.clear();
    m.InColor = false;
    // The second entry does have a name: its absence from the body shows that an empty first name
    // drops the whole cast, not just that entry.
    m.theActors = {{QString(), QStringLiteral("Nobody")}, {QStringLiteral("Second Named"), QStringLiteral("X")}};
    CSearch search;
    EXPECT_TRUE(search.SendData(m));
    const QStringList bodies = received();
    ASSERT_EQ(bodies.size(), 1);
    const QString body = bodies.first();
    // An empty year changes the field's name as well as its value: "year=0" goes out in place of
    // "yearreleased=...".
    EXPECT_TRUE(body.startsWith(QStringLiteral("title=Heat%20%26%20Dust&year=0&genre=Drama&"))) << body.toStdString();
    // The two empty texts differ: a running time becomes 0, while a plot is sent as an empty
    // value.
    EXPECT_TRUE(body.contains(QStringLiteral("&runningtime=0&plot=&rating=R&"))) << body.toStdString();
    EXPECT_TRUE(body.contains(QStringLiteral("&color=False&")));
    EXPECT_FALSE(keysOf(body).contains(QStringLiteral("yearreleased")));
    // No cast at all when the first name is empty; the crew still goes.
    EXPECT_FALSE(body.contains(QStringLiteral("actor")));
    EXPECT_FALSE(body.contains(QStringLiteral("character")));
    EXPECT_TRUE(body.endsWith(QStringLiteral("people1=Ruth%20Prawer%20Jhabvala&position1=Writer&")));
}

TEST_F(UploadTest, NothingIsSentWithoutATitleOrWithAnEmptyList)
{
    startServer();
    // Each record lacks exactly one thing, so each refusal has a single cause.
    MovieData noTitle = fullRecord();
    noTitle.theTitle.clear();
    MovieData noCast = fullRecord();
    noCast.theActors.clear();
    MovieData noCrew = fullRecord();
    noCrew.thePeople.clear();
    CSearch search;
    for (const MovieData &m : {noTitle, noCast, noCrew})
        EXPECT_FALSE(search.SendData(m));
    // The refusal must come before any request is made; a false result alone would not show that.
    EXPECT_TRUE(received().isEmpty());
}

TEST_F(UploadTest, AtMostThirtyOneCastAndCrewEntriesAreSent)
{
    startServer();
    CSearch search;
    // Entries over the limit are dropped without failing the upload, so the result is still true.
    EXPECT_TRUE(search.SendData(withPeople(40, 40)));
    // With no body received, value(0) gives an empty string, and the check on firstCast then ends
    // the test.
    const QStringList keys = keysOf(received().value(0));
    QStringList expectedCast, expectedCrew;
    // Counts 0 to 30 inclusive, which is 31 entries and 62 field names for each list.
    for (int k = 0; k <= 30; ++k) {
        expectedCast << QStringLiteral("actor%1").arg(k) << QStringLiteral("character%1").arg(k);
        expectedCrew << QStringLiteral("people%1").arg(k) << QStringLiteral("position%1").arg(k);
    }
    const qsizetype firstCast = keys.indexOf(QStringLiteral("actor0"));
    ASSERT_GE(firstCast, 0);
    // Comparing everything from "actor0" to the end also proves that the crew follows the cast
    // directly and that no field comes after it.
    EXPECT_EQ(keys.mid(firstCast), expectedCast + expectedCrew);
}

TEST_F(UploadTest, EveryValueArrivesIntact)
{
    startServer();
    struct Case {
        QString value;
        QString encoded;
    };
    const Case cases[] = {
        {QStringLiteral("a+b"), QStringLiteral("a%2Bb")},
        {QStringLiteral("Tom & Jerry"), QStringLiteral("Tom%20%26%20Jerry")},
        {QStringLiteral("x=y"), QStringLiteral("x%3Dy")},
        {QStringLiteral("two  blanks"), QStringLiteral("two%20%20blanks")},
        {QStringLiteral("Amélie"), QStringLiteral("Am%C3%A9lie")},
        {QStringLiteral("100% 日本"), QStringLiteral("100%25%20%E6%97%A5%E6%9C%AC")},
        {QStringLiteral("a;b/c?d#e"), QStringLiteral("a%3Bb%2Fc%3Fd%23e")},
    };
    CSearch search;
    for (const Case &c : cases) {
        MovieData m = fullRecord();
        m.theTitle = c.value;
        // The same text also goes into the first character name, so a numbered field is tested
        // along with a fixed one.
        m.theActors.first().thePosition = c.value;
        EXPECT_TRUE(search.SendData(m)) << c.value.toStdString();
    }
    const QStringList bodies = received();
    ASSERT_EQ(bodies.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Uploads run one after the other, so body i belongs to case i.
        const QString body = bodies.at(static_cast<qsizetype>(i));
        EXPECT_TRUE(body.startsWith(QStringLiteral("title=") + cases[i].encoded + QLatin1Char('&'))) << body.toStdString();
        // Splitting is sound only because an "&" inside a value travels as %26; likewise "="
        // travels as %3D, so the first "=" ends the field name.
        const QStringList segments = body.split(QLatin1Char('&'));
        const QString character = segments.filter(QRegularExpression(QStringLiteral("^character0="))).value(0);
        EXPECT_EQ(decoded(character.section(QLatin1Char('='), 1).toUtf8()), cases[i].value);
    }
}

TEST_F(UploadTest, FailedExchangesGiveFalse)
{
    // An error status, a service that never answers, a refused connection, no service and
    // a plain-http address off this computer.
    {
        startServer({QStringLiteral("--status"), QStringLiteral("500")});
        CSearch search;
        EXPECT_FALSE(search.SendData(fullRecord()));
        // Exactly one request: an error status does not lead to a second try.
        EXPECT_EQ(received().size(), 1);
    }
    {
        startServer({QStringLiteral("--silent")});
        // Forces the timeout from within the wait, so the test need not sit it out. It must be
        // reported as the service being down, not as a cancellation.
        onWaiting([] { LookupHttp::timeOutAll(); });
        CSearch search;
        EXPECT_FALSE(search.SendData(fullRecord()));
        EXPECT_FALSE(search.LastSendFailure().cancelled);
        EXPECT_TRUE(search.LastSendFailure().serviceDown);
        // Clears the handler so that it does not act on waits in the blocks below.
        onWaiting({});
    }
    {
        // Listening briefly lets the system pick a free port; once it is closed, nothing answers
        // there and the connection is refused.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        const quint16 port = probe.serverPort();
        probe.close();
        setService(QStringLiteral("http://127.0.0.1:%1").arg(port));
        CSearch search;
        EXPECT_FALSE(search.SendData(fullRecord()));
    }
    for (const QString &address : {QString(), QStringLiteral("http://192.0.2.1"), QStringLiteral("ftp://localhost"),
                                   QStringLiteral("not an address")}) {
        setService(address);
        CSearch search;
        EXPECT_FALSE(search.SendData(fullRecord())) << address.toStdString();
    }
    // None of these failures put a question to the user; the caller learns of them through the
    // result.
    EXPECT_TRUE(answers->asked().empty());
}

TEST_F(UploadTest, ARunOfUploadsKeepsOneObjectAndEachRequestIsWhole)
{
    startServer();
    CSearch search;
    for (int i = 0; i < 25; ++i) {
        // The cast size cycles through 1 to 4, so a long body is followed by a short one on the
        // same object. It never reaches 0, which would be refused.
        MovieData m = withPeople(i % 4 + 1, 2);
        m.theTitle = QStringLiteral("Movie %1").arg(i);
        EXPECT_TRUE(search.SendData(m));
    }
    const QStringList bodies = received();
    ASSERT_EQ(bodies.size(), 25);
    // arg fills the lowest numbered marker, here %1, so the "%20" in the pattern stays as the
    // encoded blank.
    for (int i = 0; i < 25; ++i)
        EXPECT_TRUE(bodies.at(i).startsWith(QStringLiteral("title=Movie%20%1&").arg(i)));
}

// The match is narrower than it looks: "0" counts only as the exact text, so "00" and " 0" are
// true, while "Fine" is false. "no" and the empty text are true.
TEST(TextToBoolean, TableOfTexts)
{
    const std::pair<const char *, bool> cases[] = {
        {"0", false},  {"False", false}, {"false", false}, {"f", false}, {"off", false}, {"OFF", false},
        {"Fine", false}, {"00", true},   {"0.0", true},    {"1", true}, {"-1", true},   {"True", true},
        {"yes", true}, {"no", true},     {"N", true},      {"", true},  {" 0", true},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(CSearch::TextToBoolean(QString::fromUtf8(text)), expected) << '"' << text << '"';
}
