// The movie data lookup: an upload run of 10,000 movies to vn_lookupserver over one
// connection, and a local lookup with a broad title pattern in a reference database of
// 100,000 movies (generated once by vn_genrefdb, or taken from $VN_BENCH_REFDB when that
// names an lvndb.mdb), the choice window filled and the last entry imported.
// Settings and the application folder are scratch folders, never the user's own.
#include "bench/BenchSupport.h"
#include "movie_lookup/CSearch.h"
#include "movie_lookup/frmSelectMovie.h"
#include "platform/Settings.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

// Points at the folder on main's stack, set before RunBenchmarks; it must not be used before main
// has set it.
QTemporaryDir *g_root = nullptr;

// Ends the whole process, so the benchmarks still to come do not run either. As it never returns,
// callers such as referenceFolder need no result for the failed case.
[[noreturn]] void die(const QString &why)
{
    std::fprintf(stderr, "%s\n", qPrintable(why));
    std::exit(1);
}

// The helper programs must stand beside this executable, and the application object must exist
// before the call.
QString tool(const char *name)
{
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(name);
}

// The same `i` gives the same record. The title, names and plot hold quotes, ampersands, an
// apostrophe and non-ASCII letters, so their escaping and encoding are part of what is timed.
// Years run from 1950 to 2019: record 75 gets 1950 + 5 = 1955.
MovieData uploadRecord(int i)
{
    MovieData m;
    m.theTitle = QStringLiteral("Upload & Test \"%1\" – Café").arg(i);
    m.theYearReleased = QString::number(1950 + i % 70);
    m.theGenre = QStringLiteral("Drama");
    m.thePresentation = QStringLiteral("Widescreen");
    m.theStudio = QStringLiteral("Northwind Pictures");
    m.theFormat = QStringLiteral("DVD");
    m.theRunningTime = QStringLiteral("1:45");
    m.thePlot = QStringLiteral("A plot of some length, with punctuation; quotes \"and\" ampersands & so on.");
    m.theRating = QStringLiteral("PG-13");
    m.theLanguage = QStringLiteral("English");
    m.InColor = true;
    m.theSides = QStringLiteral("1");
    m.theLayers = QStringLiteral("2");
    m.theSounds = QStringLiteral("Dolby Digital 5.1");
    for (int a = 0; a < 10; ++a)
        m.theActors.append({QStringLiteral("Actor O'Name %1").arg(a), QStringLiteral("Character %1").arg(a)});
    for (int c = 0; c < 5; ++c)
        m.thePeople.append({QStringLiteral("Crew Person %1").arg(c), QStringLiteral("Executive Producer")});
    return m;
}

