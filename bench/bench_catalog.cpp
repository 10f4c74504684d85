// Creating and verifying the catalogue, compacting one of 100,000 movies, and loading and
// storing a movie in it.
#include "bench/BenchSupport.h"
#include "bench/CatalogGenerator.h"
#include "catalog/MovieStore.h"
#include "catalog_builder/CFormat.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <map>

namespace {

QTemporaryDir *g_root = nullptr;

// One generated catalogue per size, made on first use and kept for the whole run.
QString generated(int movies)
{
    static std::map<int, QString> folders;
    auto it = folders.find(movies);
    if (it != folders.end())
        return it->second;
    const QString folder = g_root->filePath(QStringLiteral("catalogue-%1").arg(movies));
    QString error;
    if (!GenerateCatalog(folder, movies, 1, &error)) {
        std::fprintf(stderr, "generating %d movies failed: %s\n", movies, qPrintable(error));
        std::exit(1);
    }
    return folders.emplace(movies, folder).first->second;
}

void BM_GenerateCatalogue(benchmark::State &state)
{
    const int movies = static_cast<int>(state.range(0));
    const QString folder = g_root->filePath(QStringLiteral("generate"));
    for (auto _ : state) {
        QString error;
        if (!GenerateCatalog(folder, movies, 2, &error)) {
            state.SkipWithError(qPrintable(error));
            break;
        }
    }
    state.counters["file_MB"] = QFileInfo(folder + QStringLiteral("/Vondrel.mdb")).size() / 1048576.0;
}

// What the first start does: an empty file, then all tables, seed rows, keys and views.
void BM_CreateCatalogue(benchmark::State &state)
{
    static int n = 0;  // the function runs more than once; every iteration needs a new folder
    for (auto _ : state) {
        state.PauseTiming();
        const QString folder = g_root->filePath(QStringLiteral("create-%1").arg(n++));
        QDir().mkpath(folder);
        state.ResumeTiming();
        CFormat f(folder);
        f.CreateDB(false);
        if (!f.CreateDBStruct()) {
            state.SkipWithError("CreateDBStruct did not create the tables; see the run log");
            break;
        }
    }
}

// What every later start does: read the version, check every table, the views and the
// running times.
void BM_VerifyCatalogue(benchmark::State &state)
{
    const QString folder = generated(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        CFormat f(folder);
        f.CreateDB(false);
        if (f.CreateDBStruct()) {
            state.SkipWithError("a complete catalogue should create nothing");
            break;
        }
    }
}

void BM_CompactRepair(benchmark::State &state)
{
    const QString folder = generated(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        if (!CFormat(folder).CompactRepair()) {
            state.SkipWithError("CompactRepair failed; see the run log");
            break;
        }
    }
    state.counters["file_MB"] = QFileInfo(folder + QStringLiteral("/Vondrel.mdb")).size() / 1048576.0;
}

// The record editor's load of a movie with its cast and crew.
void BM_LoadMovie(benchmark::State &state)
{
    const QString file = generated(static_cast<int>(state.range(0))) + QStringLiteral("/Vondrel.mdb");
    qint32 id = 1;
    for (auto _ : state) {
        const auto loaded = catalog::LoadMovie(file, id);
        if (!loaded.ok() || !loaded.value) {
            state.SkipWithError("the movie could not be loaded");
            break;
        }
        id = (id + 996) % static_cast<int>(state.range(0)) + 1;  // spread over the file
    }
}

// The record editor's store: a new movie with 10 cast and 5 crew entries, then an edit of it.
void BM_StoreMovie(benchmark::State &state)
{
    const QString file = generated(static_cast<int>(state.range(0))) + QStringLiteral("/Vondrel.mdb");
    const auto loaded = catalog::LoadMovie(file, 1);
    if (!loaded.ok() || !loaded.value) {
        state.SkipWithError("the template movie could not be loaded");
        return;
    }
    catalog::MovieRecord m = *loaded.value;
    m.ID = 0;
    m.Cast.resize(10, catalog::CastEntry{QStringLiteral("Zoë O'Connor"), QStringLiteral("Herself")});
    m.Crew.resize(5, catalog::CrewEntry{QStringLiteral("Jean Luc Dvořák"), QStringLiteral("Writer")});
    for (auto _ : state) {
        const auto stored = catalog::StoreMovie(file, m);
        if (!stored.ok()) {
            state.SkipWithError(qPrintable(stored.error));
            break;
        }
        m.ID = m.ID ? 0 : stored.value;  // add and edit by turns
    }
}

} // namespace

BENCHMARK(BM_GenerateCatalogue)->Arg(BenchMovies(100000))->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CreateCatalogue)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_VerifyCatalogue)->Arg(BenchMovies(100000))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CompactRepair)->Arg(BenchMovies(100000))->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadMovie)->Arg(BenchMovies(100000))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StoreMovie)->Arg(BenchMovies(100000))->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir root;
    if (!root.isValid())
        return 1;
    g_root = &root;
    // The builder's log lines stay in the scratch folder.
    qputenv("VONDREL_HOME", QFile::encodeName(root.path()));
    return RunBenchmarks(argc, argv, root.filePath(QStringLiteral("Log.dat")));
}
