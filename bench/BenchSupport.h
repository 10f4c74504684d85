#pragma once
// What every benchmark program shares: the test catalogue and the run itself.
#include <QString>

#include <cstdint>
#include <vector>

// The number of movies a benchmark runs at: $VN_BENCH_MOVIES when set (scripts/bench-all runs
// every benchmark at one size that way), otherwise `standard`.
int BenchMovies(int standard);
// The sizes a benchmark runs at: $VN_BENCH_MOVIES alone when set, otherwise `standard`.
std::vector<int64_t> BenchSizes(std::vector<int64_t> standard);

// A folder holding "Vondrel.mdb" with `movies` generated movies. $VN_BENCH_CATALOGUE, when
// set, names either such a folder (taken whatever its size) or a folder that keeps one
// "catalogue-<movies>" per size, made there by vn_gencatalog when missing, for later runs.
// Otherwise the catalogue is made below `scratch`. Empty, with *error set, when it cannot
// be had.
QString BenchCatalogue(const QString &scratch, int movies, QString *error);

// BenchCatalogue's catalogue copied to `home` + "/Vondrel.mdb" (the benchmark's own
// application folder, made when missing), once per run and folder. False with *error set
// when it cannot be had.
bool CopyBenchCatalogue(const QString &scratch, int movies, const QString &home, QString *error);

// Runs the benchmarks named on the command line; afterwards shows the run log at `logPath`
// when it holds errors or warnings. The exit code for main().
int RunBenchmarks(int &argc, char **argv, const QString &logPath);

// The process's resident high-water mark starts again from what it holds now.
void resetPeakMemory();
// The resident high-water mark in MB (-1 when it cannot be read).
double peakMemoryMB();
// CPU time of the whole process, every thread, in milliseconds.
double processCpuMs();
