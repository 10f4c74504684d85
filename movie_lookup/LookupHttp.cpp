/*
 * Sends one form POST at a time per object to the configured service and sorts the result into an
 * outcome, a status and an error text. post takes the checked address from serviceAddress, sets up
 * the curl handle and lets Transfer::run drive it on another thread while the caller's thread goes
 * on handling events. Those events may call cancel or timeOutAll, which set flags and wake the
 * transfer. The curl callbacks limit the size of the answer and decide which addresses may be
 * connected to; they leave their reasons in Sink and SocketGate, which post reads afterwards.
 */
#include "movie_lookup/LookupHttp.h"

#include "core/Registry.h"
#include "platform/OffThread.h"

#include <QCoreApplication>
#include <QList>
#include <QUrl>

#include <curl/curl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <mutex>

namespace {

constexpr int kDefaultConnectMs = 5000;
constexpr int kDefaultTotalMs = 60000;

std::atomic<int> g_connectMs{kDefaultConnectMs};
std::atomic<int> g_totalMs{kDefaultTotalMs};

// The objects whose exchange runs now; only the caller's thread uses them.
QList<LookupHttp *> &runningExchanges()
{
    static QList<LookupHttp *> running;
    return running;
}

std::function<void()> &waitObserver()
{
    static std::function<void()> observer;
    return observer;
}

// Shared by both receiving callbacks of one transfer. The flags keep the reason for a stop, since
// curl itself reports only that a callback refused data.
struct Sink {
    QByteArray *data;
    bool overflow = false;
    qsizetype headerBytes = 0;
    bool headerOverflow = false;
};

size_t collectHeader(char *, size_t size, size_t count, void *user)
{
    auto *sink = static_cast<Sink *>(user);
    const size_t n = size * count;
    // The sum runs over all header lines of the transfer, so many short lines reach the limit just
    // as one long line does.
    sink->headerBytes += static_cast<qsizetype>(n);
    if (sink->headerBytes > LookupHttp::kLargestHeader) {
        sink->headerOverflow = true;
        return 0;  // ends the transfer
    }
    return n;
}

size_t collect(char *ptr, size_t size, size_t count, void *user)
{
    auto *sink = static_cast<Sink *>(user);
    const size_t n = size * count;
    // Tested before appending, so the body stays within the limit even when the last block would
    // cross it.
    if (sink->data->size() + static_cast<qsizetype>(n) > LookupHttp::kLargestAnswer) {
        sink->overflow = true;
        return 0;  // ends the transfer
    }
    sink->data->append(ptr, static_cast<qsizetype>(n));
    return n;
}

bool isLoopbackSocketAddress(const sockaddr *sa)
{
    if (sa->sa_family == AF_INET) {
        const auto *in = reinterpret_cast<const sockaddr_in *>(sa);
        return (ntohl(in->sin_addr.s_addr) >> 24) == 127;
    }
    if (sa->sa_family == AF_INET6) {
        const in6_addr &a = reinterpret_cast<const sockaddr_in6 *>(sa)->sin6_addr;
        if (IN6_IS_ADDR_LOOPBACK(&a))
            return true;
        return IN6_IS_ADDR_V4MAPPED(&a) && a.s6_addr[12] == 127;
    }
    return false;
}

// `host` as a URL gives it (an IPv6 address without its brackets) read as an IPv4 or IPv6
// address; false for a name.
bool addressOf(const QString &host, sockaddr_storage *out)
{
    const QByteArray text = host.toUtf8();
    *out = sockaddr_storage{};
    auto *in4 = reinterpret_cast<sockaddr_in *>(out);
    if (inet_pton(AF_INET, text.constData(), &in4->sin_addr) == 1) {
        in4->sin_family = AF_INET;
        return true;
    }
    auto *in6 = reinterpret_cast<sockaddr_in6 *>(out);
    if (inet_pton(AF_INET6, text.constData(), &in6->sin6_addr) == 1) {
        in6->sin6_family = AF_INET6;
        return true;
    }
    return false;
}

// Whether `host` is written as an address rather than a name.
bool isAddressLiteral(const QString &host)
{
    sockaddr_storage address;
    return addressOf(host, &address);
}

bool isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    sockaddr_storage address;
    return addressOf(host, &address) && isLoopbackSocketAddress(reinterpret_cast<const sockaddr *>(&address));
}

