// Writes a busy stand-in pair for when examples/ has none: many colours and
// no flat areas, so the probe cannot match it by accident on a blank window.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "pair_writer.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s BASE   (writes BASE.cg and BASE.cl)\n", argv[0]);
        return 2;
    }
    std::vector<unsigned> words;
    for (unsigned n = 0; n < 256; ++n) {
        const unsigned r = n & 31, g = (n * 3 + 7) & 31, b = (31 - (n >> 3)) & 31;
        words.push_back(r | g << 5 | b << 10);
    }
    try {
        pairfile::WritePair(
            argv[1], [](int x, int y) { return (x * 7 + y * 13 + (x ^ y)) & 0xff; }, words);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_test_pair: %s\n", e.what());
        return 1;
    }
    return 0;
}
