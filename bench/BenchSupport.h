#pragma once
// What every benchmark program shares: the test catalogue and the run itself.
#include <QString>

// A folder holding "Vondrel.mdb" with `movies` generated movies: "catalogue-<movies>" below
// $VN_BENCH_CATALOGUE when that is set (made there by vn_gencatalog when missing and kept
// for later runs), otherwise below `scratch`. Empty, with *error set, when it cannot be had.
QString BenchCatalogue(const QString &scratch, int movies, QString *error);

// Runs the benchmarks named on the command line; afterwards shows the run log at `logPath`
// when it holds errors or warnings. The exit code for main().
int RunBenchmarks(int &argc, char **argv, const QString &logPath);

// The process's resident high-water mark starts again from what it holds now.
void resetPeakMemory();
// The resident high-water mark in MB (-1 when it cannot be read).
double peakMemoryMB();
// CPU time of the whole process, every thread, in milliseconds.
double processCpuMs();
