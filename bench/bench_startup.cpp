// The start-up, from launch to the ready main window, on a generated catalogue, with the
// data check at start-up on and off. All steps of Main are the program's own; the tip
// window (modal) is switched off in the settings.
//
// BM_StartupProcess starts this program again as a fresh process per iteration (so that
// loading the libraries and setting up Qt count, as they do for the user) and stops the
// clock when the child reports that Main returned. BM_Main runs Main in this process again
// and again, with the window closed and the globals reset between runs. Both report where
// the time goes as counters (milliseconds per start): the start of the process before
// main, the QApplication, each step of Main, and what Main does between the steps
// (splash, settings, languages).
//
// The first argument is the catalogue's size: 1,000, 10,000, 100,000 and 300,000 movies run
// in one call, so growth shows in one table. The third one gives every movie two cover files
// in pictures/ (empty ones) that its row names, beside the same catalogue without them. Each catalogue is made by vn_gencatalog (kept
// below $VN_BENCH_CATALOGUE when that is set, see BenchSupport.h); the runs use a copy of
// it. Settings go to a scratch folder, never to the user's own.
#include "bench/BenchSupport.h"
#include "core/Globals.h"
#include "core/LoginRights.h"
#include "core/MainWindowLink.h"
#include "core/Registry.h"
#include "app/Startup.h"
#include "app/frmSplash.h"
#include "main_window/MDIMain.h"
#include "main_window/MainWindowAccess.h"
#include "platform/Application.h"
#include "platform/MessageBox.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

const char *const kChildSwitch = "--startup-child";

// Milliseconds spent in each part of one start.
struct Timings {
    double app = 0;       // QApplication and InstallMainWindow (fresh process only)
    double init = 0;      // Main before the table check: splash, settings, languages (less the window)
    double window = 0;    // creating, loading and showing the main window
    double validate = 0;  // the builder's check of the tables
    double verify = 0;    // the data check
    double login = 0;
    double menus = 0;     // EnableMenus and ApplySecurity, twice each
    double counts = 0;    // the status-bar counts
    double covers = 0;    // the look for cover files of stores that did not finish
    double main = 0;      // the whole of Main
    double rest() const { return main - init - window - validate - verify - login - menus - counts - covers; }
    void add(const Timings &o)
    {
        app += o.app, init += o.init, window += o.window, validate += o.validate, verify += o.verify;
        login += o.login, menus += o.menus, counts += o.counts, covers += o.covers, main += o.main;
    }
};

double msSince(const QElapsedTimer &t)
{
    return t.nsecsElapsed() / 1e6;
}

template <typename R, typename... A>
std::function<R(A...)> timed(std::function<R(A...)> step, double *ms)
{
    return [step, ms](A... args) {
        QElapsedTimer t;
        t.start();
        if constexpr (std::is_void_v<R>) {
            step(args...);
            *ms += msSince(t);
        } else {
            R r = step(args...);
            *ms += msSince(t);
            return r;
        }
    };
}

// The real steps with a clock around each; a step that would wait for the user is an error.
void installSteps(Timings *t, const QElapsedTimer *mainClock, bool *waited)
{
    ResetStartupSteps();
    StartupSteps &s = Steps();
    s.validateTables = [step = s.validateTables, t, mainClock] {
        t->init += msSince(*mainClock) - t->window;
        QElapsedTimer c;
        c.start();
        const bool created = step();
        t->validate += msSince(c);
        return created;
    };
    s.verifyData = timed(s.verifyData, &t->verify);
    s.processLogin = timed(s.processLogin, &t->login);
    s.enableMenus = timed(s.enableMenus, &t->menus);
    s.applySecurity = timed(s.applySecurity, &t->menus);
    s.movieCounts = timed(s.movieCounts, &t->counts);
    s.finishCoverStores = timed(s.finishCoverStores, &t->covers);
    s.showTipWindow = [waited] { *waited = true; };
    s.showListEditor = [waited] { *waited = true; };
    // Main creates the window on its first use (the language menu, before the table
    // check); this is InstallMainWindow's provider with a clock around it.
    SetMainWindowProvider([t]() -> MainWindowLink * {
        QElapsedTimer c;
        c.start();
        auto *m = new MDIMain;
        m->setQuitAfterShutDown(true);
        m->Form_Load();
        t->window += msSince(c);
        return m;
    });
    SetLoginWindow([waited] {
        *waited = true;
        return false;
    });
    platform::MessageBox::setAnswerer([waited](const platform::MsgRequest &r) {
        std::fprintf(stderr, "unexpected message box: %s\n", qPrintable(r.text));
        *waited = true;
        return platform::MsgAnswer::Ok;
    });
}

