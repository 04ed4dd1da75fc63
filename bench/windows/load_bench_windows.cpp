// How long the loader takes for one picture pair on Windows, next to the same
// floor as load_bench's (both files read with the ANSI file API, the colours
// and rows laid out), as a ratio. Google Benchmark is a Linux library only
// here, so this times both with QueryPerformanceCounter: repetitions of a
// batch of each, their order swapped every repetition so that a drift of the
// machine's speed lands on both, and the median batch of each.
//
//   load_bench_windows [REPETITIONS]   (default 7)
#include "load_floor.h"
#include "rtl/sys_utils.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <vector>

namespace {

using load_floor::ScratchPair;

double seconds_now() {
    static const double frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return static_cast<double>(f.QuadPart);
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) / frequency;
}

bool load_once(const ScratchPair& pair) {
    const CorvaleWzCgCl picture{AnsiString(pair.cg())};
    return picture.IsValid() && picture.GetBitmap() != nullptr;
}

bool floor_once(const ScratchPair& pair) {
    static load_floor::FloorResult result;
    return load_floor::LoadFloor(pair.cl(), pair.cg(), result);
}

// Seconds per call over a batch of n calls.
double batch(bool (*call)(const ScratchPair&), const ScratchPair& pair, long n) {
    const double start = seconds_now();
    for (long i = 0; i < n; ++i)
        if (!call(pair))
            throw std::runtime_error("a call failed");
    return (seconds_now() - start) / static_cast<double>(n);
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

} // namespace

int main(int argc, char** argv) {
    // The destructors announce themselves on a console; that is not loader work.
    IsConsole = false;
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    try {
        const ScratchPair pair;
        load_floor::CheckBothAgree(pair);

        // Batches of about a fifth of a second of loads each.
        long n = 1;
        while (batch(load_once, pair, n) * static_cast<double>(n) < 0.2 && n < (1L << 24))
            n *= 2;
        std::vector<double> loads, floors;
        for (int r = 0; r < repetitions; ++r) {
            if (r % 2 == 0) {
                loads.push_back(batch(load_once, pair, n));
                floors.push_back(batch(floor_once, pair, n));
            } else {
                floors.push_back(batch(floor_once, pair, n));
                loads.push_back(batch(load_once, pair, n));
            }
        }
        const double load = median(loads);
        const double floor = median(floors);
        std::printf("%-12s %12s %12s\n", "", "median us", "min us");
        std::printf("%-12s %12.2f %12.2f\n", "load pair", load * 1e6,
                    *std::min_element(loads.begin(), loads.end()) * 1e6);
        std::printf("%-12s %12.2f %12.2f\n", "floor", floor * 1e6,
                    *std::min_element(floors.begin(), floors.end()) * 1e6);
        std::printf("%d repetitions of %ld calls each\n", repetitions, n);
        std::printf("load/floor ratio: %.2f\n", load / floor);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "load_bench_windows: %s\n", e.what());
        return 1;
    }
    return 0;
}
