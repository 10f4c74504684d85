// The stand-in service vn_lookupserver against hostile clients: slow or idle connections,
// requests whose length cannot be trusted, a client that never reads its answers, answer
// files that are links or FIFOs, and bodies that would forge a line of the record.
#include "tests/movie_lookup/LookupFixture.h"

#include <QTcpSocket>
#include <QUrl>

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
