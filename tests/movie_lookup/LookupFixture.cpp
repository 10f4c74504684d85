/*
 * Runs movie lookup tests against a separate server process and answers the choice window from
 * code instead of a user. startServer launches the process, reads its address from standard output
 * and stores that address in the LookupServer setting. The server gets the path of received.txt as
 * its record file, and received() reads that file back to show what was sent. The wait observer,
 * timeouts and modal runner are set through static calls, so they outlive a fixture object unless
 * TearDown resets them.
 */
#include "tests/movie_lookup/LookupFixture.h"

#include "bench/ReferenceGenerator.h"
#include "core/Database.h"
#include "movie_lookup/LookupHttp.h"
#include "platform/Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>

namespace vntest {

// kill() does not wait for the process to end, so the bounded wait gives it up to five seconds to
// exit before m_process is destroyed.
LookupServer::~LookupServer()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

// Succeeds only once an address has been read. Both failure paths write through error, so it must
// not be null.
bool LookupServer::start(const QStringList &args, const QString &recordFile, QString *error)
{
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/vn_lookupserver"),
                    QStringList(args) << QStringLiteral("--record") << recordFile << QStringLiteral("--lifetime")
                                      << QStringLiteral("300"));
    if (!m_process.waitForStarted(10000)) {
        *error = m_process.errorString();
        return false;
    }
    QByteArray out;
    // Output can arrive in pieces, so reading goes on until a newline is seen. The ten seconds
    // apply to each wait, not to the whole loop.
    while (!out.contains('\n') && m_process.waitForReadyRead(10000))
        out += m_process.readAllStandardOutput();
    const qsizetype at = out.indexOf("http://");
    if (at < 0) {
        *error = QString::fromUtf8(out + m_process.readAllStandardError());
        return false;
    }
    m_address = QString::fromUtf8(out.mid(at).trimmed());
    return true;
}

void LookupTest::SetUp()
{
    Env::SetUp();
    answers = std::make_unique<platform::ScriptedAnswerer>();
    // An empty runner still installs the hook, so windows are counted even when a test scripts no
    // choice.
    onChoice({});
    // A test that goes wrong fails in seconds rather than waiting a minute.
    LookupHttp::setTimeouts(5000, 10000);
}

void LookupTest::TearDown()
{
    frmSelectMovie::setModalRunner({});
    LookupHttp::setWaitObserver({});
    LookupHttp::setTimeouts(0, 0);
    server.reset();
    answers.reset();
    Env::TearDown();
}

void LookupTest::startServer(const QStringList &args)
{
    server = std::make_unique<LookupServer>();
    QString error;
    // A failed ASSERT leaves only this helper: the setting stays unwritten, but the calling test
    // carries on unless it checks for fatal failures.
    ASSERT_TRUE(server->start(args, path(QStringLiteral("received.txt")), &error)) << error.toStdString();
    setService(server->address());
}

void LookupTest::writeAnswer(const QString &name, const QByteArray &content)
{
    writeFile(QStringLiteral("answers/") + name, content);
}

QStringList LookupTest::answerArgs() const
{
    return {QStringLiteral("--answers"), path(QStringLiteral("answers"))};
}

// Returns bodies in file order. For "/find", the line "/find<tab>a=1" gives "a=1", while
// "/finder<tab>b" is skipped because the tab is part of the prefix.
QStringList LookupTest::received(const QString &requestPath) const
{
    QStringList bodies;
    const QString prefix = requestPath + QLatin1Char('\t');
    for (const QString &line : QString::fromUtf8(readFile(QStringLiteral("received.txt"))).split(QLatin1Char('\n')))
        if (line.startsWith(prefix))
            bodies << line.mid(prefix.size());
    return bodies;
}

void LookupTest::setService(const QString &address)
{
    platform::SettingsStore::writeText(QString(), QStringLiteral("LookupServer"), address);
}

void LookupTest::onWaiting(std::function<void()> observer)
{
    LookupHttp::setWaitObserver(std::move(observer));
}

void LookupTest::onChoice(std::function<void(frmSelectMovie &)> runner)
{
    // runner is captured by copy because the hook is called after onChoice returns.
    frmSelectMovie::setModalRunner([this, runner](frmSelectMovie &w) {
        ++choiceWindowsShown;
        if (runner)
            runner(w);
    });
}

void LookupTest::makeReferenceDb(int movies, const std::function<void(QSqlDatabase &)> &prepare)
{
    const QString file = referenceFile();
    QString error;
    ASSERT_TRUE(GenerateReferenceDb(file, movies, 7, &error)) << error.toStdString();
    if (prepare) {
        // The connection exists only inside this block, so prepare must not keep the database
        // reference.
        DbConnection conn(file, DbOpenMode::ReadWrite, QStringLiteral("test"));
        ASSERT_TRUE(conn.isOpen()) << conn.errorText().toStdString();
        prepare(conn.db());
    }
}

// Sides and layers differ, so swapping them shows up, and the UPC's leading zero would be lost if
// it were handled as a number.
MovieData fullRecord()
{
    MovieData m;
    m.theTitle = QStringLiteral("Heat & Dust");
    m.theYearReleased = QStringLiteral("1983");
    m.theGenre = QStringLiteral("Drama");
    m.thePresentation = QStringLiteral("Widescreen");
    m.theStudio = QStringLiteral("Merchant Ivory");
    m.theFormat = QStringLiteral("DVD");
    m.theRunningTime = QStringLiteral("2:10");
    m.thePlot = QStringLiteral("Two women, fifty years apart.");
    m.theRating = QStringLiteral("R");
    m.theLanguage = QStringLiteral("English");
    m.InColor = true;
    m.CloseCaptioning = false;
    m.SubTitles = true;
    m.theSides = QStringLiteral("1");
    m.theLayers = QStringLiteral("2");
    m.theSounds = QStringLiteral("Dolby Digital");
    m.theUPC = QStringLiteral("012345678905");
    m.theActors = {{QStringLiteral("Julie Christie"), QStringLiteral("Anne")},
                   {QStringLiteral("Greta Scacchi"), QStringLiteral("Olivia")}};
    m.thePeople = {{QStringLiteral("James Ivory"), QStringLiteral("Director")},
                   {QStringLiteral("Ruth Prawer Jhabvala"), QStringLiteral("Writer")}};
    return m;
}

} // namespace vntest
