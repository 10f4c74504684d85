// The report of all movies reads its stretches into runs, each in title order, and merges
// them: whatever the number of runs and their sizes, the result is the one order.
#include "report_generator/MergeRuns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// A key and where the item lay, which the order does not look at.
using Item = std::pair<int, int>;
bool byKey(const Item &a, const Item &b)
{
    return a.first < b.first;
}

TEST(MergeRuns, AnyNumberOfRunsOfAnySizeComeInOneOrder)
{
    const std::vector<std::vector<int>> sizes = {
        {1},
        {9},
        {2, 7},
        {7, 2},
        {3, 1, 5},
        {1, 1, 1},
        {5, 3, 1, 7, 2},
        {11, 1, 4, 1, 6},
        {1, 2, 3, 4, 5, 6, 7, 8, 9},
    };
    for (const std::vector<int> &runs : sizes) {
        SCOPED_TRACE(::testing::PrintToString(runs));
        std::vector<Item> items;
        std::vector<size_t> bounds{0};
        int seed = int(runs.size());
        for (const int size : runs) {
            std::vector<Item> run;
            for (int i = 0; i < size; ++i) {
                seed = (seed * 37 + 11) % 101;
                run.emplace_back(seed % 13, 0);  // few keys: many items alike across runs
            }
            std::stable_sort(run.begin(), run.end(), byKey);
            items.insert(items.end(), run.begin(), run.end());
            bounds.push_back(items.size());
        }
        for (size_t i = 0; i < items.size(); ++i)
            items[i].second = int(i);
        std::vector<Item> expected = items;
        std::stable_sort(expected.begin(), expected.end(), byKey);
        vnpages::mergeRuns(items, bounds, byKey);
        EXPECT_EQ(items, expected);
    }
}

}  // namespace
