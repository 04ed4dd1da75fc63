// Writes a busy stand-in pair for when examples/ has none: many colours and
// no flat areas, so the probe cannot match it by accident on a blank window.
#include <cstdio>
#include <fstream>
#include <string>

#include "pair.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s BASE   (writes BASE.cg and BASE.cl)\n", argv[0]);
        return 2;
    }
    const std::string base = argv[1];
    std::ofstream cg(base + ".cg", std::ios::binary), cl(base + ".cl", std::ios::binary);
    for (int y = 0; y < ttff::kHeight; ++y)
        for (int i = 0; i < ttff::kWidth; ++i) {
            const int x = ttff::kWidth - 1 - i;
            cg.put(char((x * 7 + y * 13 + (x ^ y)) & 0xff));
        }
    for (int n = 0; n < 256; ++n) {
        const unsigned r = n & 31, g = (n * 3 + 7) & 31, b = (31 - (n >> 3)) & 31;
        const unsigned w = r | g << 5 | b << 10;
        cl.put(char(w >> 8)).put(char(w & 0xff));
    }
    cg.close();
    cl.close();
    return cg && cl ? 0 : 1;
}