// Runs Main with clocks, adding its parts to *sum; false when it would have waited for the user.
bool timedMain(Timings *sum)
{
    Timings t;
    bool waited = false;
    QElapsedTimer all;
    installSteps(&t, &all, &waited);
    all.start();
    Main({});
    t.main = msSince(all);
    sum->add(t);
    // Nothing may keep pointers to this frame.
    ResetStartupSteps();
    InstallMainWindow();
    platform::MessageBox::setAnswerer({});
    return !waited && G().ProgramStatus == peReady && G().LoggedIn && MainForm() && MainForm()->isVisible();
}

// The offscreen platform's notes on what it cannot do would bury the results.
QtMessageHandler g_defaultHandler = nullptr;
void quietHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.startsWith(QLatin1String("This plugin does not support")) ||
        message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")))
        return;
    g_defaultHandler(type, context, message);
}

void closeMainWindow()
{
    if (MDIMain *m = MainForm()) {
        m->setQuitAfterShutDown(false);
        ForgetMainWindow();
        delete m;
    }
    if (SplashExists())
        Splash()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ResetGlobalState();
}

// The child: one start as the program makes it, then the parts on one line of standard output.
int childMain(int argc, char **argv, const QElapsedTimer &sinceMain)
{
    if (argc < 3)
        return 2;
    QApplication app(argc, argv);
    platform::nameApplication();
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QString::fromLocal8Bit(argv[2]));
    InstallMainWindow();
    Timings t;
    t.app = msSince(sinceMain);
    const bool ready = timedMain(&t);
    const double total = msSince(sinceMain);
    if (!ready)
        return 3;
    std::printf("ready %f %f %f %f %f %f %f %f %f %f %f\n", total, t.app, t.init, t.window, t.validate, t.verify, t.login,
                t.menus, t.counts, t.covers, t.main);
    std::fflush(stdout);
    closeMainWindow();
    return 0;
}

QTemporaryDir *g_root = nullptr;

QString home()
{
    return g_root->filePath(QStringLiteral("home"));
}

QString configFolder()
{
    return g_root->filePath(QStringLiteral("config"));
}

// Every movie's row names a front and a back cover in pictures/, and both files are there
// (empty: the start-up never reads them).
bool addCoverFiles(const QString &catalogue, QString *error)
{
    const QString pictures = home() + QStringLiteral("/pictures");
    const QString connection = QStringLiteral("bench_startup_covers");
    QStringList ids;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(catalogue);
        QSqlQuery q(db);
        if (!db.open()) {
            *error = db.lastError().text();
        } else {
            q.prepare(QStringLiteral("UPDATE Vondrel SET FrontCoverID = ? || '/tid' || ID || '_f.jpg', "
                                     "BackCoverID = ? || '/tid' || ID || '_b.jpg'"));
            q.addBindValue(pictures);
            q.addBindValue(pictures);
            if (!q.exec() || !q.exec(QStringLiteral("SELECT ID FROM Vondrel")))
                *error = QStringLiteral("cannot name the covers: ") + q.lastError().text();
        }
        while (error->isEmpty() && q.next())
            ids << q.value(0).toString();
        q = QSqlQuery();
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    if (!error->isEmpty())
        return false;
    QDir().mkpath(pictures);
    for (const QString &id : std::as_const(ids))
        for (const char *side : {"_f.jpg", "_b.jpg"}) {
            QFile f(pictures + QStringLiteral("/tid") + id + QLatin1String(side));
            if (!f.open(QIODevice::WriteOnly)) {
                *error = QStringLiteral("cannot write ") + f.fileName();
                return false;
            }
        }
    return true;
}

// A copy of the generated catalogue of `movies` movies in the scratch application folder,
// with or without cover files, made again only when either changes.
bool prepareCatalogue(int movies, bool covers, QString *error)
{
    static std::pair<int, bool> current{-1, false};
    if (current == std::pair{movies, covers})
        return true;
    const QString source = BenchCatalogue(g_root->path(), movies, error);
    if (source.isEmpty())
        return false;
    QDir(home() + QStringLiteral("/pictures")).removeRecursively();
    QDir().mkpath(home());
    const QString target = home() + QStringLiteral("/Vondrel.mdb");
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(target + QLatin1String(suffix));
    if (!QFile::copy(source + QStringLiteral("/Vondrel.mdb"), target)) {
        *error = QStringLiteral("cannot copy the catalogue from ") + source;
        return false;
    }
    current = {-1, false};
    if (covers && !addCoverFiles(target, error))
        return false;
    current = {movies, covers};
    return true;
}

