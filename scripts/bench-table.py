#!/usr/bin/env python3
"""The table of scripts/bench-all: every figure of its run with wall and CPU time, then the
budgets of DESIGN.md section 9, the benchmark that judges each, and what is over and by how much.

Usage: bench-table.py OUT SIZE... -- PROGRAM...  (OUT/SIZE/PROGRAM.json or .txt as bench-all
leaves them)
"""
import json
import os
import re
import sys

# Each budget is judged on the benchmark that times what the user waits for: bench_userwait for
# what the screen shows (a fresh process, from the action to the last paint), otherwise the
# benchmark of that very wait. (size, the wait, limit in ms, memory limit in MB, program, name).
BUDGETS = [
    (100000, "start-up to the ready main window", 1500, None, "bench_startup", r"^BM_StartupProcess/"),
    (100000, "the library tree, on the screen", 1000, None, "bench_userwait", r"^tree$"),
    (100000, "a movie's details pane", 50, None, "bench_browser", r"^BM_ClickToDetails"),
    (100000, "storing a movie with its cast and crew, on the screen", 20, None, "bench_userwait", r"^store$"),
    (100000, "a search of an actor, on the screen", 200, None, "bench_userwait", r"^search$"),
    (100000, "a search with cast and crew criteria, on the screen", 200, None, "bench_userwait", r"^castcrew$"),
    (100000, "all eleven category reports", 10000, 300, "bench_reports", r"^BM_RegenerateAllReports"),
    (300000, "the library tree, on the screen", 300, None, "bench_userwait", r"^tree$"),
    (300000, "a search of an actor, on the screen", 300, None, "bench_userwait", r"^search$"),
    (300000, "a search with cast and crew criteria, on the screen", 300, None, "bench_userwait", r"^castcrew$"),
    (300000, "storing a movie, on the screen", 300, None, "bench_userwait", r"^store$"),
    (300000, "the loan desk with the most titles of a letter", 300, None, "bench_loans_reports", r"^BM_LoanDeskOpen"),
    (300000, "a report's first page when it is up to date, on the screen", 300, None, "bench_userwait", r"^firstpage$"),
]

TO_MS = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1000.0}


def userwait_rows(path):
    """(name, wall ms, CPU ms, peak MB) of each measure of bench_userwait's table."""
    try:
        lines = open(path).read().splitlines()
    except OSError:
        return None
    rows = []
    for line in lines:
        f = line.split()
        # measure movies median_ms min_ms max_ms peak_MB gap_ms busy count
        if len(f) >= 9 and f[1].isdigit() and not f[0].startswith("measure"):
            rows.append([f[0], float(f[2]), None, float(f[5])])
        # the next line: movies cpu_ms (CPU ms, every thread)
        elif len(f) >= 3 and f[0].isdigit() and f[2] == "(CPU" and rows:
            rows[-1][2] = float(f[1])
    return [tuple(r) for r in rows]


def benchmark_rows(path):
    """(name, wall ms, CPU ms, peak MB, error) of each run of a Google Benchmark JSON file."""
    try:
        data = json.load(open(path))
    except (OSError, ValueError):
        return None
    runs = data.get("benchmarks", [])
    # Repeated benchmarks report their median; the others their one figure.
    medians = {r["run_name"] for r in runs if r.get("aggregate_name") == "median"}
    rows = []
    for r in runs:
        name = r.get("run_name", r["name"])
        if name in medians and r.get("aggregate_name") != "median":
            continue
        if r.get("run_type") == "aggregate" and r.get("aggregate_name") != "median":
            continue
        if r.get("error_occurred"):
            rows.append((name, None, None, None, "error: " + r.get("error_message", "")))
            continue
        unit = TO_MS.get(r.get("time_unit", "ns"), 1e-6)
        # A benchmark that counts the CPU of every thread itself gives cpu_ms; otherwise the
        # library's CPU time (of the process where the benchmark asks for it, else its thread).
        cpu = r.get("cpu_ms", r["cpu_time"] * unit)
        rows.append((name, r["real_time"] * unit, cpu, r.get("peak_MB"), ""))
    return rows


def main():
    args = sys.argv[1:]
    cut = args.index("--")
    out, sizes, programs = args[0], [int(s) for s in args[1:cut]], args[cut + 1:]
    judged = []  # (size, budget, program, name, wall, cpu, peak)
    for size in sizes:
        print()
        print("Benchmarks at %s movies (load when the table was made: %s)" %
              ("{:,}".format(size), open("/proc/loadavg").read().split()[0:3]))
        fmt = "%-20s %-56s %11s %11s %8s  %s"
        print(fmt % ("program", "benchmark", "wall_ms", "cpu_ms", "peak_MB", "budget"))
        for prog in programs:
            if prog == "bench_userwait":
                found = userwait_rows(os.path.join(out, str(size), prog + ".txt"))
                found = None if found is None else [r + ("",) for r in found]
            else:
                found = benchmark_rows(os.path.join(out, str(size), prog + ".json"))
            if found is None:
                print(fmt % (prog, "(no result)", "-", "-", "", ""))
                continue
            for name, wall, cpu, peak, note in found:
                budget = ""
                for b in BUDGETS:
                    if b[0] == size and b[4] == prog and re.search(b[5], name):
                        budget = "< %d ms" % b[2] + (" / %d MB" % b[3] if b[3] else "")
                        judged.append((size, b, prog, name, wall, cpu, peak))
                print(fmt % (prog, name, "%.2f" % wall if wall is not None else "-",
                             "%.2f" % cpu if cpu is not None else "-",
                             "%.0f" % peak if peak is not None else "", budget + (" " + note if note else "")))

    print()
    print("Budgets (DESIGN.md section 9) and the benchmark that judges each:")
    over, unjudged = [], []
    for b in BUDGETS:
        size, what, limit, mb, prog, pattern = b
        if size not in sizes:
            continue
        figures = [j for j in judged if j[1] is b]
        name = pattern.strip("^$/")
        print("  at %s movies, %s: < %d ms%s -- %s %s%s" %
              ("{:,}".format(size), what, limit, " and %d MB" % mb if mb else "", prog, name,
               "" if figures else " (no figure)"))
        if not figures:
            unjudged.append("at %s movies, %s (%s %s)" % ("{:,}".format(size), what, prog, name))
        for _, _, _, run, wall, cpu, peak in figures:
            if wall is None:
                over.append("%s %s at %s movies: no figure (error)" % (prog, run, "{:,}".format(size)))
                continue
            if wall > limit:
                over.append("%s %s at %s movies: %.1f ms (CPU %s ms) against < %d ms: over by %.1f ms (+%.0f%%)" %
                            (prog, run, "{:,}".format(size), wall, "%.1f" % cpu if cpu is not None else "-", limit,
                             wall - limit, 100.0 * (wall - limit) / limit))
            if mb and peak is not None and peak > mb:
                over.append("%s %s at %s movies: peak %.0f MB against < %d MB: over by %.0f MB" %
                            (prog, run, "{:,}".format(size), peak, mb, peak - mb))
    print()
    if over:
        print("Over budget (wall time, as the user waits; the CPU time beside it):")
        for line in over:
            print("  " + line)
    else:
        print("Every figure judged is within its budget.")
    if unjudged:
        print("No figure for these budgets (the benchmark failed or did not run):")
        for line in unjudged:
            print("  " + line)


if __name__ == "__main__":
    main()
