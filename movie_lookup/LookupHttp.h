#pragma once
// The HTTP exchange with the movie data service: form POSTs through libcurl. The transfer
// runs on a worker thread while the caller's event loop keeps running, so windows repaint
// and a Cancel button works; `post` returns when the exchange is over or cancelled.
// One handle per object, so a run of requests reuses its connection. https is checked
// (certificate and host name); plain http goes only to an address on this computer, never
// through a proxy.
#include "movie_lookup/Export.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>

class VN_LOOKUP_EXPORT LookupHttp {
public:
    LookupHttp();
    ~LookupHttp();
    LookupHttp(const LookupHttp &) = delete;
    LookupHttp &operator=(const LookupHttp &) = delete;

    enum class Outcome {
        Answered,     // an answer arrived (any status)
        NoService,    // the setting "LookupServer" is empty
        BadAddress,   // the setting names an address that is not used
        Failed,       // refused, timed out, TLS failure, broken or oversized answer
        Cancelled,    // the user cancelled the exchange
    };

    struct Reply {
        Outcome outcome = Outcome::Failed;
        long status = 0;   // HTTP status when answered
        QByteArray body;   // the answer as received
        QString address;   // the service's base address, when one was set
        QString error;     // why, for the log and the user
        bool ok() const { return outcome == Outcome::Answered && status >= 200 && status < 300; }
        // What went wrong, for the log and the user; empty for an ok reply.
        QString failureText() const;
    };

    // POSTs the form body to the service's base address followed by `path`. Only one
    // exchange at a time per object.
    Reply post(const QString &path, const QByteArray &body);

    // Ends a running exchange at once (from the caller's thread, e.g. a Cancel button);
    // the exchange then gives Outcome::Cancelled. Without a running exchange it does nothing.
    void cancel();
    bool running() const { return m_running; }
    // Cancels every exchange running on this thread (the program is closing).
    static void cancelAll();
    // Ends every exchange running on this thread as its time limit would; tests call it from
    // the wait observer instead of waiting the limit out.
    static void timeOutAll();

    // The service's base address from the setting "LookupServer" without a trailing "/";
    // empty with *why set when it is missing or not allowed.
    static QString serviceAddress(Outcome *outcome, QString *why);

    // Form-url-encodes a value as UTF-8: everything but letters, digits and "-._~" is
    // written as %XX, blanks and "+" included.
    static QByteArray encodeFormValue(const QString &value);

    // Time limits in milliseconds for new exchanges (tests shorten them); 0 restores the
    // defaults of 5 s to connect and 60 s for a whole exchange.
    static void setTimeouts(int connectMs, int totalMs);

    // Called from the caller's event loop once an exchange is under way (tests press
    // Cancel there instead of waiting); an empty function removes it.
    static void setWaitObserver(std::function<void()> observer);

    // The largest answer taken, and the largest header of an answer; a larger one fails the
    // exchange.
    static constexpr qsizetype kLargestAnswer = 16 * 1024 * 1024;
    static constexpr qsizetype kLargestHeader = 64 * 1024;

private:
    void *m_curl = nullptr;
    void *m_multi = nullptr;
    std::atomic<bool> m_cancel{false};
    bool m_timedOut = false;  // the cancel stands for the time limit
    bool m_running = false;
};