// The settings of a later start: no tip window, free access as the first start leaves it.
void writeSettings(bool verify)
{
    SaveRegSetting(QStringLiteral("ShowTips"), QString(), 0, QString(), SettingKind::Number);
    SaveRegSetting(QStringLiteral("Login"), QString(), 0, QString(), SettingKind::Number);
    SaveRegSetting(QStringLiteral("VerifyOnStartup"), QString(), verify ? -1 : 0, QString(), SettingKind::Number);
}

void addCounters(benchmark::State &state, const Timings &t, double beforeMain)
{
    const auto avg = [&state](const char *name, double ms) {
        state.counters[name] = benchmark::Counter(ms, benchmark::Counter::kAvgIterations);
    };
    if (beforeMain >= 0) {
        avg("exec_ms", beforeMain);
        avg("qapp_ms", t.app);
    }
    avg("init_ms", t.init);
    avg("window_ms", t.window);
    avg("validate_ms", t.validate);
    avg("verify_ms", t.verify);
    avg("login_ms", t.login);
    avg("menus_ms", t.menus);
    avg("counts_ms", t.counts);
    avg("covers_ms", t.covers);
    avg("other_ms", t.rest());
    avg("main_ms", t.main);
}

void BM_StartupProcess(benchmark::State &state)
{
    QString error;
    if (!prepareCatalogue(static_cast<int>(state.range(0)), state.range(2) != 0, &error)) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    writeSettings(state.range(1) != 0);
    Timings sum;
    double beforeMain = 0;
    for (auto _ : state) {
        QProcess child;
        child.setReadChannel(QProcess::StandardOutput);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QElapsedTimer clock;
        clock.start();
        child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kChildSwitch), configFolder()});
        while (!child.canReadLine() && child.waitForReadyRead(-1)) {
        }
        const double elapsed = msSince(clock);
        const QList<QByteArray> f = child.readLine().trimmed().split(' ');
        child.waitForFinished(-1);
        if (f.size() != 12 || f[0] != "ready") {
            state.SkipWithError("the child did not reach the ready main window; see its messages");
            break;
        }
        state.SetIterationTime(elapsed / 1000.0);
        beforeMain += elapsed - f[1].toDouble();
        double *parts[] = {&sum.app, &sum.init, &sum.window, &sum.validate, &sum.verify,
                           &sum.login, &sum.menus, &sum.counts, &sum.covers, &sum.main};
        for (int i = 0; i < 10; ++i)
            *parts[i] += f[i + 2].toDouble();
    }
    addCounters(state, sum, beforeMain);
}

void BM_Main(benchmark::State &state)
{
    QString error;
    if (!prepareCatalogue(static_cast<int>(state.range(0)), state.range(2) != 0, &error)) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    writeSettings(state.range(1) != 0);
    Timings sum;
    for (auto _ : state) {
        const bool ready = timedMain(&sum);
        state.PauseTiming();
        closeMainWindow();
        state.ResumeTiming();
        if (!ready) {
            state.SkipWithError("Main did not reach the ready main window, or waited for the user");
            break;
        }
    }
    addCounters(state, sum, -1);
}

} // namespace

const std::vector<int64_t> kSizes = BenchSizes({1000, 10000, 100000, 300000});
BENCHMARK(BM_StartupProcess)
    ->ArgNames({"movies", "verify", "covers"})
    ->ArgsProduct({kSizes, {1, 0}, {0, 1}})
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(BM_Main)
    ->ArgNames({"movies", "verify", "covers"})
    ->ArgsProduct({kSizes, {1, 0}, {0, 1}})
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

int main(int argc, char **argv)
{
    QElapsedTimer sinceMain;
    sinceMain.start();
    g_defaultHandler = qInstallMessageHandler(quietHandler);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc > 1 && std::strcmp(argv[1], kChildSwitch) == 0)
        return childMain(argc, argv, sinceMain);

    QApplication app(argc, argv);
    platform::nameApplication();
    QTemporaryDir root;
    if (!root.isValid())
        return 1;
    g_root = &root;
    QDir(root.path()).mkpath(QStringLiteral("config"));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, configFolder());
    // The children inherit the scratch application folder.
    qputenv("VONDREL_HOME", QFile::encodeName(home()));
    InstallMainWindow();
    return RunBenchmarks(argc, argv, home() + QStringLiteral("/Log.dat"));
}
