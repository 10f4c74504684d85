#pragma once
// Runs that are each in order already, put into one order.
#include <algorithm>
#include <cstddef>
#include <vector>

namespace vnpages {

// The items lie in runs one after the other, each in the order of `less`; `bounds` holds where
// each run starts, then the end. The runs are merged in pairs, a round at a time, so an item
// takes a few comparisons; items alike stay in the order they lay in.
template <typename T, typename Less>
void mergeRuns(std::vector<T> &items, std::vector<size_t> bounds, Less less)
{
    while (bounds.size() > 2) {
        std::vector<size_t> merged{bounds.front()};
        for (size_t i = 0; i + 2 < bounds.size(); i += 2) {
            const auto at = [&](size_t k) { return items.begin() + std::ptrdiff_t(bounds[k]); };
            std::inplace_merge(at(i), at(i + 1), at(i + 2), less);
            merged.push_back(bounds[i + 2]);
        }
        if (bounds.size() % 2 == 0)  // an odd run out, taken as it is
            merged.push_back(bounds.back());
        bounds.swap(merged);
    }
}

}  // namespace vnpages
