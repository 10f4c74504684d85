// The report viewer and the loan desk on a generated catalogue of 100,000 movies.
//
// BM_ViewReport opens each of the eleven reports in a new viewer to its first screen (the
// page painted), with the reports up to date (nothing changed since the last regeneration),
// so the time is the check, the reading of the report and the first page. BM_OpenInBrowser
// writes each report as one web page, as Open in Browser does. BM_LoanDeskOpen
// loads the loan desk and chooses the first letter with the most titles.
//
// The catalogue is made by vn_gencatalog, or taken from $VN_BENCH_CATALOGUE when that names
// a folder holding a Vondrel.mdb. Peak memory is the resident high-water mark of the process,
// reset before each measured run.
#include "bench/BenchSupport.h"
#include "catalog/Loans.h"
#include "core/Globals.h"
#include "library_browser/frmBorrowed.h"
#include "library_browser/frmReportView.h"
#include "main_window/Forms.h"
#include "platform/WebView.h"
#include "report_generator/CXMLReport.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

const int kMovies = BenchMovies(100000);
QTemporaryDir *g_root = nullptr;

void useCatalogue()
{
    static bool ready = false;
    if (ready)
        return;
    // A copy of its own: the reports are written beside the catalogue, and a kept one stays
    // as it was made.
    QString error;
    const QString folder = g_root->filePath(QStringLiteral("home"));
    if (!CopyBenchCatalogue(g_root->path(), kMovies, folder, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        std::exit(1);
    }
    qputenv("VONDREL_HOME", QFile::encodeName(folder));
    G().AppFolder = folder;
    G().CatalogConnectString = folder + QStringLiteral("/Vondrel.mdb");
    G().LoggedIn = true;
    G().PermissionLevel = kLevelAdmin;
    // Up to date before the clock runs: the viewer only checks.
    CXMLReport(AppFolderPath()).WriteXML(false);
    ready = true;
}

void BM_ViewReport(benchmark::State &state)
{
    useCatalogue();
    const int code = static_cast<int>(state.range(0));
    double peak = 0;
    int pages = 0;
    for (auto _ : state) {
        state.PauseTiming();
        resetPeakMemory();
        state.ResumeTiming();
        auto *view = new frmReportView;
        view->resize(1000, 700);
        view->Form_Load();
        view->setViewReport(code);
        const QPixmap firstScreen = view->grab();  // lays out and paints what the user sees
        benchmark::DoNotOptimize(firstScreen.isNull());
        state.PauseTiming();
        peak = std::max(peak, peakMemoryMB());
        pages = view->pageCount();
        const QString failure = view->web()->errorText();
        delete view;
        // A skipped run ends here: the timing is never resumed after it.
        if (!failure.isEmpty()) {
            state.SkipWithError(qPrintable(failure));
            break;
        }
        state.ResumeTiming();
    }
    state.SetLabel(qPrintable(ReportFileForCode(code)));
    state.counters["peak_MB"] = peak;
    state.counters["pages"] = pages;
    state.counters["file_MB"] =
        QFileInfo(G().AppFolder + QStringLiteral("/Reports/") + ReportFileForCode(code)).size() / (1024.0 * 1024.0);
}

// Open in Browser of each report at 100,000 movies: the whole report written as one web page
// (the page is not opened), the report shown first, outside the clock.
void BM_OpenInBrowser(benchmark::State &state)
{
    useCatalogue();
    const int code = static_cast<int>(state.range(0));
    frmReportView::setOpener([](const QString &) {});
    auto *view = new frmReportView;
    view->resize(1000, 700);
    view->Form_Load();
    view->setViewReport(code);
    double peak = 0, cpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        resetPeakMemory();
        const double cpuBefore = processCpuMs();
        state.ResumeTiming();
        if (view->openInBrowser().isEmpty())
            state.SkipWithError("the web page was not written; see the run log");
        state.PauseTiming();
        cpu += processCpuMs() - cpuBefore;
        peak = std::max(peak, peakMemoryMB());
        state.ResumeTiming();
    }
    delete view;
    frmReportView::setOpener({});
    state.SetLabel(qPrintable(ReportFileForCode(code)));
    state.counters["peak_MB"] = peak;
    state.counters["cpu_ms"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
}

void BM_LoanDeskOpen(benchmark::State &state)
{
    useCatalogue();
    // The letter with the most titles that can be lent.
    QString largest;
    qsizetype most = -1;
    for (const QString &letter : catalog::ReadLendableFirstLetters(G().CatalogConnectString).value) {
        const qsizetype n = catalog::ReadLendableMovies(G().CatalogConnectString, letter).value.size();
        if (n > most) {
            most = n;
            largest = letter;
        }
    }
    double peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        resetPeakMemory();
        state.ResumeTiming();
        auto *desk = new frmBorrowed;
        desk->resize(800, 450);
        desk->Form_Load();
        desk->applyPreset({QString(), false, 0, largest, QString(), QString()});
        const QPixmap firstScreen = desk->grab();
        benchmark::DoNotOptimize(firstScreen.isNull());
        state.PauseTiming();
        peak = std::max(peak, peakMemoryMB());
        const bool listed = desk->findChild<QComboBox *>(QStringLiteral("cboMovie"))->count() == most;
        delete desk;
        if (!listed) {
            state.SkipWithError("the movie list is not the letter's");
            break;
        }
        state.ResumeTiming();
    }
    state.SetLabel(qPrintable(QStringLiteral("letter %1, %2 titles").arg(largest).arg(most)));
    state.counters["peak_MB"] = peak;
}

} // namespace

BENCHMARK(BM_ViewReport)->DenseRange(0, 10)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenInBrowser)->DenseRange(0, 10)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoanDeskOpen)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir root;
    if (!root.isValid())
        return 1;
    g_root = &root;
    qputenv("VONDREL_HOME", QFile::encodeName(root.filePath(QStringLiteral("home"))));
    return RunBenchmarks(argc, argv, root.filePath(QStringLiteral("home/Log.dat")));
}
