// vn_lookupserver: a small stand-in for the online movie data service, on this computer only.
//
//   vn_lookupserver [--refdb FILE] [--answers DIR] [--record FILE] [--status N] [--silent]
//                   [--refuse-title TITLE] [--port N] [--lifetime SECONDS]
//                   [--request-timeout MS] [--idle-timeout MS] [--held-bytes N] [--open-files N]
//
// Listens on 127.0.0.1 (port 0, the default, takes a free one) and prints
// "vn_lookupserver: listening on http://127.0.0.1:PORT" once it does, and a line for every
// connection it accepts. Answers:
// - POST /prog/retrieve.phtml (form fields title, upc): the movies of the reference
//   database FILE whose title contains the title (any case) and whose UPC equals the UPC,
//   as an XML document of <movie> elements (at most 50); "No Titles Found." when none
//   match; a "<b>Warning</b>" text when neither field is given or the database fails.
//   With --answers, a lookup whose title names a regular file in DIR gets that file's content
//   as it is (for tests of answer forms); a symbolic link or anything but a regular file is
//   not opened.
// - POST /prog/add.phtml: takes the upload and answers "OK".
// --record appends every request as one line "PATH<TAB>BODY", control characters written as
// %XX; --status sets the HTTP status of every answer; --silent reads requests and never
// answers; --refuse-title answers an upload of that title with status 500 (a failed send among
// good ones); --lifetime ends the server.
// Every read is bounded: a request must arrive whole within --request-timeout (10 s) of its
// first byte (else 408), a connection without a request is closed after --idle-timeout (30 s;
// --silent keeps the connections it never answers), headers up to 64 KB, bodies up to 4 MB with
// a plain Content-Length, and a client that does not read its answers gets no more of them.
// All requests together hold at most --held-bytes (64 MB) of what they sent and announced: a
// request past that gets 503. Connections take all descriptors but a few; with none left for
// them, the server waits (no new connection is taken) until one of its connections ends;
// --open-files lowers its limit of descriptors (for tests).
#include "core/Database.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpSocket>
#include <QTextStream>
#include <QTimer>
#include <QUrlQuery>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qsizetype kLargestHeader = 64 * 1024;
constexpr qsizetype kLargestBody = 4 * 1024 * 1024;
// Answers not yet taken by the client beyond which no further request of it is read.
constexpr qint64 kLargestBacklog = 4 * 1024 * 1024;
constexpr int kMostHits = 50;
// Descriptors no connection is given: the reference database's temporary files, the record
// and the process itself (a sanitizer's checks, say) still have some when connections took
// the rest.
constexpr int kSpareDescriptors = 8;
// How often a server that found no descriptor free tries again when none of its own
// connections ended meanwhile.
constexpr int kRetryAcceptMs = 250;

struct Options {
    QString refdb;
    QString answers;
    QString record;
    int status = 200;
    bool silent = false;
    QString refuseTitle;
    quint16 port = 0;
    int lifetime = 0;
    int requestTimeoutMs = 10000;
    int idleTimeoutMs = 30000;
    qint64 heldBytes = 64 * 1024 * 1024;
    int openFiles = 0;
};

QByteArray reasonOf(int status)
{
    switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 411: return "Length Required";
    case 413: return "Payload Too Large";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// Form fields: "+" is a blank, %XX a byte of UTF-8.
QHash<QString, QString> formFields(const QByteArray &body)
{
    QHash<QString, QString> fields;
    for (const QByteArray &pair : body.split('&')) {
        if (pair.isEmpty())
            continue;
        const qsizetype eq = pair.indexOf('=');
        auto decode = [](QByteArray s) { return QString::fromUtf8(QByteArray::fromPercentEncoding(s.replace('+', ' '))); };
        fields.insert(decode(eq < 0 ? pair : pair.left(eq)), eq < 0 ? QString() : decode(pair.mid(eq + 1)));
    }
    return fields;
}

// A line of the record holds one request: control characters (a newline in a body, say) are
// written as %XX, which a form body decodes to the same bytes.
QByteArray recordText(const QByteArray &text)
{
    QByteArray out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F)
            out += '%' + QByteArray::number(u, 16).rightJustified(2, '0').toUpper();
        else
            out += c;
    }
    return out;
}

// The content of the answer file `name` in `folder`: only a regular file, never through a
// symbolic link, and never a FIFO or device that could block the server.
std::optional<QByteArray> answerFile(const QString &folder, const QString &name)
{
    const QByteArray file = QFile::encodeName(QDir(folder).filePath(name));
    const int fd = ::open(file.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    QFile f;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        std::fprintf(stderr, "vn_lookupserver: %s is not a regular file; not used\n", file.constData());
        ::close(fd);
        return std::nullopt;
    }
    return f.readAll();
}