// Gives an empty text for a family other than IPv4 and IPv6.
QString socketAddressText(const sockaddr *sa)
{
    char text[INET6_ADDRSTRLEN] = {};
    if (sa->sa_family == AF_INET)
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in *>(sa)->sin_addr, text, sizeof text);
    else if (sa->sa_family == AF_INET6)
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6 *>(sa)->sin6_addr, text, sizeof text);
    return QString::fromLatin1(text);
}

// Plain http connects only to an address on this computer, decided on the address the
// name resolved to (a name in /etc/hosts or DNS can point anywhere).
struct SocketGate {
    bool plainHttp = false;
    QString refused;  // the address that was refused
};

// curl calls this for each address it tries. Refusing one fails that attempt only, and curl may go
// on to another address of the same name. For https every address passes.
curl_socket_t openSocket(void *user, curlsocktype, curl_sockaddr *address)
{
    auto *gate = static_cast<SocketGate *>(user);
    if (gate->plainHttp && !isLoopbackSocketAddress(&address->addr)) {
        gate->refused = socketAddressText(&address->addr);
        return CURL_SOCKET_BAD;
    }
    return socket(address->family, address->socktype, address->protocol);
}

// Drives one transfer with the multi interface until it ends or `cancel` is set; a wake-up
// of the multi handle makes a cancel take effect at once.
struct Transfer {
    CURLM *multi = nullptr;
    CURL *easy = nullptr;
    std::atomic<bool> *cancel = nullptr;
    CURLcode result = CURLE_OK;
    bool cancelled = false;

    void run()
    {
        if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            return;
        }
        for (;;) {
            int still = 0;
            if (curl_multi_perform(multi, &still) != CURLM_OK) {
                result = CURLE_FAILED_INIT;
                break;
            }
            // A finished transfer is looked at before the cancel flag, so a cancel that comes too
            // late does not discard a complete result.
            if (!still) {
                int left = 0;
                while (CURLMsg *m = curl_multi_info_read(multi, &left))
                    if (m->msg == CURLMSG_DONE && m->easy_handle == easy)
                        result = m->data.result;
                break;
            }
            if (cancel->load()) {
                cancelled = true;
                break;
            }
            // Sleeps until there is network activity, a wake-up or a second has passed. A wake-up
            // sent just before the call is kept and ends it at once, so a cancel set after the
            // test above is not slept through.
            curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
            if (cancel->load()) {
                cancelled = true;
                break;
            }
        }
        // Reached from every way out of the loop: the easy handle must leave the multi handle
        // before it can be added again or cleaned up.
        curl_multi_remove_handle(multi, easy);
    }
};

} // namespace

// An answer with an error status has no text in error, so its message is built here from address
// and status; the other outcomes bring their own.
QString LookupHttp::Reply::failureText() const
{
    if (ok())
        return {};
    if (outcome == Outcome::Answered)
        return QStringLiteral("The movie data service at %1 answered with the error HTTP %2.").arg(address, QString::number(status));
    return error;
}

