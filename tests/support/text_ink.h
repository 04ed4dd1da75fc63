// Text drawn on a canvas through whichever renderer the backend set, and
// what it left: for the backends' tests, whose fonts antialias and so cannot
// be pinned pixel for pixel.
#pragma once

#include "rtl/canvas.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace test {

inline constexpr std::uint32_t kTextBackground = 0xFF000000;

// What drawing text at (x, y) leaves on a surface of that size, in red on black.
inline host::Surface DrawnText(const std::string& text, int x, int y, int width, int height,
                               int font_height, std::vector<TRect> clip = {}) {
    host::Surface surface;
    surface.Resize(width, height, kTextBackground);
    TCanvas canvas(surface);
    canvas.Font->Color = 0x0000FF;
    canvas.Font->Height = font_height;
    canvas.SetClip(std::move(clip));
    canvas.TextOut(x, y, text);
    return surface;
}

inline host::Size TextExtentOf(const std::string& text, int font_height) {
    host::Surface surface;
    TCanvas canvas(surface);
    canvas.Font->Height = font_height;
    return canvas.TextExtent(text);
}

// The pixels text changed: how many, how many of them lie outside area,
// how many are not a blend of red over black, and how many are fully red.
struct TextInk {
    int inked = 0, outside = 0, off_colour = 0, full = 0;
};

inline TextInk InkOf(const host::Surface& s, const TRect& area) {
    TextInk ink;
    for (int y = 0; y < s.Height(); ++y)
        for (int x = 0; x < s.Width(); ++x) {
            const std::uint32_t p = s.Pixel(x, y);
            if (p == kTextBackground)
                continue;
            ++ink.inked;
            ink.outside += x < area.Left || x >= area.Right || y < area.Top || y >= area.Bottom;
            ink.off_colour += (p & 0xFF00FFFFu) != 0xFF000000u;
            ink.full += (p >> 16 & 0xFF) >= 0xF0;
        }
    return ink;
}

inline bool SamePixels(const host::Surface& a, const host::Surface& b) {
    return a.Width() == b.Width() && a.Height() == b.Height() &&
           std::equal(a.Pixels(), a.Pixels() + static_cast<std::size_t>(a.Width()) * a.Height(),
                      b.Pixels());
}

// Text lands inside its extent in the font's colour: the cases both
// backends are held to.
struct TextPlacement {
    const char* text;
    int x, y, height;
};
inline constexpr TextPlacement kTextPlacements[] = {
    {"Hello", 10, 5, -16}, {"Hello", 0, 0, -11}, {"01_02.cg", 3, 20, -24}, {"Wy", 7, 2, 20}};

} // namespace test
