// The all-movies report's stretches agree on one state of the catalogue before they read.
#include "report_generator/AllMoviesReader.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

using vnpages::SnapshotGate;

// Each stretch after the first begins with its mark on a thread of its own; the first decides.
std::vector<SnapshotGate::Verdict> run(const std::vector<std::optional<qint64>> &marks)
{
    SnapshotGate gate(marks.size());
    std::vector<SnapshotGate::Verdict> verdicts(marks.size());
    std::vector<std::thread> others;
    for (size_t k = 1; k < marks.size(); ++k)
        others.emplace_back([&, k] {
            gate.awaitFirst();
            verdicts[k] = gate.arrive(k, marks[k]);
        });
    verdicts[0] = gate.decide(marks[0]);
    for (std::thread &t : others)
        t.join();
    return verdicts;
}

TEST(SnapshotGate, EveryStretchHearsOneVerdict)
{
    using V = SnapshotGate::Verdict;
    const struct {
        std::vector<std::optional<qint64>> marks;
        V verdict;
    } cases[] = {
        {{7}, V::Read},                    // one stretch reads alone anyway
        {{7, 7, 7}, V::Read},              // one state: each reads its stretch
        {{7, 8, 7}, V::Again},             // a change came between: all begin again
        {{7, std::nullopt, 8}, V::Alone},  // a stretch could not begin: one reads all
        {{std::nullopt, 7, 7}, V::Alone},  // nor could the first
    };
    for (const auto &c : cases) {
        const std::vector<V> verdicts = run(c.marks);
        for (size_t k = 0; k < verdicts.size(); ++k)
            EXPECT_EQ(verdicts[k], c.verdict) << "stretch " << k << " of " << c.marks.size();
    }
}

}  // namespace
