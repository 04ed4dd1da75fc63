// The floor for cgcl export on one thread: PNG encoding alone, of pictures
// already in memory, into memory. Loading is not timed.
//
//   cgcl_png_floor [--level N] [--passes P] PAIR_DIR
//
// It calls cgcl::EncodePng, at cgcl's own zlib level or at the one given. One
// untimed pass warms the
// caches, then P passes are timed. Prints "ms=MEDIAN_PASS bytes=TOTAL
// pictures=N level=L load_ms=L", the last the untimed loading, for scale.
#include "loaded_pairs.h"
#include "cgcl/png_file.h"


#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    int level = -1; // cgcl's own encoder
    int passes = 3;
    const char* dir = nullptr;
    bool usage = false;
    for (int i = 1; i < argc && !usage; ++i) {
        if (std::strcmp(argv[i], "--level") == 0 && i + 1 < argc)
            level = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--passes") == 0 && i + 1 < argc)
            passes = std::max(1, std::atoi(argv[++i]));
        else if (dir == nullptr && argv[i][0] != '-')
            dir = argv[i];
        else
            usage = true;
    }
    if (usage || dir == nullptr || level < -1 || level > 9) {
        std::fprintf(stderr, "usage: %s [--level 0-9] [--passes P] PAIR_DIR\n", argv[0]);
        return 2;
    }
    try {
        const auto l0 = std::chrono::steady_clock::now();
        const std::vector<bench::LoadedPair> pairs = bench::LoadPairs(dir);
        const double load_ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - l0)
                .count();
        std::size_t bytes = 0;
        auto pass = [&] {
            bytes = 0;
            std::string error;
            for (const auto& pair : pairs) {
                const auto png = level < 0 ? cgcl::EncodePng(pair.image, error)
                                           : cgcl::EncodePng(pair.image, error, level);
                if (!png)
                    throw std::runtime_error(pair.base + ": encoding failed " + error);
                bytes += png->size();
            }
        };
        pass();
        std::vector<double> ms;
        for (int p = 0; p < passes; ++p) {
            const auto t0 = std::chrono::steady_clock::now();
            pass();
            const auto t1 = std::chrono::steady_clock::now();
            ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        }
        std::sort(ms.begin(), ms.end());
        const double median =
            ms.size() % 2 ? ms[ms.size() / 2] : (ms[ms.size() / 2 - 1] + ms[ms.size() / 2]) / 2;
        std::printf("ms=%.3f bytes=%zu pictures=%zu level=%d load_ms=%.3f\n", median, bytes,
                    pairs.size(), level < 0 ? cgcl::kCompressionLevel : level, load_ms);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
        return 1;
    }
    return 0;
}