// The body's length from the request's header lines: digits only, the same in every
// Content-Length line; -1 when it cannot be trusted (another form, several values, a body in
// chunks); 0 when none is given.
qsizetype contentLength(const QList<QByteArray> &lines, bool *chunked)
{
    qsizetype length = 0;
    bool seen = false;
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,10}$"));
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon < 0)
            continue;
        const QByteArray name = lines[i].left(colon).trimmed().toLower();
        const QByteArray value = lines[i].mid(colon + 1).trimmed();
        if (name == "transfer-encoding")
            *chunked = true;
        if (name != "content-length")
            continue;
        if (!digits.match(QString::fromLatin1(value)).hasMatch())
            return -1;
        if (seen && value.toLongLong() != length)
            return -1;
        length = value.toLongLong();
        seen = true;
    }
    return length;
}

QByteArray warning(const QString &why)
{
    return "<br />\n<b>Warning</b>:  " + why.toHtmlEscaped().toUtf8() +
           " in <b>/prog/retrieve.phtml</b> on line <b>42</b><br />\n";
}

class LookupServer : public QObject {
public:
    explicit LookupServer(Options options) : m_opt(std::move(options)) {}

    bool start(QString *error)
    {
        if (!m_opt.refdb.isEmpty()) {
            m_db = std::make_unique<DbConnection>(m_opt.refdb, DbOpenMode::ReadOnly,
                                                  QStringLiteral("lookupserver"));
            if (!m_db->isOpen()) {
                *error = m_db->errorText();
                return false;
            }
        }
        if (!m_opt.record.isEmpty()) {
            m_record.setFileName(m_opt.record);
            if (!m_record.open(QIODevice::WriteOnly | QIODevice::Append)) {
                *error = QStringLiteral("cannot write %1").arg(m_opt.record);
                return false;
            }
        }
        return listen(error);
    }

    quint16 port() const { return m_port; }

private:
    // What the server holds of one connection.
    struct Connection {
        QByteArray buf;             // read, not yet answered
        QTimer *timer = nullptr;    // the request's time, or the idle connection's (the socket's child)
        bool inRequest = false;     // part of a request has come
        bool closing = false;       // answered for the last time
        qint64 held = 0;            // its part of m_held
    };

