// What the two PNG targets share: each chunk's CRC made right, so that
// mutations reach the decoder rather than its checksum test, and the shape
// every decoded picture must have.
#pragma once

#include "cgcl/png_file.h"
#include "fuzz_support.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fuzz {

inline constexpr int kPngWidth = 176;
inline constexpr int kPngHeight = 80;
inline constexpr std::size_t kPngPixels = std::size_t{kPngWidth} * kPngHeight;

inline std::uint32_t PngCrc32(const unsigned char* p, std::size_t n) {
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

// Rewrites the CRC of every whole chunk after the signature.
inline void FixPngCrcs(std::vector<unsigned char>& png) {
    const auto be32 = [](const unsigned char* p) {
        return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 |
               p[3];
    };
    std::size_t pos = 8;
    while (pos + 12 <= png.size()) {
        const std::uint32_t length = be32(&png[pos]);
        if (length > png.size() - pos - 12)
            break;
        const std::uint32_t crc = PngCrc32(&png[pos + 4], length + 4);
        for (int k = 0; k < 4; ++k)
            png[pos + 8 + length + static_cast<std::size_t>(k)] =
                static_cast<unsigned char>(crc >> (24 - 8 * k));
        pos += 12 + length;
    }
}

// The decoder refuses with a reason, or gives a 176 x 80 picture: indices
// within a palette of 1 to 256 entries, or RGBA for every pixel.
inline std::optional<cgcl::DecodedPng> DecodeChecked(const std::vector<unsigned char>& png) {
    std::string error;
    auto decoded = cgcl::DecodePng(png, kPngWidth, kPngHeight, error);
    if (!decoded) {
        FUZZ_CHECK(!error.empty());
        return std::nullopt;
    }
    FUZZ_CHECK(decoded->width == kPngWidth && decoded->height == kPngHeight);
    if (decoded->indexed) {
        FUZZ_CHECK(decoded->indices.size() == kPngPixels);
        FUZZ_CHECK(!decoded->palette.empty() && decoded->palette.size() <= 256);
        for (const std::uint8_t index : decoded->indices)
            FUZZ_CHECK(index < decoded->palette.size());
    } else {
        FUZZ_CHECK(decoded->rgba.size() == 4 * kPngPixels);
    }
    return decoded;
}

} // namespace fuzz
