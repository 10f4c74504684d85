/*
 * Gives the benchmark programs their sizes, a generated catalogue and readings of memory and
 * processor time. BenchCatalogue finds or makes a catalogue and remembers it by size, and
 * CopyBenchCatalogue builds on it to give a benchmark a copy of its own. The peak memory belongs
 * to the whole process, so resetPeakMemory goes before the measured work and peakMemoryMB after
 * it.
 */
#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <map>
#include <set>

int BenchMovies(int standard)
{
    // std::getenv: the benchmarks' sizes are read when they are registered, before main().
    const char *given = std::getenv("VN_BENCH_MOVIES");
    // atoi gives 0 for text that is not a number, so "abc", "0" and "-5" all fall back to the
    // standard size.
    const int movies = given ? std::atoi(given) : 0;
    return movies > 0 ? movies : standard;
}

std::vector<int64_t> BenchSizes(std::vector<int64_t> standard)
{
    // 0 can stand for "not set" here because BenchMovies never takes it from the environment.
    const int movies = BenchMovies(0);
    return movies > 0 ? std::vector<int64_t>{movies} : standard;
}

QString BenchCatalogue(const QString &scratch, int movies, QString *error)
{
    static std::map<int, QString> made;
    // Only successes are remembered; after a failure the next call tries again.
    if (auto it = made.find(movies); it != made.end())
        return it->second;
    // A kept folder serves later runs too; a scratch one lives as long as this process.
    const QString kept = qEnvironmentVariable("VN_BENCH_CATALOGUE");
    if (!kept.isEmpty() && QFileInfo::exists(kept + QStringLiteral("/Vondrel.mdb")))
        return made.emplace(movies, kept).first->second;
    const QString folder = (kept.isEmpty() ? scratch : kept) + QStringLiteral("/catalogue-%1").arg(movies);
    if (!QFileInfo::exists(folder + QStringLiteral("/Vondrel.mdb"))) {
        // A separate process, so that its memory never counts against the benchmark.
        QProcess gen;
        gen.setProcessChannelMode(QProcess::ForwardedChannels);
        gen.start(QCoreApplication::applicationDirPath() + QStringLiteral("/vn_gencatalog"),
                  {folder, QString::number(movies), QStringLiteral("1")});
        // Waits without a time limit, as large catalogues take long. A generator that cannot be
        // started also ends up here, since waitForFinished then returns false.
        if (!gen.waitForFinished(-1) || gen.exitStatus() != QProcess::NormalExit || gen.exitCode() != 0) {
            *error = QStringLiteral("vn_gencatalog failed for %1 movies").arg(movies);
            return QString();
        }
    }
    return made.emplace(movies, folder).first->second;
}

void resetPeakMemory()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    // On Linux, writing 5 here resets the peak resident size. If the file cannot be opened, the
    // earlier peak simply stays.
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

double peakMemoryMB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n')) {
        // The kernel gives the value in kB: "VmHWM:  204800 kB" is cut to "204800" and returned as
        // 200 MB.
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return -1;
}

bool CopyBenchCatalogue(const QString &scratch, int movies, const QString &home, QString *error)
{
    static std::set<QString> copied;
    // The folder alone is the key, so a later call with another size keeps the copy already there.
    if (copied.count(home))
        return true;
    const QString source = BenchCatalogue(scratch, movies, error);
    if (source.isEmpty())
        return false;
    QDir().mkpath(home);
    const QString target = home + QStringLiteral("/Vondrel.mdb");
    // QFile::copy does not overwrite, so a catalogue left by an earlier run has to go first.
    QFile::remove(target);
    if (!QFile::copy(source + QStringLiteral("/Vondrel.mdb"), target)) {
        *error = QStringLiteral("cannot copy the catalogue from ") + source;
        return false;
    }
    copied.insert(home);
    return true;
}

int RunBenchmarks(int &argc, char **argv, const QString &logPath)
{
    benchmark::Initialize(&argc, argv);
    // Initialize has taken out the flags it knows; whatever is left is unknown and ends the run
    // with 1.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    QFile log(logPath);
    if (log.open(QIODevice::ReadOnly)) {
        const QByteArray text = log.readAll();
        // One match prints the whole log, on stderr, which keeps it apart from results written to
        // stdout.
        if (text.contains("ERROR") || text.contains("WARNING"))
            std::fprintf(stderr, "Run log:\n%s", text.constData());
    }
    benchmark::Shutdown();
    return 0;
}

double processCpuMs()
{
    rusage u{};
    if (getrusage(RUSAGE_SELF, &u) != 0)
        return -1;
    const auto ms = [](const timeval &t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    // User and system time are added; 2 s and 500000 µs, for example, count as 2500 ms.
    return ms(u.ru_utime) + ms(u.ru_stime);
}
