// The stand-in service vn_lookupserver against hostile clients: slow or idle connections,
// requests whose length cannot be trusted, a client that never reads its answers, answer
// files that are links or FIFOs, bodies that would forge a line of the record, more
// connections than descriptors and more large bodies at once than the server holds.
#include "tests/movie_lookup/LookupFixture.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTcpSocket>
#include <QUrl>

#include <algorithm>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vntest;

namespace {

class LookupServerTest : public LookupTest {
protected:
    quint16 port() const { return static_cast<quint16>(QUrl(server->address()).port()); }

    // A connection to the server, connected.
    std::unique_ptr<QTcpSocket> connectToServer()
    {
        auto s = std::make_unique<QTcpSocket>();
        s->connectToHost(QHostAddress::LocalHost, port());
        EXPECT_TRUE(s->waitForConnected(5000));
        return s;
    }

    // Sends `request` as it is and returns all the server wrote until it closed the connection.
    QByteArray exchange(const QByteArray &request)
    {
        auto s = connectToServer();
        s->write(request);
        QByteArray got;
        while (s->state() == QAbstractSocket::ConnectedState && s->waitForReadyRead(5000))
            got += s->readAll();
        got += s->readAll();
        return got;
    }

    static QByteArray post(const QByteArray &path, const QByteArray &body)
    {
        return "POST " + path + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\nContent-Length: " +
               QByteArray::number(body.size()) + "\r\n\r\n" + body;
    }
};

// The processor time the process `pid` has used so far, in seconds.
double processorSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    // After the name in parentheses: state, then 10 fields, then user and system time.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    return double(fields.at(11).toLongLong() + fields.at(12).toLongLong()) / double(::sysconf(_SC_CLK_TCK));
}

// The number of lines in the record that start with `text`.
int recordedLines(const QByteArray &record, const QByteArray &text)
{
    int n = 0;
    for (const QByteArray &line : record.split('\n'))
        n += line.startsWith(text) ? 1 : 0;
    return n;
}

} // namespace

TEST_F(LookupServerTest, SlowAndIdleConnectionsAreClosed)
{
    startServer({QStringLiteral("--request-timeout"), QStringLiteral("300"), QStringLiteral("--idle-timeout"),
                 QStringLiteral("300")});
    // Connected, and then nothing.
    auto idle = connectToServer();
    EXPECT_TRUE(idle->waitForDisconnected(5000));
    EXPECT_TRUE(idle->readAll().isEmpty());

    // Half a request, the rest never coming.
    auto slow = connectToServer();
    slow->write("POST /prog/add.phtml HTTP/1.1\r\nContent-Length: 10\r\n\r\ntitle");
    EXPECT_TRUE(slow->waitForDisconnected(5000));
    EXPECT_TRUE(slow->readAll().startsWith("HTTP/1.1 408 "));

    // A connection that keeps working is not idle.
    const QByteArray answer = exchange(post("/prog/add.phtml", "title=Kept"));
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 200 OK")) << answer.toStdString();
    EXPECT_EQ(received(), QStringList{QStringLiteral("title=Kept")});
}

