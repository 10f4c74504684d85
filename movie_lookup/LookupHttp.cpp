#include "movie_lookup/LookupHttp.h"

#include "core/Registry.h"

#include <QHostAddress>
#include <QUrl>

#include <curl/curl.h>

#include <atomic>
#include <mutex>

namespace {

constexpr int kDefaultConnectMs = 15000;
constexpr int kDefaultTotalMs = 60000;
// No answer of the service comes near this; a larger one is refused rather than held.
constexpr qsizetype kLargestAnswer = 16 * 1024 * 1024;

std::atomic<int> g_connectMs{kDefaultConnectMs};
std::atomic<int> g_totalMs{kDefaultTotalMs};

struct Sink {
    QByteArray *data;
    bool overflow = false;
};

size_t collect(char *ptr, size_t size, size_t count, void *user)
{
    auto *sink = static_cast<Sink *>(user);
    const size_t n = size * count;
    if (sink->data->size() + static_cast<qsizetype>(n) > kLargestAnswer) {
        sink->overflow = true;
        return 0;  // ends the transfer
    }
    sink->data->append(ptr, static_cast<qsizetype>(n));
    return n;
}

bool isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace

LookupHttp::LookupHttp()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

LookupHttp::~LookupHttp()
{
    if (m_curl)
        curl_easy_cleanup(static_cast<CURL *>(m_curl));
}

void LookupHttp::setTimeouts(int connectMs, int totalMs)
{
    g_connectMs = connectMs > 0 ? connectMs : kDefaultConnectMs;
    g_totalMs = totalMs > 0 ? totalMs : kDefaultTotalMs;
}

QByteArray LookupHttp::encodeFormValue(const QString &value)
{
    return value.toUtf8().toPercentEncoding();
}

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
    bool allowed = url.isValid() && !url.host().isEmpty() && url.query().isEmpty() && url.fragment().isEmpty() &&
                   url.userInfo().isEmpty();
    if (allowed && scheme == QLatin1String("http"))
        allowed = isLoopbackHost(url.host());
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

LookupHttp::Reply LookupHttp::post(const QString &path, const QByteArray &body)
{
    Reply reply;
    const QString base = serviceAddress(&reply.outcome, &reply.error);
    if (base.isEmpty())
        return reply;
    reply.outcome = Outcome::Failed;

    if (!m_curl)
        m_curl = curl_easy_init();
    CURL *curl = static_cast<CURL *>(m_curl);
    if (!curl) {
        reply.error = QStringLiteral("The HTTP client could not be created.");
        return reply;
    }
    const QByteArray address = (base + path).toUtf8();
    Sink sink{&reply.body};
    char errorBuffer[CURL_ERROR_SIZE] = {};
    curl_slist *headers = nullptr;
    headers = curl_slist_append(headers, "Content-Type: application/x-www-form-urlencoded");
    headers = curl_slist_append(headers, "Expect:");

    curl_easy_setopt(curl, CURLOPT_URL, address.constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // Plain http stays on this computer even when a proxy is configured.
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(g_connectMs.load()));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(g_totalMs.load()));
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "Vondrel");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.constData());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);

    const CURLcode rc = curl_easy_perform(curl);
    // The handle keeps its connection for the next request, but not our buffers.
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, nullptr);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, nullptr);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
    curl_slist_free_all(headers);

    if (sink.overflow) {
        reply.body.clear();
        reply.error = QStringLiteral("The answer of the movie data service was larger than %1 MB.")
                          .arg(kLargestAnswer / (1024 * 1024));
        return reply;
    }
    if (rc != CURLE_OK) {
        reply.body.clear();
        reply.error = QString::fromUtf8(errorBuffer[0] ? errorBuffer : curl_easy_strerror(rc));
        return reply;
    }
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
    reply.outcome = Outcome::Answered;
    return reply;
}
