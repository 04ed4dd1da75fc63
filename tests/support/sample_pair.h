// The pair most tests write: every pixel's index and every colour differ
// from their neighbours', so that a pixel out of place shows.
#pragma once

#include <vector>

namespace test {

inline int PixelIndex(int x, int y) { return (x * 7 + y * 3) % 200; }

inline std::vector<unsigned> PairWords() {
    std::vector<unsigned> words;
    for (unsigned n = 0; n < 256; ++n)
        words.push_back((n * 5 & 0x1F) | (n * 3 & 0x1F) << 5 | (n & 0x1F) << 10);
    return words;
}

} // namespace test