TEST_F(LookupServerTest, ALengthThatCannotBeTrustedIsRefused)
{
    startServer();
    // Each would make the server read part of a body as the next request, or wait for bytes
    // that never come.
    const QByteArray head = "POST /prog/add.phtml HTTP/1.1\r\nConnection: close\r\n";
    const QByteArray smuggled = "POST /prog/add.phtml HTTP/1.1\r\nContent-Length: 12\r\n\r\ntitle=Forged";
    struct Case {
        const char *name;
        QByteArray lengthLines;
        const char *status;
    };
    const Case cases[] = {
        {"trailing letters", "Content-Length: 0x\r\n", "400"},
        {"negative", "Content-Length: -5\r\n", "400"},
        {"sign", "Content-Length: +0\r\n", "400"},
        {"too long to be a number", "Content-Length: 99999999999999999999\r\n", "400"},
        {"two values", "Content-Length: 0\r\nContent-Length: " + QByteArray::number(smuggled.size()) + "\r\n", "400"},
        {"chunked", "Transfer-Encoding: chunked\r\n", "501"},
        {"larger than a body may be", "Content-Length: 4194305\r\n", "413"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray answer = exchange(head + c.lengthLines + "\r\n" + smuggled);
        EXPECT_TRUE(answer.startsWith(QByteArray("HTTP/1.1 " + QByteArray(c.status) + ' '))) << answer.toStdString();
    }
    EXPECT_TRUE(received().isEmpty()) << received().join(QLatin1Char('\n')).toStdString();
}

TEST_F(LookupServerTest, AClientThatDoesNotReadGetsNoMoreAnswers)
{
    writeAnswer(QStringLiteral("big"), QByteArray(512 * 1024, 'x'));
    startServer(answerArgs());
    // 100 lookups at once, none of their 50 MB of answers read.
    QByteArray requests;
    for (int i = 0; i < 100; ++i)
        requests += "POST /prog/retrieve.phtml HTTP/1.1\r\nContent-Length: 9\r\n\r\ntitle=big";
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port());
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to), 0);
    const timeval patience{10, 0};  // a server that stopped for good fails the case, not the run
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    ASSERT_EQ(::send(fd, requests.constData(), static_cast<size_t>(requests.size()), 0), requests.size());

    // Once another client is answered, the server has read what the first one sent.
    const QByteArray other = exchange(post("/prog/add.phtml", "title=Other"));
    EXPECT_TRUE(other.startsWith("HTTP/1.1 200 OK")) << other.left(200).toStdString();
    const int answeredAhead = recordedLines(readFile(QStringLiteral("received.txt")), "/prog/retrieve.phtml\t");
    EXPECT_LT(answeredAhead, 100);

    // Read, the answers come, every one of them.
    qint64 got = 0;
    char chunk[65536];
    const qint64 expected = 100 * (512 * 1024 + 100);
    while (got < expected) {
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0)
            break;
        got += n;
    }
    ::close(fd);
    EXPECT_GE(got, 100 * 512 * 1024);
    EXPECT_EQ(recordedLines(readFile(QStringLiteral("received.txt")), "/prog/retrieve.phtml\t"), 100);
}

TEST_F(LookupServerTest, AnswerFilesAreOnlyRegularFilesInTheFolder)
{
    writeFile(QStringLiteral("outside.txt"), "SECRET");
    writeAnswer(QStringLiteral("plain"), "<movies/>");
    ASSERT_EQ(::symlink(QFile::encodeName(path(QStringLiteral("outside.txt"))).constData(),
                        QFile::encodeName(path(QStringLiteral("answers/link"))).constData()),
              0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(path(QStringLiteral("answers/fifo"))).constData(), 0600), 0);
    startServer(answerArgs());
    struct Case {
        const char *title;
        QByteArray body;  // what the answer ends with
    };
    const Case cases[] = {
        {"link", "No Titles Found."},
        {"fifo", "No Titles Found."},
        {"plain", "<movies/>"},  // and the server is still there after the FIFO
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        const QByteArray answer = exchange(post("/prog/retrieve.phtml", "title=" + QByteArray(c.title)));
        EXPECT_TRUE(answer.startsWith("HTTP/1.1 200 OK")) << answer.toStdString();
        EXPECT_TRUE(answer.endsWith(c.body)) << answer.toStdString();
    }
}

TEST_F(LookupServerTest, ABodyCannotForgeALineOfTheRecord)
{
    startServer();
    const QByteArray answer = exchange(post("/prog/add.phtml", "title=Real\n/prog/add.phtml\ttitle=Forged\r\n"));
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 200 OK")) << answer.toStdString();
    EXPECT_EQ(received(), QStringList{QStringLiteral("title=Real%0A/prog/add.phtml%09title=Forged%0D%0A")});
}

