// Reads a picture pair (.cg pixels + .cl colours) with nothing but the
// standard library, so every floor contender pays the same small decode.
#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace ttff {

inline constexpr int kWidth = 176;
inline constexpr int kHeight = 80;
inline constexpr std::size_t kPixelBytes = std::size_t{kWidth} * kHeight;

// Both files share one base name, so either file's path (or the bare base)
// names the pair.
inline std::string pair_base(const std::string& path) {
    auto ends = [&](const char* ext) {
        return path.size() >= 3 && path.compare(path.size() - 3, 3, ext) == 0;
    };
    return ends(".cg") || ends(".cl") ? path.substr(0, path.size() - 3) : path;
}

inline bool read_all(const std::string& path, std::vector<unsigned char>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// Returns kWidth*kHeight pixels as 0x00RRGGBB, top-left first; empty on error.
inline std::vector<std::uint32_t> load_pair(const std::string& path, std::string* error = nullptr) {
    const std::string base = pair_base(path);
    std::vector<unsigned char> cg, cl;
    auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        return std::vector<std::uint32_t>{};
    };
    if (!read_all(base + ".cg", cg))
        return fail("cannot read " + base + ".cg");
    if (cg.size() != kPixelBytes)
        return fail(base + ".cg is not 14080 bytes");
    if (!read_all(base + ".cl", cl))
        return fail("cannot read " + base + ".cl");

    // Indexes past the end of the colour file stay black.
    std::uint32_t palette[256] = {};
    const std::size_t words = cl.size() / 2 < 256 ? cl.size() / 2 : 256;
    for (std::size_t n = 0; n < words; ++n) {
        const unsigned w = unsigned{cl[2 * n]} << 8 | cl[2 * n + 1];
        const std::uint32_t r = (w & 31u) * 8, g = (w >> 5 & 31u) * 8, b = (w >> 10 & 31u) * 8;
        palette[n] = r << 16 | g << 8 | b;
    }

    // Each stored row runs right to left.
    std::vector<std::uint32_t> rgb(kPixelBytes);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            rgb[std::size_t(y) * kWidth + x] =
                palette[cg[std::size_t(y) * kWidth + (kWidth - 1 - x)]];
    return rgb;
}

} // namespace ttff
