// Writes picture pairs of our own for tests and benchmarks. Standard library
// only, so the stand-alone first-frame tools can use it too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace pairfile {

inline constexpr int kWidth = 176;
inline constexpr int kHeight = 80;

// The pixel file: pixel (x, y) is index_at(x, y); rows top to bottom, each
// stored right to left, so a row's first byte is its column 175.
template <class IndexAt> std::vector<unsigned char> PixelBytes(IndexAt index_at) {
    std::vector<unsigned char> bytes;
    bytes.reserve(std::size_t{kWidth} * kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = kWidth - 1; x >= 0; --x)
            bytes.push_back(static_cast<unsigned char>(index_at(x, y)));
    return bytes;
}

// The colour file: each word big-endian, high byte first.
inline std::vector<unsigned char> ColourBytes(std::span<const unsigned> words) {
    std::vector<unsigned char> bytes;
    bytes.reserve(words.size() * 2);
    for (unsigned w : words) {
        bytes.push_back(static_cast<unsigned char>(w >> 8));
        bytes.push_back(static_cast<unsigned char>(w & 0xFF));
    }
    return bytes;
}

// 0x00RRGGBB of a colour word as a viewer shows it: 5-bit levels times 8,
// bit 15 ignored.
inline std::uint32_t ShownRgb(unsigned w) {
    return (w & 0x1F) << 19 | (w >> 5 & 0x1F) << 11 | (w >> 10 & 0x1F) << 3;
}

inline void WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

// base + ".cg" and base + ".cl".
template <class IndexAt>
void WritePair(const std::string& base, IndexAt index_at, std::span<const unsigned> words) {
    WriteBytes(base + ".cg", PixelBytes(index_at));
    WriteBytes(base + ".cl", ColourBytes(words));
}

} // namespace pairfile
