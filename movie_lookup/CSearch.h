#pragma once
// The movie data lookup: uploads the user's movies to the online movie data service and
// fetches movie data from it or from the local reference database "lvndb.mdb", letting
// the user choose among several matches. An object serves one use and is released.
#include "movie_lookup/Export.h"
#include "movie_lookup/MovieData.h"
#include "core/RunLog.h"

#include <QString>
#include <memory>

class LookupHttp;

class VN_LOOKUP_EXPORT CSearch {
public:
    CSearch();
    ~CSearch();
    CSearch(const CSearch &) = delete;
    CSearch &operator=(const CSearch &) = delete;

    // Uploads one movie. True when the service took it (a 2xx answer); false for an empty
    // title, a list without entries, no service, a cancel, or any failure. Logs and shows
    // nothing: the caller reads LastSendFailure.
    bool SendData(const MovieData &theData);

    // Why the last SendData gave false; empty after a success or when nothing was sent.
    struct SendFailure {
        QString why;              // the address and the error, for the log and the user
        bool serviceDown = false; // no service to reach: later sends would fail alike
        bool cancelled = false;   // Cancel ended the exchange
    };
    const SendFailure &LastSendFailure() const { return m_lastSend; }

    // Ends a running exchange at once (a Cancel button); the call that runs it returns.
    void Cancel();
    // Asks the service and lets the user choose; an empty result when nothing was chosen.
    MovieData RetrieveData(const QString &theTitle, const QString &theUPC);
    // Looks the movie up in the local reference database and lets the user choose.
    MovieData SearchLocal(const QString &theTitle = QString(), const QString &theUPC = QString());

    // False for exactly "0" and for any text holding an f (either case); otherwise true.
    static bool TextToBoolean(const QString &text);

    // The reference database's file: the application folder + "/lvndb.mdb".
    QString ReferenceConnectString() const { return m_ReferenceConnectString; }

    // The list of found records and the chosen position of the lookup in progress, shared
    // by every object (a lookup's records are emptied when its result is built).
    static const QVector<MovieData> &FoundMovies();
    static qint32 SelectedMovie();

private:
    void RecordLog(const QString &theProcedure, const QString &theText, LogLevel Flags);
    bool serviceUsable(QString *why);
    MovieData readAnswer(const QByteArray &answer, const QString &address);

    QString m_ReferenceConnectString;
    SendFailure m_lastSend;
    std::unique_ptr<LookupHttp> m_http;
};
