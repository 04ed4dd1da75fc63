// How long the loader takes for one picture pair, next to the least work any
// loader must do for it: open and read both files, turn the colours into
// palette entries and lay the pixel rows out left to right. The ratio of the
// two is what we hold the loader to.

#include "image/CorvaleWzCgCl.h"
#include "pair_writer.h"
#include "rtl/sys_utils.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kWidth = 176;
constexpr int kHeight = 80;
constexpr std::size_t kPixelBytes = kWidth * kHeight;
constexpr std::size_t kColourBytes = 512;

// Every index and every colour channel differ between neighbours, so that a
// wrong row order or a swapped channel shows up in the check below.
BYTE PixelAt(int x, int y) { return static_cast<BYTE>(x * 3 + y * 7); }

unsigned ColourWord(unsigned n) {
    return ((n * 7) & 0x1F) | (((n * 3 + 1) & 0x1F) << 5) | (((31 - n) & 0x1F) << 10) |
           ((n & 1) << 15);
}

class ScratchPair {
public:
    ScratchPair() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "vavava-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed: " + std::string(std::strerror(errno)));
        dir_ = pattern;

        std::vector<unsigned> words;
        for (unsigned n = 0; n < 256; ++n)
            words.push_back(ColourWord(n));
        pairfile::WritePair((dir_ / "pic").string(), PixelAt, words);
    }
    ~ScratchPair() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    ScratchPair(const ScratchPair&) = delete;
    ScratchPair& operator=(const ScratchPair&) = delete;

    std::string cg() const { return (dir_ / "pic.cg").string(); }
    std::string cl() const { return (dir_ / "pic.cl").string(); }

private:
    std::filesystem::path dir_;
};

const ScratchPair* the_pair = nullptr;

// Reads the whole file into buf, which must be exactly as large as the file.
bool ReadWhole(const char* path, unsigned char* buf, std::size_t size) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, buf + got, size - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return got == size;
}

struct FloorResult {
    std::array<PALETTEENTRY, 256> palette;
    std::array<BYTE, kPixelBytes> pixels; // top row first, left to right
};

bool LoadFloor(const std::string& cl, const std::string& cg, FloorResult& out) {
    std::array<unsigned char, kColourBytes> colour_file;
    std::array<unsigned char, kPixelBytes> pixel_file;
    if (!ReadWhole(cl.c_str(), colour_file.data(), colour_file.size()) ||
        !ReadWhole(cg.c_str(), pixel_file.data(), pixel_file.size()))
        return false;
    for (std::size_t i = 0; i < 256; ++i) {
        const unsigned w = colour_file[2 * i] * 256u + colour_file[2 * i + 1];
        out.palette[i] = {static_cast<BYTE>((w & 0x1F) << 3),
                          static_cast<BYTE>(((w >> 5) & 0x1F) << 3),
                          static_cast<BYTE>(((w >> 10) & 0x1F) << 3), 0};
    }
    // Eight bytes at a time: a byte loop costs more than both reads together,
    // and a floor that slow would flatter the loader. Swapping the bytes of a
    // word loaded and stored through memcpy mirrors them whatever the byte
    // order of the machine.
    static_assert(kWidth % 8 == 0);
    for (int y = 0; y < kHeight; ++y) {
        const unsigned char* src = pixel_file.data() + y * kWidth;
        BYTE* dst = out.pixels.data() + y * kWidth + kWidth;
        for (int x = 0; x < kWidth; x += 8) {
            std::uint64_t w;
            std::memcpy(&w, src + x, 8);
            w = __builtin_bswap64(w);
            dst -= 8;
            std::memcpy(dst, &w, 8);
        }
    }
    return true;
}

// Both sides must produce the same picture, or the comparison means nothing.
void CheckBothAgree() {
    FloorResult floor{};
    if (!LoadFloor(the_pair->cl(), the_pair->cg(), floor))
        throw std::runtime_error("the floor could not read the pair");
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (floor.pixels[static_cast<std::size_t>(y * kWidth + x)] != PixelAt(x, y))
                throw std::runtime_error("the floor reversed the rows wrongly");

    CorvaleWzCgCl picture{AnsiString(the_pair->cg())};
    if (!picture.IsValid())
        throw std::runtime_error("the loader found the pair invalid");
    const TBitmap* bitmap = picture.GetBitmap();
    if (bitmap->Width() != kWidth || bitmap->Height() != kHeight)
        throw std::runtime_error("the loader's bitmap has the wrong size");
    for (int y = 0; y < kHeight; ++y)
        if (std::memcmp(bitmap->ScanLine(y), floor.pixels.data() + y * kWidth, kWidth) != 0)
            throw std::runtime_error("loader and floor disagree on row " + std::to_string(y));
    std::array<PALETTEENTRY, 256> palette{};
    if (GetPaletteEntries(bitmap->Palette(), 0, 256, palette.data()) != 256)
        throw std::runtime_error("the loader's bitmap has no full palette");
    for (std::size_t i = 0; i < 256; ++i) {
        const PALETTEENTRY& a = palette[i];
        const PALETTEENTRY& b = floor.palette[i];
        if (a.peRed != b.peRed || a.peGreen != b.peGreen || a.peBlue != b.peBlue)
            throw std::runtime_error("loader and floor disagree on colour " + std::to_string(i));
    }
}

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
        CheckBothAgree();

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
