// cgcl import on any PNG bytes, through files as a user runs it. The decoder
// refuses with a reason or gives a 176 x 80 picture whose every index is in
// its palette; then the import writes a pair that loads, and each pixel shows
// the picture's colour at the viewer's 32 levels, or, with more than 256 such
// colours, writes nothing.
#include "cgcl/commands.h"
#include "image/CorvaleWzCgCl.h"
#include "png_fuzz.h"
#include "rtl/sys_utils.h"
#include "win/gdi_host.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kWidth = fuzz::kPngWidth;
constexpr int kHeight = fuzz::kPngHeight;
constexpr std::size_t kPixels = fuzz::kPngPixels;

unsigned level(std::uint8_t c) { return std::min(31u, (c + 4u) / 8u); }
unsigned word_of(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return level(r) | level(g) << 5 | level(b) << 10;
}

// The import's own complaint, for input we expect it to refuse, kept off
// standard error while it runs; everything else, sanitizer reports included,
// still goes there.
int import_quietly(const std::vector<std::string>& args) {
    std::fflush(stderr);
    const int saved = ::dup(2);
    FILE* null = std::fopen("/dev/null", "w");
    FUZZ_CHECK(saved >= 0 && null != nullptr);
    ::dup2(::fileno(null), 2);
    const int status = cgcl::RunImport(args);
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    std::fclose(null);
    return status;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    IsConsole = false;
    std::vector<unsigned char> bytes(data, data + size);
    fuzz::FixPngCrcs(bytes);

    const auto png = fuzz::DecodeChecked(bytes);
    if (!png)
        return 0;
    // The word each pixel must show, left to right, rows top down.
    std::vector<unsigned> expected(kPixels);
    std::set<unsigned> distinct;
    for (std::size_t p = 0; p < kPixels; ++p) {
        if (png->indexed) {
            const cgcl::Rgb& c = png->palette[png->indices[p]];
            expected[p] = word_of(c.r, c.g, c.b);
        } else {
            expected[p] = word_of(png->rgba[4 * p], png->rgba[4 * p + 1], png->rgba[4 * p + 2]);
            distinct.insert(expected[p]);
        }
    }
    const bool fits = png->indexed || distinct.size() <= 256;

    const std::filesystem::path& dir = fuzz::ScratchDir();
    const std::string in = (dir / "in.png").string();
    const std::string base = (dir / "out").string();
    fuzz::WriteFile(in,
                    std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    std::filesystem::remove(base + ".cg");
    std::filesystem::remove(base + ".cl");
    const std::vector<std::string> args = {"-o", base, in};
    const int status = fits ? cgcl::RunImport(args) : import_quietly(args);
    if (!fits) {
        FUZZ_CHECK(status == 1);
        FUZZ_CHECK(!std::filesystem::exists(base + ".cg"));
        FUZZ_CHECK(!std::filesystem::exists(base + ".cl"));
        return 0;
    }
    FUZZ_CHECK(status == 0);
    const std::string cg = fuzz::ReadFile(base + ".cg");
    const std::string cl = fuzz::ReadFile(base + ".cl");
    FUZZ_CHECK(cg.size() == kPixels);
    FUZZ_CHECK(cl.size() == 512);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const std::size_t p =
                static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x);
            const auto index =
                static_cast<unsigned char>(cg[static_cast<std::size_t>(y) * kWidth + kWidth - 1 -
                                              static_cast<std::size_t>(x)]);
            if (png->indexed)
                FUZZ_CHECK(index == png->indices[p]);
            const unsigned word = static_cast<unsigned char>(cl[2u * index]) * 256u +
                                  static_cast<unsigned char>(cl[2u * index + 1]);
            FUZZ_CHECK(word == expected[p]);
        }
    const int gdi_before = host::LiveGdiObjects();
    {
        const CorvaleWzCgCl pair{AnsiString(base + ".cg")};
        FUZZ_CHECK(pair.IsValid());
    }
    FUZZ_CHECK(host::LiveGdiObjects() == gdi_before);
    return 0;
}
