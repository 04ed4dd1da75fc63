// How long the loader takes for one picture pair, next to the least work any
// loader must do for it: open and read both files, turn the colours into
// palette entries and lay the pixel rows out left to right. The ratio of the
// two is what we hold the loader to.

#include "load_floor.h"
#include "rtl/sys_utils.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using load_floor::FloorResult;
using load_floor::LoadFloor;
using load_floor::ScratchPair;

const ScratchPair* the_pair = nullptr;

void BM_LoadPair(benchmark::State& state) {
    const std::string path = the_pair->cg();
    for (auto _ : state) {
        CorvaleWzCgCl picture{AnsiString(path)};
        if (!picture.IsValid()) {
            state.SkipWithError("the loader found the pair invalid");
            break;
        }
        benchmark::DoNotOptimize(picture.GetBitmap());
    }
}
BENCHMARK(BM_LoadPair);

void BM_Floor(benchmark::State& state) {
    const std::string cl = the_pair->cl();
    const std::string cg = the_pair->cg();
    FloorResult result;
    for (auto _ : state) {
        if (!LoadFloor(cl, cg, result)) {
            state.SkipWithError("the floor could not read the pair");
            break;
        }
        benchmark::DoNotOptimize(result.palette.data());
        benchmark::DoNotOptimize(result.pixels.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Floor);

// Prints as usual and keeps the real time per iteration of every plain run
// (or the median of the repetitions, where only that is reported), so that
// the ratio comes from the very measurements shown above it.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    // Colour only on a terminal, as the library's own default does.
    RecordingReporter() : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            failed_ |= run.error_occurred;
            if (run.error_occurred || run.iterations <= 0)
                continue;
            const double seconds = run.real_accumulated_time / static_cast<double>(run.iterations);
            if (run.run_type == Run::RT_Iteration)
                seconds_[run.run_name.function_name].push_back(seconds);
            // With --benchmark_report_aggregates_only only the statistics
            // come here; their median is the one we would have taken.
            else if (run.aggregate_name == "median")
                medians_[run.run_name.function_name] = seconds;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // The median over repetitions, so that one disturbed repetition does not move it.
    bool Median(const std::string& name, double& out) const {
        const auto it = seconds_.find(name);
        if (it == seconds_.end() || it->second.empty()) {
            const auto median = medians_.find(name);
            if (median == medians_.end())
                return false;
            out = median->second;
            return true;
        }
        std::vector<double> v = it->second;
        std::sort(v.begin(), v.end());
        const std::size_t n = v.size();
        out = n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
        return true;
    }

    bool Failed() const { return failed_; }

private:
    std::map<std::string, std::vector<double>> seconds_;
    std::map<std::string, double> medians_;
    bool failed_ = false;
};

} // namespace

int main(int argc, char** argv) {
    // The destructors announce themselves on a console; that is not loader work.
    IsConsole = false;

    // The two run one after the other, and this machine's speed drifts by
    // more than the margin we care about; several repetitions in shuffled
    // order keep a drift from landing on one side only. Flags given on the
    // command line come later and win.
    std::vector<char*> args{argv[0]};
    char repetitions[] = "--benchmark_repetitions=7";
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.push_back(repetitions);
    args.push_back(interleave);
    args.insert(args.end(), argv + 1, argv + argc);
    int args_count = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&args_count, args.data());
    if (benchmark::ReportUnrecognizedArguments(args_count, args.data()))
        return 1;

    try {
        const ScratchPair scratch;
        the_pair = &scratch;
        load_floor::CheckBothAgree(scratch);

        RecordingReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        benchmark::Shutdown();
        the_pair = nullptr;

        if (reporter.Failed())
            return 1;
        double load = 0;
        double floor = 0;
        if (!reporter.Median("BM_LoadPair", load) || !reporter.Median("BM_Floor", floor) ||
            floor <= 0) {
            // A filter that leaves one of them out is a choice, not a failure.
            std::fprintf(stderr,
                         "load_bench: no ratio, BM_LoadPair and BM_Floor did not both run\n");
            return 0;
        }
        std::printf("load/floor ratio: %.2f\n", load / floor);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "load_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
