#pragma once
// The HTTP exchange with the movie data service: synchronous form POSTs through libcurl.
// One handle per object, so a run of requests reuses its connection. https is checked
// (certificate and host name); plain http goes only to an address on this computer.
#include "movie_lookup/Export.h"

#include <QByteArray>
#include <QString>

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
        Failed,       // refused, timed out, broken or oversized answer
    };

    struct Reply {
        Outcome outcome = Outcome::Failed;
        long status = 0;   // HTTP status when answered
        QByteArray body;   // the answer as received
        QString error;     // why, for the log and the user
        bool ok() const { return outcome == Outcome::Answered && status >= 200 && status < 300; }
    };

    // POSTs the form body to the service's base address followed by `path`.
    Reply post(const QString &path, const QByteArray &body);

    // The service's base address from the setting "LookupServer" without a trailing "/";
    // empty with *why set when it is missing or not allowed.
    static QString serviceAddress(Outcome *outcome, QString *why);

    // Form-url-encodes a value as UTF-8: everything but letters, digits and "-._~" is
    // written as %XX, blanks and "+" included.
    static QByteArray encodeFormValue(const QString &value);

    // Time limits in milliseconds for new objects (tests shorten them); 0 restores the
    // defaults of 15 s to connect and 60 s for a whole exchange.
    static void setTimeouts(int connectMs, int totalMs);

private:
    void *m_curl = nullptr;
};
