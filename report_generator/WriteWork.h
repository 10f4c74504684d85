#pragma once
// How far a report being written is, and the way to stop it; shared between the thread that
// writes it and the one that waits for it.
#include <QtGlobal>

#include <algorithm>
#include <atomic>

namespace vnpages {

struct WriteWork {
    std::atomic<qint64> done{0};   // rows handled so far
    std::atomic<qint64> total{0};  // rows to handle; 0 while not known
    std::atomic<bool> cancel{false};

    bool cancelled() const { return cancel.load(std::memory_order_relaxed); }
    void step(qint64 rows = 1) { done.fetch_add(rows, std::memory_order_relaxed); }
    // Per mille of the whole, or -1 while the whole is not known.
    int perMille() const
    {
        const qint64 t = total.load(std::memory_order_relaxed);
        const qint64 part = done.load(std::memory_order_relaxed) * 1000 / (t > 0 ? t : 1);
        return t > 0 ? int(std::clamp<qint64>(part, 0, 1000)) : -1;
    }
};

}  // namespace vnpages