// The records are built and the server is started before the loop, so neither counts in the time.
// A failed upload is counted and the run goes on.
void BM_Upload10000OverOneConnection(benchmark::State &state)
{
    const int count = static_cast<int>(state.range(0));
    QVector<MovieData> records;
    for (int i = 0; i < count; ++i)
        records.append(uploadRecord(i));

    QProcess server;
    server.start(tool("vn_lookupserver"), {QStringLiteral("--lifetime"), QStringLiteral("600")});
    // The first line may arrive in pieces, so output is gathered until a newline. The loop also
    // ends when nothing comes for 10 seconds or the server exits; without an address in the text
    // the run then dies.
    QByteArray out;
    while (!out.contains('\n') && server.waitForReadyRead(10000))
        out += server.readAllStandardOutput();
    const qsizetype at = out.indexOf("http://");
    if (at < 0)
        die(QStringLiteral("vn_lookupserver did not start"));
    // CSearch is given no address below, so the setting has to be written before the first one is
    // made.
    platform::SettingsStore::writeText(QString(), QStringLiteral("LookupServer"), QString::fromUtf8(out.mid(at).trimmed()));

    int failed = 0;
    for (auto _ : state) {
        // One object sends the whole batch, which lets a connection be kept between records. Made
        // inside the inner loop, it would add a construction and a destruction to each upload.
        CSearch search;
        for (const MovieData &m : std::as_const(records))
            failed += search.SendData(m) ? 0 : 1;
    }
    // Leaves up to 200 ms for the server's last output, which has to be read before the kill for
    // the count below.
    server.waitForReadyRead(200);
    out += server.readAllStandardOutput();
    server.kill();
    server.waitForFinished(5000);
    state.counters["failed"] = failed;
    state.counters["connections"] = static_cast<double>(out.count("connection "));
    // A rate is divided by the measured time, here wall-clock time: 10,000 records in one
    // iteration of 4 seconds give 2,500.
    state.counters["uploads_per_s"] =
        benchmark::Counter(static_cast<double>(count) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// Returns the folder, not the file, since the caller adds the file name itself. A kept database is
// taken whatever its size; a variable that names another file name or a missing file is passed
// over and a database is generated.
QString referenceFolder(int movies)
{
    const QString given = qEnvironmentVariable("VN_BENCH_REFDB");
    if (!given.isEmpty() && QFileInfo(given).fileName() == QLatin1String("lvndb.mdb") && QFileInfo::exists(given))
        return QFileInfo(given).absolutePath();
    const QString folder = g_root->path() + QStringLiteral("/reference-%1").arg(movies);
    QDir().mkpath(folder);
    QProcess gen;
    gen.setProcessChannelMode(QProcess::ForwardedChannels);
    gen.start(tool("vn_genrefdb"), {folder + QStringLiteral("/lvndb.mdb"), QString::number(movies), QStringLiteral("1")});
    // There is no time limit, as a large database may take long. A generator that cannot start
    // fails the first test, a crash the second and an error code the third.
    if (!gen.waitForFinished(-1) || gen.exitStatus() != QProcess::NormalExit || gen.exitCode() != 0)
        die(QStringLiteral("vn_genrefdb failed"));
    return folder;
}

void BM_SearchLocalBroadPattern(benchmark::State &state)
{
    const QString folder = referenceFolder(static_cast<int>(state.range(0)));
    qputenv("VONDREL_HOME", QFile::encodeName(folder));
    int offered = 0;
    // Stands in for the user at the choice window: it notes the number of entries, selects the
    // last one (row 249 of 250) and clicks Import. It writes to a local variable by reference, so
    // it must be removed before this function returns.
    frmSelectMovie::setModalRunner([&offered](frmSelectMovie &w) {
        offered = w.lstMovies->count();
        w.lstMovies->setCurrentRow(offered - 1);
        w.cmdImport->click();
    });
    double peak = 0;
    bool found = true;
    for (auto _ : state) {
        state.PauseTiming();
        resetPeakMemory();
        state.ResumeTiming();
        // The object is a temporary, so its construction, the search, the choice and its
        // destruction all fall within the timed part.
        const MovieData m = CSearch(folder + QStringLiteral("/lvndb.mdb")).SearchLocal(QStringLiteral("%a%"));
        state.PauseTiming();
        peak = std::max(peak, peakMemoryMB());
        // One empty result in any iteration keeps this false to the end.
        found = found && !m.theTitle.isEmpty();
        state.ResumeTiming();
    }
    frmSelectMovie::setModalRunner({});
    if (!found)
        state.SkipWithError("the lookup returned nothing; see the run log");
    state.counters["matches"] = offered;
    state.counters["peak_MB"] = peak;
}

} // namespace

BENCHMARK(BM_Upload10000OverOneConnection)->Arg(BenchMovies(10000))->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SearchLocalBroadPattern)->Arg(BenchMovies(100000))->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    // A platform chosen by the caller is kept. The variable must be set before QApplication is
    // constructed, which reads it.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir root;
    if (!root.isValid())
        return 1;
    g_root = &root;
    QDir(root.path()).mkpath(QStringLiteral("home"));
    qputenv("VONDREL_HOME", QFile::encodeName(root.path() + QStringLiteral("/home")));
    // Affects only QSettings objects made afterwards, so it comes before any benchmark writes a
    // setting.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, root.path() + QStringLiteral("/config"));
    const int rc = RunBenchmarks(argc, argv, root.path() + QStringLiteral("/home/Log.dat"));
    return rc;
}