    // The listening socket is the server's own: Qt's server, out of descriptors, either tries
    // to take the connection again at once, without end, or stops taking any for good.
    bool listen(QString *error)
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        const int on = 1;
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_port = htons(m_opt.port);
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof at;
        if (m_listen < 0 || ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
            ::bind(m_listen, reinterpret_cast<sockaddr *>(&at), sizeof at) != 0 || ::listen(m_listen, SOMAXCONN) != 0 ||
            ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&at), &size) != 0) {
            *error = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        m_port = ntohs(at.sin_port);
        rlimit files{};
        ::getrlimit(RLIMIT_NOFILE, &files);
        const qint64 limit = files.rlim_cur == RLIM_INFINITY ? qint64(1) << 20 : qint64(files.rlim_cur);
        m_mostConnections = qMax<qint64>(1, limit - m_listen - 1 - kSpareDescriptors);
        m_acceptable = new QSocketNotifier(m_listen, QSocketNotifier::Read, this);
        connect(m_acceptable, &QSocketNotifier::activated, this, [this] { acceptAll(); });
        m_retry.setSingleShot(true);
        m_retry.setInterval(kRetryAcceptMs);
        connect(&m_retry, &QTimer::timeout, this, [this] { resumeAccepting(); });
        return true;
    }

    void acceptAll()
    {
        for (;;) {
            if (m_open.size() >= m_mostConnections) {
                m_acceptable->setEnabled(false);  // until a connection ends
                return;
            }
            const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) {
                if (errno == EINTR || errno == ECONNABORTED)
                    continue;
                if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                    // Waits, the connection kept in the queue, for a descriptor to come free.
                    m_acceptable->setEnabled(false);
                    m_retry.start();
                }
                return;
            }
            auto *s = new QTcpSocket(this);
            if (!s->setSocketDescriptor(fd)) {
                ::close(fd);
                delete s;
                continue;
            }
            accept(s);
        }
    }

    void resumeAccepting()
    {
        if (m_acceptable->isEnabled())
            return;
        m_retry.stop();
        m_acceptable->setEnabled(true);
        acceptAll();
    }

    // Takes `need` bytes for the connection in place of what it held; false (nothing taken)
    // when all requests together would hold more than allowed.
    bool hold(Connection &c, qint64 need)
    {
        if (need > c.held && m_held - c.held + need > m_opt.heldBytes)
            return false;
        m_held += need - c.held;
        c.held = need;
        return true;
    }

    void accept(QTcpSocket *s)
    {
        std::printf("vn_lookupserver: connection %d\n", ++m_accepted);
        std::fflush(stdout);
        // Qt reads a little ahead; the rest waits in the network until the request is taken.
        s->setReadBufferSize(kLargestHeader);
        auto c = std::make_shared<Connection>();
        c->timer = new QTimer(s);
        c->timer->setSingleShot(true);
        connect(c->timer, &QTimer::timeout, this, [this, s] { timedOut(s); });
        m_open.insert(s, c);
        connect(s, &QTcpSocket::readyRead, this, [this, s] { serve(s); });
        connect(s, &QTcpSocket::bytesWritten, this, [this, s] { serve(s); });
        connect(s, &QTcpSocket::disconnected, this, [this, s] {
            if (const std::shared_ptr<Connection> gone = m_open.take(s))
                hold(*gone, 0);
            s->close();
            s->deleteLater();
            resumeAccepting();  // its descriptor is free
        });
        if (!m_opt.silent)
            c->timer->start(m_opt.idleTimeoutMs);
    }

    void timedOut(QTcpSocket *s)
    {
        const std::shared_ptr<Connection> c = m_open.value(s);
        if (!c || c->closing || !c->inRequest) {
            s->abort();  // idle, or its last answer is not taken
            return;
        }
        fail(s, 408);
    }

    void serve(QTcpSocket *s)
    {
        const std::shared_ptr<Connection> c = m_open.value(s);
        if (!c || c->closing)
            return;
        if (m_opt.silent) {
            s->readAll();
            return;
        }
        QByteArray &buf = c->buf;
        // A client that does not take its answers gets no more until it does.
        while (s->bytesToWrite() <= kLargestBacklog) {
            const qsizetype room = kLargestHeader + 4 + kLargestBody - buf.size();
            if (room > 0)
                buf += s->read(room);
            if (buf.isEmpty())
                break;
            if (!hold(*c, buf.size()))
                return fail(s, 503);
            if (!c->inRequest) {
                // The whole request within its time, however slowly its bytes come.
                c->inRequest = true;
                c->timer->start(m_opt.requestTimeoutMs);
            }
            const qsizetype headerEnd = buf.indexOf("\r\n\r\n");
            if (headerEnd < 0) {
                if (buf.size() > kLargestHeader)
                    return fail(s, 431);
                return;
            }
            const QList<QByteArray> lines = buf.left(headerEnd).split('\n');
            const QList<QByteArray> request = lines.first().trimmed().split(' ');
            bool chunked = false;
            const qsizetype length = contentLength(lines, &chunked);
            bool close = false;
            for (const QByteArray &line : lines)
                if (line.left(line.indexOf(':')).trimmed().toLower() == "connection")
                    close = line.mid(line.indexOf(':') + 1).trimmed().toLower() == "close";
            if (request.size() != 3 || length < 0)
                return fail(s, 400);
            if (chunked)
                return fail(s, 501);
            if (length > kLargestBody)
                return fail(s, 413);
            // The whole body announced is held from here on.
            if (!hold(*c, qMax(buf.size(), headerEnd + 4 + length)))
                return fail(s, 503);
            if (buf.size() < headerEnd + 4 + length)
                return;
            const QByteArray body = buf.mid(headerEnd + 4, length);
            buf.remove(0, headerEnd + 4 + length);
            hold(*c, buf.size());
            c->inRequest = false;
            const QByteArray path = request.at(1);
            if (m_record.isOpen()) {
                m_record.write(recordText(path) + '\t' + recordText(body) + '\n');
                m_record.flush();
            }
            int status = m_opt.status;
            QByteArray answer;
            QByteArray type = "text/html; charset=utf-8";
            if (request.at(0) != "POST") {
                status = 405;
            } else if (path == "/prog/add.phtml") {
                answer = "OK";
                if (!m_opt.refuseTitle.isNull() && formFields(body).value(QStringLiteral("title")) == m_opt.refuseTitle)
                    status = 500;
            } else if (path == "/prog/retrieve.phtml") {
                answer = retrieve(formFields(body), &type);
            } else {
                status = 404;
            }
            if (close)
                c->closing = true;
            respond(s, status, type, answer, close);
            if (close)
                return;
        }
        if (!c->inRequest)
            c->timer->start(m_opt.idleTimeoutMs);
    }

    void respond(QTcpSocket *s, int status, const QByteArray &type, const QByteArray &body, bool close)
    {
        QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonOf(status) + "\r\n";
        head += "Content-Type: " + type + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n";
        head += close ? "Connection: close\r\n\r\n" : "Connection: keep-alive\r\n\r\n";
        s->write(head + body);
        if (close) {
            // A client that never reads the answer does not keep the connection.
            if (const std::shared_ptr<Connection> c = m_open.value(s))
                c->timer->start(m_opt.requestTimeoutMs);
            s->disconnectFromHost();
        }
    }

    void fail(QTcpSocket *s, int status)
    {
        if (const std::shared_ptr<Connection> c = m_open.value(s)) {
            c->buf.clear();
            c->buf.squeeze();
            hold(*c, 0);
            c->closing = true;
        }
        respond(s, status, "text/plain", reasonOf(status), true);
    }

    QByteArray retrieve(const QHash<QString, QString> &form, QByteArray *type)
    {
        const QString title = form.value(QStringLiteral("title"));
        const QString upc = form.value(QStringLiteral("upc"));
        if (!m_opt.answers.isEmpty()) {
            static const QRegularExpression safe(QStringLiteral("^[A-Za-z0-9_-][A-Za-z0-9_.-]*$"));
            if (safe.match(title).hasMatch())
                if (const std::optional<QByteArray> content = answerFile(m_opt.answers, title)) {
                    *type = "text/xml; charset=utf-8";
                    return *content;
                }
        }
        if (title.isEmpty() && upc.isEmpty())
            return warning(QStringLiteral("no title or upc was given"));
        if (!m_db)
            return "No Titles Found.";

        QString where;
        QVariantList binds;
        if (!title.isEmpty()) {
            QString pattern = title;
            pattern.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
                .replace(QLatin1Char('%'), QLatin1String("\\%"))
                .replace(QLatin1Char('_'), QLatin1String("\\_"));
            where = QStringLiteral("Title LIKE ? ESCAPE '\\'");
            binds << QString(QStringLiteral("%") + pattern + QStringLiteral("%"));
        }
        if (!upc.isEmpty()) {
            where += where.isEmpty() ? QStringLiteral("UPC = ?") : QStringLiteral(" AND UPC = ?");
            binds << upc;
        }
        QSqlQuery q(m_db->db());
        q.setForwardOnly(true);
        q.prepare(QStringLiteral("SELECT ID, Title, YearReleased, Genre, Presentation, Studio, Format, RunningTime, Plot, "
                                 "Rating, Language, InColor, CloseCaptioning, SubTitles, Sides, Layers, Sounds "
                                 "FROM MovieList WHERE %1 LIMIT %2")
                      .arg(where)
                      .arg(kMostHits));
        for (const QVariant &b : std::as_const(binds))
            q.addBindValue(b);
        if (!q.exec())
            return warning(q.lastError().text());

        QByteArray xml;
        QXmlStreamWriter w(&xml);
        w.setAutoFormatting(true);
        w.writeStartDocument();
        w.writeStartElement(QStringLiteral("movies"));
        int hits = 0;
        static const char *fields[] = {"title", "yearreleased", "genre", "presentation", "studio", "format",
                                       "runningtime", "plot", "rating", "language"};
        static const char *flags[] = {"color", "closecaptioning", "subtitles"};
        static const char *disc[] = {"sides", "layers", "sounds"};
        while (q.next()) {
            ++hits;
            w.writeStartElement(QStringLiteral("movie"));
            for (int i = 0; i < 10; ++i)
                w.writeTextElement(QLatin1String(fields[i]), q.value(i + 1).toString());
            for (int i = 0; i < 3; ++i)
                w.writeTextElement(QLatin1String(flags[i]), q.value(i + 11).toInt() != 0 ? QStringLiteral("True")
                                                                                        : QStringLiteral("False"));
            for (int i = 0; i < 3; ++i)
                w.writeTextElement(QLatin1String(disc[i]), q.value(i + 14).toString());
            writePeople(w, q.value(0), QStringLiteral("SELECT ActorName, CharacterName FROM ActorList WHERE ID = ?"),
                        QStringLiteral("actor"), QStringLiteral("character"));
            writePeople(w, q.value(0), QStringLiteral("SELECT Name, Position FROM PeopleList WHERE ID = ?"),
                        QStringLiteral("crew"), QStringLiteral("position"));
            w.writeEndElement();
        }
        w.writeEndDocument();
        if (hits == 0)
            return "No Titles Found.";
        *type = "text/xml; charset=utf-8";
        return xml;
    }

    void writePeople(QXmlStreamWriter &w, const QVariant &id, const QString &sql, const QString &element,
                     const QString &attribute)
    {
        QSqlQuery q(m_db->db());
        q.setForwardOnly(true);
        q.prepare(sql);
        q.addBindValue(id);
        if (!q.exec())
            return;
        while (q.next()) {
            w.writeStartElement(element);
            // The service writes blanks in crew positions as "_".
            QString value = q.value(1).toString();
            if (element == QLatin1String("crew"))
                value.replace(QLatin1Char(' '), QLatin1Char('_'));
            w.writeAttribute(attribute, value);
            w.writeCharacters(q.value(0).toString());
            w.writeEndElement();
        }
    }

    Options m_opt;
    int m_listen = -1;
    quint16 m_port = 0;
    QSocketNotifier *m_acceptable = nullptr;
    qint64 m_mostConnections = 1;  // open at once, the spare descriptors left free
    QTimer m_retry;                // tries to take a connection again while no descriptor was free
    qint64 m_held = 0;             // bytes held by all requests
    std::unique_ptr<DbConnection> m_db;
    QFile m_record;
    QHash<QTcpSocket *, std::shared_ptr<Connection>> m_open;
    int m_accepted = 0;
};

