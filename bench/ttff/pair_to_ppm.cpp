// Writes the picture a pair should show as binary PPM, the probe's reference.
#include <cstdio>
#include <fstream>
#include <string>

#include "pair.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s PAIR.cg OUT.ppm\n", argv[0]);
        return 2;
    }
    std::string error;
    const auto rgb = ttff::load_pair(argv[1], &error);
    // A successful load has kWidth * kHeight pixels, so an empty result can only mean failure.
    if (rgb.empty()) {
        std::fprintf(stderr, "pair_to_ppm: %s\n", error.c_str());
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary);
    out << "P6\n" << ttff::kWidth << ' ' << ttff::kHeight << "\n255\n";
    for (const auto p : rgb) {
        const char px[3] = {char(p >> 16 & 0xff), char(p >> 8 & 0xff), char(p & 0xff)};
        out.write(px, 3);
    }
    // Closing flushes the buffer, so the test below also sees an error in the last bytes. A failed
    // open leaves the stream failed too and ends in the same message.
    out.close();
    if (!out) {
        std::fprintf(stderr, "pair_to_ppm: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
