#pragma once
// Lookup tests run against vn_lookupserver on a free loopback port, with a choice window
// that a test drives instead of waiting on it.
#include "movie_lookup/CSearch.h"
#include "movie_lookup/frmSelectMovie.h"
#include "platform/MessageBox.h"
#include "tests/support/TestEnv.h"

#include <QProcess>
#include <QSqlDatabase>
#include <QStringList>
#include <functional>
#include <memory>

namespace vntest {

// One vn_lookupserver process, ended when the object goes.
class LookupServer {
public:
    LookupServer() = default;
    ~LookupServer();
    LookupServer(const LookupServer &) = delete;
    LookupServer &operator=(const LookupServer &) = delete;

    // Starts the server with `args` (plus a record file and a lifetime); false with *error.
    bool start(const QStringList &args, const QString &recordFile, QString *error);
    QString address() const { return m_address; }
    qint64 processId() const { return m_process.processId(); }

private:
    QProcess m_process;
    QString m_address;
};

class LookupTest : public Env {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts vn_lookupserver and points the setting "LookupServer" at it.
    void startServer(const QStringList &args = {});
    // A folder for canned answers: file NAME is the answer to a lookup of the title NAME.
    void writeAnswer(const QString &name, const QByteArray &content);
    QStringList answerArgs() const;
    // The bodies the server received for `path`, in order.
    QStringList received(const QString &path = QStringLiteral("/prog/add.phtml")) const;
    void setService(const QString &address);
    QString logText() const { return QString::fromUtf8(readFile(QStringLiteral("Log.dat"))); }
    // Runs `observer` from the event loop once an exchange is under way (to press Cancel).
    void onWaiting(std::function<void()> observer);
    // How the next choice window is answered; the default cancels.
    void onChoice(std::function<void(frmSelectMovie &)> runner);
    // A reference database in the application folder: `movies` generated ones; `prepare`
    // then adds or changes rows.
    void makeReferenceDb(int movies, const std::function<void(QSqlDatabase &)> &prepare = {});
    // The reference database's file that the lookups are given.
    QString referenceFile() const { return path(QStringLiteral("lvndb.mdb")); }

    std::unique_ptr<platform::ScriptedAnswerer> answers;
    std::unique_ptr<LookupServer> server;
    int choiceWindowsShown = 0;
};

// A full record: every field set, two cast and two crew entries.
MovieData fullRecord();

} // namespace vntest
