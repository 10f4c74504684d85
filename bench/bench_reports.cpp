// The report generator on a generated catalogue: all eleven reports regenerated, the check
// that finds nothing to do, the report of all movies alone, each report brought up to date
// alone at 100,000 movies, and one details document.
//
// The argument is the catalogue's size: 1,000, 10,000, 100,000 and 300,000 movies run in one
// call, so growth shows in one table. Each catalogue is made by vn_gencatalog in a child
// process (so that this process's peak memory is the generator's alone), kept below
// $VN_BENCH_CATALOGUE when that is set (see BenchSupport.h). Peak memory is the resident
// high-water mark of the process, reset before each measured run.
#include "bench/BenchSupport.h"
#include "core/Globals.h"
#include "report_generator/CXMLReport.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

QTemporaryDir *g_root = nullptr;

void useCatalogue(int movies)
{
    QString error;
    const QString folder = BenchCatalogue(g_root->path(), movies, &error);
    if (folder.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        std::exit(1);
    }
    qputenv("VONDREL_HOME", QFile::encodeName(folder));
}

bool allReportsThere()
{
    const QString reports = QString::fromLocal8Bit(qgetenv("VONDREL_HOME")) + QStringLiteral("/Reports/");
    for (const QString &f : CXMLReport::ReportFileNames())
        if (!QFileInfo::exists(reports + f))
            return false;
    return QFileInfo::exists(reports + QStringLiteral("report.dat"));
}

void BM_RegenerateAllReports(benchmark::State &state)
{
    useCatalogue(static_cast<int>(state.range(0)));
    const QString stamp = QString::fromLocal8Bit(qgetenv("VONDREL_HOME")) + QStringLiteral("/Reports/report.dat");
    double peak = 0;
    double cpu = 0;  // all threads: what running the writers side by side costs
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(stamp);  // makes the next call due
        resetPeakMemory();
        const double cpuBefore = processCpuMs();
        state.ResumeTiming();
        CXMLReport r(AppFolderPath());
        r.WriteXML(false);
        state.PauseTiming();
        cpu += processCpuMs() - cpuBefore;
        peak = std::max(peak, peakMemoryMB());
        if (!allReportsThere()) {
            state.SkipWithError("not every report was written; see the run log");
            break;
        }
        state.ResumeTiming();
    }
    state.counters["peak_MB"] = peak;
    state.counters["cpu_ms"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
    qint64 bytes = 0;
    for (const QString &f : CXMLReport::ReportFileNames())
        bytes += QFileInfo(QFileInfo(stamp).absolutePath() + QLatin1Char('/') + f).size();
    state.counters["reports_MB"] = bytes / 1048576.0;
}

// What every later opening of the report viewer costs when nothing changed.
void BM_ReportsUpToDate(benchmark::State &state)
{
    useCatalogue(static_cast<int>(state.range(0)));
    {
        CXMLReport r(AppFolderPath());
        r.WriteXML(false);
    }
    for (auto _ : state) {
        CXMLReport r(AppFolderPath());
        r.WriteXML(false);
    }
}

// The largest single report on the caller's thread, as a direct call writes it.
void BM_AllMoviesReport(benchmark::State &state)
{
    useCatalogue(static_cast<int>(state.range(0)));
    double peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        resetPeakMemory();
        state.ResumeTiming();
        CXMLReport r(AppFolderPath());
        if (!r.WriteAllReports()) {
            state.SkipWithError("WriteAllReports failed; see the run log");
            break;
        }
        state.PauseTiming();
        peak = std::max(peak, peakMemoryMB());
        state.ResumeTiming();
    }
    state.counters["peak_MB"] = peak;
}

// One report brought up to date alone when the catalogue changed, as the viewer asks for the
// report the user chose: its own wait, and the CPU time of every thread.
void BM_OneReportWhenDue(benchmark::State &state)
{
    useCatalogue(BenchMovies(100000));
    const QString file = CXMLReport::ReportFileNames().at(int(state.range(0)));
    const QString stamp = QString::fromLocal8Bit(qgetenv("VONDREL_HOME")) + QStringLiteral("/Reports/report.dat");
    double cpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(stamp);  // every report is due
        const double cpuBefore = processCpuMs();
        state.ResumeTiming();
        CXMLReport r(AppFolderPath());
        if (!r.WriteReportIfDue(file)) {
            state.SkipWithError("the report was not written; see the run log");
            break;
        }
        state.PauseTiming();
        cpu += processCpuMs() - cpuBefore;
        state.ResumeTiming();
    }
    state.SetLabel(qPrintable(file));
    state.counters["cpu_ms"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
}

// The report generator's share of one details pane: a new object, one movie, its document.
void BM_DetailsDocument(benchmark::State &state)
{
    useCatalogue(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        CXMLReport r(AppFolderPath());
        r.document().setTitle(QStringLiteral("Tom & Jerry: The \"Lost\" Reel"));
        r.document().setYearReleased(QStringLiteral("1999"));
        r.document().setRunningTime(QStringLiteral("1:45"));
        r.document().setStudio(QStringLiteral("Acme"));
        r.document().setGenre(QStringLiteral("Comedy"));
        r.document().setPresentation(QStringLiteral("Pan & Scan"));
        r.document().setMovieFormat(QStringLiteral("DVD"));
        r.document().setLanguage(QStringLiteral("Fran\u00e7ais"));
        for (qint16 i = 1; i <= 10; ++i) {
            r.document().StoreActor(QStringLiteral("Actor %1 O'Neil").arg(i), i);
            r.document().StoreCharacter(QStringLiteral("Character \"%1\"").arg(i), i);
        }
        r.document().StoreDirector(QStringLiteral("Dee Vance"), 1);
        r.document().StoreWriter(QStringLiteral("Wanda Reyes"), 1);
        r.document().StoreProducer(QStringLiteral("Pat Lowe"), 1);
        r.document().StoreExecProducer(QStringLiteral("Xena Marr"), 1);
        r.document().StoreMisc(QStringLiteral("Gus Grip"), 1);
        r.document().StoreLinks(QStringLiteral("http://shop.example/?k=Tom &amp; Jerry"), QStringLiteral("Buy It Now"), 0);
        r.WriteXML(true);
    }
}

} // namespace

const std::vector<int64_t> kSizes = BenchSizes({1000, 10000, 100000, 300000});
BENCHMARK(BM_RegenerateAllReports)->ArgName("movies")->ArgsProduct({kSizes})->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReportsUpToDate)->ArgName("movies")->ArgsProduct({kSizes})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AllMoviesReport)->ArgName("movies")->ArgsProduct({kSizes})->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OneReportWhenDue)->ArgName("report")->DenseRange(0, 10)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DetailsDocument)->ArgName("movies")->Arg(BenchMovies(100000))->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir root;
    if (!root.isValid())
        return 1;
    g_root = &root;
    return RunBenchmarks(argc, argv, QString::fromLocal8Bit(qgetenv("VONDREL_HOME")) + QStringLiteral("/Log.dat"));
}
