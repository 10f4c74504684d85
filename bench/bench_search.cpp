// The search window's statement at 1,000 to 300,000 movies: the list it selects as the library
// browser reads it (what the user waits for after Search, but the paint), the same statement
// in title order on a new connection each time, and the match estimate in the window's title.
// Each runs on a copy of the catalogue that start-up has checked, as the program finds it.
#include "bench/BenchSupport.h"
#include "catalog/MovieList.h"
#include "catalog/SearchStatement.h"
#include "catalog_builder/CFormat.h"
#include "core/Database.h"
#include "core/Globals.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>

namespace {

using catalog::SearchKey;

QTemporaryDir *g_root = nullptr;

// The catalogue of state.range(0) movies, copied once per run and checked as start-up checks
// it (which adds what a kept catalogue from an older build lacks, such as an index).
QString catalogue(benchmark::State &state)
{
    const int movies = static_cast<int>(state.range(0));
    const QString folder = g_root->filePath(QStringLiteral("checked-%1").arg(movies));
    const QString file = folder + QStringLiteral("/Vondrel.mdb");
    QString error;
    if (!CopyBenchCatalogue(g_root->path(), movies, folder, &error)) {
        state.SkipWithError(qPrintable(error));
        return QString();
    }
    static std::set<QString> checked;
    if (checked.insert(folder).second) {
        G().AppFolder = folder;
        G().CatalogConnectString = file;
        CFormat(folder).CreateDBStruct();
    }
    return file;
}

// The criteria of each case: 0 an actor, a director and a genre; 1 an actor alone (every
// movie's cast is visited); 2 a director and a writer; 3 producers by one letter (most
// movies) and an actor.
catalog::SearchStatement criteria(int which)
{
    catalog::SearchStatement s;
    switch (which) {
    case 0:
        s.BuildListCriteria(SearchKey::ActorActress, {QStringLiteral("O'Connor")});
        s.BuildListCriteria(SearchKey::Directors, {QStringLiteral("Anna")});
        s.BuildListCriteria(SearchKey::Genres, {QStringLiteral("Drama")});
        break;
    case 1:
        s.BuildListCriteria(SearchKey::ActorActress, {QStringLiteral("Zoë O'Connor")});
        break;
    case 2:
        s.BuildListCriteria(SearchKey::Directors, {QStringLiteral("Anna")});
        s.BuildListCriteria(SearchKey::Writers, {QStringLiteral("Smith")});
        break;
    default:
        s.BuildListCriteria(SearchKey::Producers, {QStringLiteral("a")});
        s.BuildListCriteria(SearchKey::ActorActress, {QStringLiteral("Zo\u00eb O'Connor")});
        break;
    }
    return s;
}

// What the browser runs after Search: the list the statement selects, read and sorted by title
// as the browser reads it. This is the wait the search's budgets are about, less the paint.
void BM_SearchList(benchmark::State &state)
{
    const QString file = catalogue(state);
    if (file.isEmpty())
        return;
    const catalog::SearchStatement s = criteria(static_cast<int>(state.range(1)));
    qsizetype rows = 0;
    for (auto _ : state) {
        const catalog::Outcome<catalog::MovieList> list = catalog::ReadMovieList(file, s.Query());
        if (!list.ok()) {
            state.SkipWithError(qPrintable(list.error));
            break;
        }
        rows = list.value.Movies.size();
    }
    state.counters["movies"] = static_cast<double>(rows);
}

// The same statement in title order on a new plain connection each time, every row read.
void BM_SearchStatement(benchmark::State &state)
{
    const QString file = catalogue(state);
    if (file.isEmpty())
        return;
    const catalog::SearchStatement s = criteria(static_cast<int>(state.range(1)));
    qint64 rows = 0;
    for (auto _ : state) {
        DbConnection c(file, DbOpenMode::ReadOnly, QStringLiteral("bench"));
        catalog::InstallSearchLike(c.db());  // as the browser reads it
        QSqlQuery q(c.db());
        q.setForwardOnly(true);
        bool ok = q.prepare(s.SearchSQL() + QStringLiteral(" ORDER BY [Vondrel].Title"));
        for (const QVariant &v : s.SearchValues())
            q.addBindValue(v);
        if (!ok || !q.exec()) {
            state.SkipWithError(qPrintable(q.lastError().text()));
            break;
        }
        rows = 0;
        while (q.next()) {
            benchmark::DoNotOptimize(q.value(QStringLiteral("ID")));
            benchmark::DoNotOptimize(q.value(QStringLiteral("Title")).toString());
            benchmark::DoNotOptimize(q.value(QStringLiteral("Format")).toString());
            benchmark::DoNotOptimize(q.value(QStringLiteral("Status")));
            ++rows;
        }
    }
    state.counters["movies"] = static_cast<double>(rows);
}

// The estimate: the exact count of the same statement.
void BM_SearchEstimate(benchmark::State &state)
{
    const QString file = catalogue(state);
    if (file.isEmpty())
        return;
    const catalog::SearchStatement s = criteria(static_cast<int>(state.range(1)));
    qint32 n = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(n = s.CountMatches(file));
    state.counters["movies"] = n;
}

// What every count and list pays before its statement runs: a read-only connection.
void BM_OpenCatalogue(benchmark::State &state)
{
    const QString file = catalogue(state);
    if (file.isEmpty())
        return;
    for (auto _ : state) {
        DbConnection c(file, DbOpenMode::ReadOnly, QStringLiteral("bench"));
        if (!c.isOpen()) {
            state.SkipWithError(qPrintable(c.errorText()));
            break;
        }
    }
}

// 2,000 titles of 10,000 letters: one letter over and over, after a letter that each entry
// below also holds (so no title is passed over before it is compared).
QString longTitles(benchmark::State &state)
{
    const QString file = g_root->path() + QStringLiteral("/long-titles.mdb");
    if (QFile::exists(file))
        return file;
    DbConnection c(file, DbOpenMode::Create, QStringLiteral("bench"));
    QSqlQuery q(c.db());
    bool ok = q.exec(QStringLiteral("CREATE TABLE Vondrel (ID INTEGER PRIMARY KEY, Title TEXT, Format TEXT, "
                                    "Status INTEGER)")) &&
              c.db().transaction() && q.prepare(QStringLiteral("INSERT INTO Vondrel (Title) VALUES (?)"));
    for (int i = 0; ok && i < 2000; ++i) {
        q.addBindValue(QString(QLatin1Char('b') + QString(9999, QLatin1Char(i % 2 ? 'a' : 'A'))));
        ok = q.exec();
    }
    if (!ok || !c.db().commit()) {
        state.SkipWithError(qPrintable(q.lastError().text()));
        return QString();
    }
    return file;
}

// A title entry of `letters` letters and "b" that holds "_" (kind 0) or "[...]" (kind 1): a
// matcher that tries every place of the text compares the whole entry at each of them.
catalog::SearchStatement longEntry(int letters, int kind)
{
    const QString word(letters, QLatin1Char('a'));
    const QString entry = kind == 0 ? QString(word + QStringLiteral("_b"))
                                    : QString(QStringLiteral("[a]") + word.mid(1) + QLatin1Char('b'));
    catalog::SearchStatement s;
    s.BuildListCriteria(SearchKey::Titles, {entry});
    return s;
}

// The estimate over the long titles, with an entry of a thousand letters.
void BM_LongTitlesWildcards(benchmark::State &state)
{
    const QString file = longTitles(state);
    if (file.isEmpty())
        return;
    const catalog::SearchStatement s = longEntry(1000, static_cast<int>(state.range(0)));
    qint32 n = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(n = s.CountMatches(file));
    state.counters["movies"] = n;
}

// Stop during a search of the long titles for an entry of 5,000 letters (seconds of work):
// the time from the stop flag to the end of the read, the flag set 200 ms into it.
void BM_StopLongTitleSearch(benchmark::State &state)
{
    const QString file = longTitles(state);
    if (file.isEmpty())
        return;
    const catalog::SearchStatement s = longEntry(5000, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::atomic<bool> stop{false};
        std::chrono::steady_clock::time_point stopped;
        bool failed = false;
        std::thread reading([&] {
            failed = !catalog::ReadMovieList(file, s.Query(), {}, &stop).ok();
            state.SetIterationTime(
                std::chrono::duration<double>(std::chrono::steady_clock::now() - stopped).count());
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        stopped = std::chrono::steady_clock::now();
        stop.store(true);
        reading.join();
        if (!failed)
            state.SkipWithError("the search ended before it was stopped");
    }
}

} // namespace

// Every kept catalogue size with each of the three criteria.
void sizesAndCriteria(benchmark::internal::Benchmark *b)
{
    for (const int64_t movies : BenchSizes({1000, 10000, 100000, 300000}))
        for (const int which : {0, 1, 2, 3})
            b->Args({movies, which});
}

// CPU time is the whole process's, every thread.
BENCHMARK(BM_OpenCatalogue)->Arg(BenchMovies(100000))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SearchList)->Apply(sizesAndCriteria)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_SearchStatement)->Apply(sizesAndCriteria)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_SearchEstimate)->Apply(sizesAndCriteria)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_LongTitlesWildcards)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StopLongTitleSearch)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond)->UseManualTime();

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir root;
    if (!root.isValid())
        return 1;
    g_root = &root;
    qputenv("VONDREL_HOME", QFile::encodeName(root.path()));
    return RunBenchmarks(argc, argv, root.filePath(QStringLiteral("Log.dat")));
}
