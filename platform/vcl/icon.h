// Icon resources (.ico), decoded here rather than through an image plugin:
// loading a plugin for one small icon costs the viewer's start-up more than
// the whole decode.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace host {

struct IconImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> argb; // 0xAARRGGBB, rows top down; empty when undecodable
};

// The largest image of the icon whose data is a bitmap of 1, 4, 8, 24 or 32
// bits per pixel (entries stored as PNG are skipped).
IconImage DecodeIcon(std::span<const unsigned char> ico);

} // namespace host
