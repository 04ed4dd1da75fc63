// cgcl import on any PNG bytes. Each chunk's CRC is made right first, so that
// mutations reach the decoder rather than its checksum test. The decoder
// refuses with a reason or gives a 176 x 80 picture whose every index is in
// its palette; then the import writes a pair that loads, and each pixel shows
// the picture's colour at the viewer's 32 levels, or, with more than 256 such
// colours, writes nothing.
#include "image/CorvaleWzCgCl.h"
#include "cgcl/commands.h"
#include "fuzz_support.h"
#include "cgcl/png_file.h"
#include "rtl/sys_utils.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kWidth = 176;
constexpr int kHeight = 80;
constexpr std::size_t kPixels = std::size_t{kWidth} * kHeight;

std::uint32_t crc32(const unsigned char* p, std::size_t n) {
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < n; ++i)
        c = table[(c ^ p[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

std::uint32_t be32(const unsigned char* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// Rewrites the CRC of every whole chunk after the signature.
void fix_crcs(std::vector<unsigned char>& png) {
    std::size_t pos = 8;
    while (pos + 12 <= png.size()) {
        const std::uint32_t length = be32(&png[pos]);
        if (length > png.size() - pos - 12)
            break;
        const std::uint32_t crc = crc32(&png[pos + 4], length + 4);
        for (int k = 0; k < 4; ++k)
            png[pos + 8 + length + static_cast<std::size_t>(k)] =
                static_cast<unsigned char>(crc >> (24 - 8 * k));
        pos += 12 + length;
    }
}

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
    fix_crcs(bytes);

    std::string error;
    const auto png = cgcl::DecodePng(bytes, kWidth, kHeight, error);
    if (!png) {
        FUZZ_CHECK(!error.empty());
        return 0;
    }
    FUZZ_CHECK(png->width == kWidth && png->height == kHeight);
    // The word each pixel must show, left to right, rows top down.
    std::vector<unsigned> expected(kPixels);
    std::set<unsigned> distinct;
    if (png->indexed) {
        FUZZ_CHECK(png->indices.size() == kPixels);
        FUZZ_CHECK(!png->palette.empty() && png->palette.size() <= 256);
        for (std::size_t p = 0; p < kPixels; ++p) {
            FUZZ_CHECK(png->indices[p] < png->palette.size());
            const cgcl::Rgb& c = png->palette[png->indices[p]];
            expected[p] = word_of(c.r, c.g, c.b);
        }
    } else {
        FUZZ_CHECK(png->rgba.size() == 4 * kPixels);
        for (std::size_t p = 0; p < kPixels; ++p) {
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
