// Sorting many small entries by a fixed-width key before anything else.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace prefix_sort {

// Orders items by their std::uint64_t member prefix, keeping the order of
// those with equal prefixes: a byte at a time from the last, in passes that
// each move every item once, and none for a byte all items share (most of
// them, in a folder of names alike but for a number).
template <class T> void SortByPrefix(std::vector<T>& items) {
    constexpr int kBytes = 8;
    std::array<std::array<std::size_t, 256>, kBytes> counts{};
    for (const T& item : items)
        for (int byte = 0; byte < kBytes; ++byte)
            ++counts[byte][item.prefix >> (8 * byte) & 0xFF];
    std::vector<T> moved;
    for (int byte = 0; byte < kBytes; ++byte) {
        std::array<std::size_t, 256>& at = counts[byte];
        if (items.empty() || at[items.front().prefix >> (8 * byte) & 0xFF] == items.size())
            continue;
        std::size_t sum = 0;
        for (std::size_t& count : at) {
            const std::size_t n = count;
            count = sum;
            sum += n;
        }
        moved.resize(items.size());
        for (const T& item : items)
            moved[at[item.prefix >> (8 * byte) & 0xFF]++] = item;
        items.swap(moved);
    }
}

} // namespace prefix_sort