int usage()
{
    std::fprintf(stderr, "usage: vn_lookupserver [--refdb FILE] [--answers DIR] [--record FILE] [--status N] "
                         "[--silent] [--refuse-title TITLE] [--port N] [--lifetime SECONDS] [--request-timeout MS] "
                         "[--idle-timeout MS] [--held-bytes N] [--open-files N]\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    Options opt;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString &a = args.at(i);
        const bool hasValue = i + 1 < args.size();
        bool ok = true;
        if (a == QLatin1String("--silent"))
            opt.silent = true;
        else if (!hasValue)
            return usage();
        else if (a == QLatin1String("--refdb"))
            opt.refdb = QFileInfo(args.at(++i)).absoluteFilePath();
        else if (a == QLatin1String("--answers"))
            opt.answers = args.at(++i);
        else if (a == QLatin1String("--record"))
            opt.record = args.at(++i);
        else if (a == QLatin1String("--refuse-title"))
            opt.refuseTitle = args.at(++i);
        else if (a == QLatin1String("--status"))
            opt.status = args.at(++i).toInt(&ok);
        else if (a == QLatin1String("--port"))
            opt.port = args.at(++i).toUShort(&ok);
        else if (a == QLatin1String("--lifetime"))
            opt.lifetime = args.at(++i).toInt(&ok);
        else if (a == QLatin1String("--request-timeout"))
            opt.requestTimeoutMs = args.at(++i).toInt(&ok);
        else if (a == QLatin1String("--idle-timeout"))
            opt.idleTimeoutMs = args.at(++i).toInt(&ok);
        else if (a == QLatin1String("--held-bytes"))
            opt.heldBytes = args.at(++i).toLongLong(&ok);
        else if (a == QLatin1String("--open-files"))
            opt.openFiles = args.at(++i).toInt(&ok);
        else
            return usage();
        if (!ok || opt.status < 100 || opt.status > 599 || opt.requestTimeoutMs <= 0 || opt.idleTimeoutMs <= 0 ||
            opt.heldBytes <= 0 || opt.openFiles < 0)
            return usage();
    }
    if (opt.openFiles > 0) {
        rlimit files{};
        ::getrlimit(RLIMIT_NOFILE, &files);
        files.rlim_cur = std::min<rlim_t>(rlim_t(opt.openFiles), files.rlim_max);
        if (::setrlimit(RLIMIT_NOFILE, &files) != 0) {
            std::fprintf(stderr, "vn_lookupserver: cannot lower the limit of open files\n");
            return 1;
        }
    }
    LookupServer server(opt);
    QString error;
    if (!server.start(&error)) {
        std::fprintf(stderr, "vn_lookupserver: %s\n", qPrintable(error));
        return 1;
    }
    if (opt.lifetime > 0)
        QTimer::singleShot(opt.lifetime * 1000, &app, &QCoreApplication::quit);
    std::printf("vn_lookupserver: listening on http://127.0.0.1:%u\n", static_cast<unsigned>(server.port()));
    std::fflush(stdout);
    return app.exec();
}