LookupHttp::LookupHttp()
{
    // curl's global setup must happen once per process, however many objects are made. The handles
    // themselves wait for the first post.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

LookupHttp::~LookupHttp()
{
    if (m_curl)
        curl_easy_cleanup(static_cast<CURL *>(m_curl));
    if (m_multi)
        curl_multi_cleanup(static_cast<CURLM *>(m_multi));
}

// Zero or a negative value restores the default. post reads the values when it sets up a request,
// so a running exchange keeps its own.
void LookupHttp::setTimeouts(int connectMs, int totalMs)
{
    g_connectMs = connectMs > 0 ? connectMs : kDefaultConnectMs;
    g_totalMs = totalMs > 0 ? totalMs : kDefaultTotalMs;
}

// Encodes the UTF-8 bytes, a space as %20 and not as a plus sign: "a b&c" becomes "a%20b%26c", so
// the value cannot split the form.
QByteArray LookupHttp::encodeFormValue(const QString &value)
{
    return value.toUtf8().toPercentEncoding();
}

// Gives the base address without trailing slashes, or an empty text with outcome and why filled
// in. An empty result is what tells post to stop.
QString LookupHttp::serviceAddress(Outcome *outcome, QString *why)
{
    const QString text = GetRegText(QStringLiteral("LookupServer"), QString(), QString()).trimmed();
    if (text.isEmpty()) {
        *outcome = Outcome::NoService;
        *why = QStringLiteral("No movie data service is set (setting \"LookupServer\").");
        return {};
    }
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // post appends its path to this text, so a query or fragment here would swallow the path.
    bool allowed = url.isValid() && !url.host().isEmpty() && url.query().isEmpty() && url.fragment().isEmpty() &&
                   url.userInfo().isEmpty();
    // A name is allowed for plain http; the address it resolves to decides when connecting.
    if (allowed && scheme == QLatin1String("http"))
        allowed = !isAddressLiteral(url.host()) || isLoopbackHost(url.host());
    else if (allowed)
        allowed = scheme == QLatin1String("https");
    if (!allowed) {
        *outcome = Outcome::BadAddress;
        *why = QStringLiteral("The movie data service address \"%1\" is not used: it must be an https address, "
                              "or an http address on this computer.")
                   .arg(text);
        return {};
    }
    *outcome = Outcome::Answered;
    QString base = url.toString(QUrl::FullyEncoded);
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base;
}

void LookupHttp::setWaitObserver(std::function<void()> observer)
{
    waitObserver() = std::move(observer);
}

// Does nothing unless an exchange runs. The flag is set before the wake-up because the woken loop
// reads it straight away.
void LookupHttp::cancel()
{
    if (!m_running)
        return;
    m_cancel = true;
    if (m_multi)
        curl_multi_wakeup(static_cast<CURLM *>(m_multi));
}

void LookupHttp::cancelAll()
{
    // cancel only sets a flag and wakes the transfer; the object leaves the list later, in its own
    // post, so the list does not change during this loop.
    for (LookupHttp *http : std::as_const(runningExchanges()))
        http->cancel();
}

void LookupHttp::timeOutAll()
{
    for (LookupHttp *http : std::as_const(runningExchanges())) {
        // This mark makes post report the stop as a failure by time-out instead of a cancel by the
        // user.
        http->m_timedOut = true;
        http->cancel();
    }
}

// Returns when the exchange has ended, though events run meanwhile. body is not copied and has to
// stay unchanged until then.
LookupHttp::Reply LookupHttp::post(const QString &path, const QByteArray &body)
{
    Reply reply;
    const QString base = serviceAddress(&reply.outcome, &reply.error);
    if (base.isEmpty())
        return reply;
    reply.address = base;
    reply.outcome = Outcome::Failed;
    // An event handled during the wait can call post again on this object; the handles and flags
    // are in use, so the second call is turned away.
    if (m_running) {
        reply.error = QStringLiteral("Another exchange with the movie data service is still running.");
        return reply;
    }

    if (!m_curl)
        m_curl = curl_easy_init();
    // Both handles are kept between calls, which lets a later request reuse an open connection.
    if (!m_multi)
        m_multi = curl_multi_init();
    CURL *curl = static_cast<CURL *>(m_curl);
    if (!curl || !m_multi) {
        reply.error = QStringLiteral("The HTTP client could not be created.");
        return reply;
    }
    const bool plainHttp = base.startsWith(QLatin1String("http:"), Qt::CaseInsensitive);
    const QByteArray address = (base + path).toUtf8();
    Sink sink{&reply.body};
    SocketGate gate{plainHttp, {}};
    char errorBuffer[CURL_ERROR_SIZE] = {};
    curl_slist *headers = nullptr;
    headers = curl_slist_append(headers, "Content-Type: application/x-www-form-urlencoded");
    // An empty Expect header stops curl from asking for a "100 Continue" and waiting for it before
    // it sends a larger body.
    headers = curl_slist_append(headers, "Expect:");

    curl_easy_setopt(curl, CURLOPT_URL, address.constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, plainHttp ? "http" : "https");
    // Plain http never goes through a proxy: it would carry the traffic off this computer.
    curl_easy_setopt(curl, CURLOPT_PROXY, plainHttp ? "" : nullptr);
    curl_easy_setopt(curl, CURLOPT_OPENSOCKETFUNCTION, openSocket);
    curl_easy_setopt(curl, CURLOPT_OPENSOCKETDATA, &gate);
    // A redirect comes back as its 3xx status. Following it would lead to an address that
    // serviceAddress has not checked.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    // The transfer runs on a second thread, where curl's use of signals for time-outs would not be
    // suitable.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(g_connectMs.load()));
    // This limit covers the whole exchange, connecting included.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(g_totalMs.load()));
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "Vondrel");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.constData());
    // With the length given, curl does not look for a terminating zero, so an empty body or one
    // with zero bytes is sent as it is.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, collectHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &sink);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);

    Transfer transfer;
    transfer.multi = static_cast<CURLM *>(m_multi);
    transfer.easy = curl;
    transfer.cancel = &m_cancel;
    // Both flags are reset before the object counts as running, so a stop meant for the previous
    // exchange cannot end this one. Registration comes before the wait, because the events handled
    // there must find the object in the list.
    m_cancel = false;
    m_timedOut = false;
    m_running = true;
    runningExchanges().append(this);
    // The window's events, user input included, run while the transfer waits on the
    // network; a wait that ends early (the program is quitting) stops the transfer.
    if (waitObserver() && platform::onWindowThread())
        QMetaObject::invokeMethod(QCoreApplication::instance(), waitObserver(), Qt::QueuedConnection);
    platform::RunOffThread([&transfer] { transfer.run(); },
                           {.input = platform::OffThreadWait::Input::Runs, .stop = [this, &transfer] {
                                // m_timedOut stays false here, so a stop because of quitting is
                                // reported as Cancelled.
                                m_cancel = true;
                                curl_multi_wakeup(transfer.multi);
                            }});
    runningExchanges().removeOne(this);
    m_running = false;

    // The handle keeps its connection for the next request, but not our buffers.
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, nullptr);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, nullptr);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, nullptr);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
    curl_easy_setopt(curl, CURLOPT_OPENSOCKETDATA, nullptr);
    // curl uses the list without copying it, so it is freed only after the transfer has ended and
    // the handle has let go of it.
    curl_slist_free_all(headers);

    const auto unreachable = [&base](const QString &why) {
        return QStringLiteral("The movie data service at %1 could not be reached: %2").arg(base, why);
    };
    if (transfer.cancelled) {
        // A cancelled transfer may leave its connection half used: start afresh next time.
        curl_easy_cleanup(curl);
        m_curl = nullptr;
        reply.body.clear();
        // The outcome is still Failed from above, which is what a time-out should give.
        if (m_timedOut) {
            reply.error = unreachable(QString::fromUtf8(curl_easy_strerror(CURLE_OPERATION_TIMEDOUT)));
            return reply;
        }
        reply.outcome = Outcome::Cancelled;
        reply.error = QStringLiteral("The exchange with the movie data service at %1 was cancelled.").arg(base);
        return reply;
    }
    // The sink's flags are read before the transfer's result, which would show only a general
    // write error. The part received so far is dropped.
    if (sink.overflow) {
        reply.body.clear();
        reply.error = QStringLiteral("The answer of the movie data service at %1 was larger than %2 MB.")
                          .arg(base, QString::number(kLargestAnswer / (1024 * 1024)));
        return reply;
    }
    // The client refuses a header line beyond its own limit as if memory had run out.
    if (sink.headerOverflow || transfer.result == CURLE_OUT_OF_MEMORY) {
        reply.body.clear();
        reply.error = QStringLiteral("The answer of the movie data service at %1 was refused: its header was larger "
                                     "than %2 KB.")
                          .arg(base, QString::number(kLargestHeader / 1024));
        return reply;
    }
    if (transfer.result != CURLE_OK && !gate.refused.isEmpty()) {
        reply.body.clear();
        reply.outcome = Outcome::BadAddress;
        reply.error = QStringLiteral("The movie data service address \"%1\" is not used: it leads to %2, which is not "
                                     "on this computer, and plain http is used only on this computer.")
                          .arg(base, gate.refused);
        return reply;
    }
    if (transfer.result != CURLE_OK) {
        reply.body.clear();
        // curl does not fill the buffer for every error; the general text for the code then takes
        // its place.
        const QString why = QString::fromUtf8(errorBuffer[0] ? errorBuffer : curl_easy_strerror(transfer.result));
        reply.error = unreachable(why);
        return reply;
    }
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
    // Any complete HTTP answer counts, a 404 or 500 too, and keeps its body; the status tells them
    // apart.
    reply.outcome = Outcome::Answered;
    return reply;
}
