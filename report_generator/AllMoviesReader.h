#pragma once
// The report of all movies: the movies are read in stretches of ID side by side, each on its
// own connection and thread, from one state of the catalogue, and written in title order.
#include "report_generator/Export.h"
#include "report_generator/ReportTable.h"

#include <QtGlobal>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace vnpages {

// The stretches' reads begin at one state of the catalogue. Each stretch begins a read on
// its connection and reads the change counter in it: the catalogue bumps the counter with
// every change of the movie, cast and crew tables, so equal counters are one state. The
// first stretch begins before the others, which wait for it; then all wait for the verdict.
class VN_PAGES_EXPORT SnapshotGate {
public:
    enum Verdict { Read, Again, Alone };  // Alone: a stretch could not begin; one reads all

    explicit SnapshotGate(size_t stretches) : m_marks(stretches) {}

    // Another stretch: waits until the first has begun.
    void awaitFirst();
    // Another stretch began with this counter, or could not (none); waits for the verdict.
    Verdict arrive(size_t index, std::optional<qint64> mark);
    // The first stretch began with this counter (or could not): lets the others begin, waits
    // for them and gives the verdict.
    Verdict decide(std::optional<qint64> mark);

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::optional<qint64>> m_marks;
    size_t m_arrived = 0;
    bool m_firstBegun = false;
    bool m_decided = false;
    Verdict m_verdict = Alone;
};

// Writes the movies with IDs from lowest to highest (the stretches at the ends reach
// further) in title order; false with job.error set when they could not be read whole.
bool writeMovieRecords(WriterJob &job, qint64 lowest, qint64 highest, DocWriter &out);

// Called when the first stretch has begun its read, before the others begin theirs.
void setStretchStartHook(std::function<void()> hook);
// For the tests: read in that many stretches whatever the machine's threads; 0 as they allow.
VN_PAGES_EXPORT void setStretchCount(int count);

} // namespace vnpages