// With every descriptor taken, the server waits for one without using the processor, and a
// connection that waited is answered once another ends.
TEST_F(LookupServerTest, WithoutAFreeDescriptorTheServerWaitsAndThenAnswers)
{
    startServer({QStringLiteral("--open-files"), QStringLiteral("40")});
    const QByteArray request = "POST /prog/add.phtml HTTP/1.1\r\nContent-Length: 10\r\n\r\ntitle=Kept";
    // Connections kept open, each answered once, until one is not: no descriptor is left.
    std::vector<std::unique_ptr<QTcpSocket>> answered;
    std::unique_ptr<QTcpSocket> waiting;
    for (int i = 0; i < 60 && !waiting; ++i) {
        auto s = connectToServer();
        s->write(request);
        if (s->waitForReadyRead(2000) && s->readAll().startsWith("HTTP/1.1 200 OK"))
            answered.push_back(std::move(s));
        else
            waiting = std::move(s);
    }
    ASSERT_TRUE(waiting);
    ASSERT_GT(answered.size(), 10u);

    // A second of waiting costs next to nothing (taking the connection again and again spent
    // most of it).
    const double before = processorSeconds(server->processId());
    ASSERT_GE(before, 0);
    EXPECT_FALSE(waiting->waitForReadyRead(1000));
    EXPECT_LT(processorSeconds(server->processId()) - before, 0.25);

    answered.front()->disconnectFromHost();
    answered.erase(answered.begin());
    ASSERT_TRUE(waiting->waitForReadyRead(5000));
    EXPECT_TRUE(waiting->readAll().startsWith("HTTP/1.1 200 OK"));
}

// Large bodies on many connections at once: past the bytes all requests may hold together,
// a request gets 503 as soon as its length is known; the bytes come free as requests end.
TEST_F(LookupServerTest, LargeBodiesPastWhatTheServerHoldsGet503)
{
    startServer({QStringLiteral("--held-bytes"), QStringLiteral("1000000")});
    constexpr int kBody = 300000;  // three fit, a fourth does not
    const auto start = [](int i) -> QByteArray {
        return "POST /prog/add.phtml HTTP/1.1\r\nContent-Length: " + QByteArray::number(kBody) +
               "\r\n\r\ntitle=Held" + QByteArray::number(i) + "&pad=";
    };
    // Thirteen requests whose bodies are still to come.
    std::vector<std::unique_ptr<QTcpSocket>> sockets;
    for (int i = 0; i < 13; ++i) {
        sockets.push_back(connectToServer());
        sockets.back()->write(start(i));
        sockets.back()->flush();
    }
    std::vector<QByteArray> got(sockets.size());
    const auto answeredCount = [&] {
        return std::count_if(got.begin(), got.end(), [](const QByteArray &a) { return !a.isEmpty(); });
    };
    QDeadlineTimer patience(10000);
    while (answeredCount() < 10 && !patience.hasExpired()) {
        for (size_t i = 0; i < sockets.size(); ++i) {
            if (sockets[i]->waitForReadyRead(10))
                got[i] += sockets[i]->readAll();
        }
    }
    ASSERT_EQ(answeredCount(), 10);
    for (const QByteArray &a : got) {
        if (!a.isEmpty()) {
            EXPECT_TRUE(a.startsWith("HTTP/1.1 503 Service Unavailable")) << a.toStdString();
        }
    }

    // The three held are taken whole when the rest of their bodies comes.
    for (size_t i = 0; i < sockets.size(); ++i) {
        if (!got[i].isEmpty())
            continue;
        SCOPED_TRACE(i);
        const QByteArray sent = start(int(i));
        const qsizetype bodySent = sent.size() - sent.indexOf("title=");
        sockets[i]->write(QByteArray(kBody - bodySent, 'x'));
        ASSERT_TRUE(sockets[i]->waitForReadyRead(5000));
        EXPECT_TRUE(sockets[i]->readAll().startsWith("HTTP/1.1 200 OK"));
    }
    EXPECT_EQ(received().size(), 3);
    // Their bytes are free again.
    const QByteArray after = exchange(post("/prog/add.phtml", "title=After&pad=" + QByteArray(kBody, 'x')));
    EXPECT_TRUE(after.startsWith("HTTP/1.1 200 OK")) << after.left(200).toStdString();
}
