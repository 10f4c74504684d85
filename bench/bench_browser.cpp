// The library browser on a generated catalogue of 100,000 movies: the tree built and shown
// (opening the window, and a rebuild of the open window), and one click on a movie to its
// details shown in the pane. The process's peak memory during each benchmark is a counter.
//
// The catalogue is made by vn_gencatalog, or taken from $VN_BENCH_CATALOGUE when that names
// a folder holding a Vondrel.mdb; the runs use a copy of it. Settings go to a scratch folder.
#include "bench/BenchSupport.h"
#include "catalog/MovieList.h"
#include "core/Database.h"
#include "core/Globals.h"
#include "core/MainWindowLink.h"
#include "library_browser/frmViewListing.h"
#include "main_window/Forms.h"
#include "main_window/MDIMain.h"
#include "platform/MessageBox.h"
#include "platform/WebView.h"
#include "widgets/WindowRoutines.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTreeView>

#include <cstdio>

namespace {

const int kMovies = BenchMovies(100000);
QTemporaryDir *g_root = nullptr;
MDIMain *g_main = nullptr;
int g_movies = 0;  // in the catalogue opened: a kept one may hold another number than asked for

QString home()
{
    return g_root->filePath(QStringLiteral("home"));
}

// The generated catalogue in the scratch application folder and a main window over it.
bool prepare(QString *error)
{
    if (g_main)
        return true;
    if (!CopyBenchCatalogue(g_root->path(), kMovies, home(), error))
        return false;
    G().AppFolder = home();
    G().CatalogConnectString = home() + QStringLiteral("/Vondrel.mdb");
    {
        DbConnection c(G().CatalogConnectString, DbOpenMode::ReadOnly, QStringLiteral("bench"));
        QSqlQuery q(c.db());
        g_movies = q.exec(QStringLiteral("SELECT count(*) FROM Vondrel")) && q.next() ? q.value(0).toInt() : 0;
    }
    if (g_movies <= 0) {
        *error = QStringLiteral("the catalogue holds no movies");
        return false;
    }
    G().PermissionLevel = kLevelAdmin;
    G().LoggedIn = true;
    g_main = new MDIMain;
    SetMainWindowProvider([]() -> MainWindowLink * { return g_main; });
    g_main->Form_Load();
    g_main->resize(1280, 900);
    return true;
}

// Everything the window asked for is laid out and painted.
void paint(frmViewListing *f)
{
    QCoreApplication::processEvents();
    f->tree()->viewport()->repaint();
    f->pane()->viewport()->repaint();
}

// The browser open on the catalogue; nullptr (the benchmark skipped) when there is none.
frmViewListing *openBrowser(benchmark::State &state)
{
    QString error;
    if (!prepare(&error)) {
        state.SkipWithError(qPrintable(error));
        return nullptr;
    }
    frmViewListing *f = ViewListingForm();
    ShowViewListing();
    paint(f);
    resetPeakMemory();
    return f;
}

// Opening the browser: load, the tree from the catalogue, shown and painted.
void BM_OpenBrowser(benchmark::State &state)
{
    frmViewListing *f = openBrowser(state);
    if (!f)
        return;
    CloseChildForm(f);
    for (auto _ : state) {
        ShowViewListing();
        paint(f);
        state.PauseTiming();
        const int shown = f->model()->movieCount();
        state.counters["movies"] = shown;
        CloseChildForm(f);
        QCoreApplication::processEvents();
        // A skipped run ends here: the timing is never resumed after it.
        if (shown != g_movies) {
            state.SkipWithError("the tree does not hold every movie");
            break;
        }
        state.ResumeTiming();
    }
    state.counters["peak_MB"] = peakMemoryMB();
}

// A rebuild of the open window (Reload, a new connection or new conditions).
void BM_ReloadTree(benchmark::State &state)
{
    frmViewListing *f = openBrowser(state);
    if (!f)
        return;
    for (auto _ : state) {
        f->Reload();
        paint(f);
    }
    state.counters["peak_MB"] = peakMemoryMB();
}

// One click on a movie not clicked before: its cast, crew and column nodes, the report
// document written and rendered through its style sheet, painted.
void BM_ClickToDetails(benchmark::State &state)
{
    frmViewListing *f = openBrowser(state);
    if (!f)
        return;
    MovieTreeModel *model = f->model();
    static qint32 id = 1;  // across repetitions: every click is on a movie not clicked before
    for (auto _ : state) {
        state.PauseTiming();
        // Movies spread over the catalogue, each clicked once.
        id = (id + 7919) % g_movies + 1;
        const QModelIndex node = model->indexOfMovie(id);
        f->tree()->setCurrentIndex(node);
        QCoreApplication::processEvents();
        state.ResumeTiming();
        f->tv_Click();
        paint(f);
        state.PauseTiming();
        if (f->pane()->currentTarget().endsWith(QLatin1String("report.xml")) == false || !f->pane()->errorText().isEmpty()) {
            state.SkipWithError("the details pane shows no report");
            break;
        }
        state.ResumeTiming();
    }
    state.counters["peak_MB"] = peakMemoryMB();
}

} // namespace

// Where a rebuild's time goes: the catalogue's read alone, and the model built from it.
void BM_ReadMovieList(benchmark::State &state)
{
    QString error;
    if (!prepare(&error)) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    for (auto _ : state) {
        const auto read = catalog::ReadMovieList(G().CatalogConnectString);
        if (!read.ok() || static_cast<int>(read.value.Movies.size()) != g_movies) {
            state.SkipWithError("the list does not hold every movie");
            break;
        }
    }
}

void BM_BuildModel(benchmark::State &state)
{
    QString error;
    if (!prepare(&error)) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    const auto read = catalog::ReadMovieList(G().CatalogConnectString);
    MovieTreeModel model;
    for (auto _ : state) {
        model.setList(read.value);
        state.PauseTiming();
        model.clear();
        state.ResumeTiming();
    }
}

// One iteration per repetition: the aggregates give the median of single runs.
BENCHMARK(BM_OpenBrowser)->Iterations(1)->Repetitions(7)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReloadTree)->Iterations(1)->Repetitions(7)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadMovieList)->Iterations(1)->Repetitions(7)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BuildModel)->Iterations(1)->Repetitions(7)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ClickToDetails)->Iterations(1)->Repetitions(41)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vondrel"));
    QTemporaryDir root;
    if (!root.isValid())
        return 1;
    g_root = &root;
    QDir(root.path()).mkpath(QStringLiteral("config"));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, root.filePath(QStringLiteral("config")));
    qputenv("VONDREL_HOME", QFile::encodeName(root.filePath(QStringLiteral("home"))));
    QDir().mkpath(root.filePath(QStringLiteral("home")));
    // A message box would wait for a user: answered, and the run log shows what it said.
    platform::MessageBox::setAnswerer([](const platform::MsgRequest &r) {
        std::fprintf(stderr, "message: %s\n", qPrintable(r.text));
        return platform::MsgAnswer::Ok;
    });
    const int rc = RunBenchmarks(argc, argv, root.filePath(QStringLiteral("home/Log.dat")));
    delete g_main;
    return rc;
}
