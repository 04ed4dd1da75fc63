// Text drawn on a canvas through whichever renderer the backend set, what it
// left, and the checks every backend's renderer is held to: their fonts
// antialias, so their pixels cannot be pinned one by one.
#pragma once

#include "rtl/canvas.h"

#include <gtest/gtest.h>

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

// Text lands inside its extent, in the font's colour, wherever it is asked.
inline void ExpectTextInsideItsExtent() {
    const struct {
        const char* text;
        int x, y, height;
    } cases[] = {
        {"Hello", 10, 5, -16}, {"Hello", 0, 0, -11}, {"01_02.cg", 3, 20, -24}, {"Wy", 7, 2, 20}};
    for (const auto& c : cases) {
        const host::Size extent = TextExtentOf(c.text, c.height);
        ASSERT_GT(extent.width, 0) << c.text;
        ASSERT_GE(extent.height, c.height < 0 ? -c.height : c.height * 3 / 4) << c.text;
        const TextInk ink = InkOf(DrawnText(c.text, c.x, c.y, 200, 60, c.height),
                                  Rect(c.x, c.y, c.x + extent.width, c.y + extent.height));
        EXPECT_GT(ink.inked, 20) << c.text;
        EXPECT_GT(ink.full, 0) << c.text << ": no pixel in the full colour";
        EXPECT_EQ(ink.outside, 0) << c.text;
        EXPECT_EQ(ink.off_colour, 0) << c.text;
    }
}

// Taller fonts and longer texts take more room; no text, a line's height.
inline void ExpectExtentsGrow() {
    const host::Size small = TextExtentOf("Hello", -11);
    const host::Size large = TextExtentOf("Hello", -22);
    EXPECT_GT(large.width, small.width);
    EXPECT_GT(large.height, small.height);
    EXPECT_GT(TextExtentOf("Hello, world", -11).width, small.width);
    EXPECT_EQ(TextExtentOf("", -11), (host::Size{0, small.height}));
}

// Text changes nothing outside the paint's clip or the surface, and where
// the clip's parts overlap nothing is blended twice.
inline void ExpectTextClipped() {
    const host::Size extent = TextExtentOf("HHHH", -20);
    const TRect left_half = Rect(0, 0, 5 + extent.width / 2, 60);
    const TextInk clipped = InkOf(DrawnText("HHHH", 5, 5, 200, 60, -20, {left_half}), left_half);
    EXPECT_GT(clipped.inked, 20);
    EXPECT_EQ(clipped.outside, 0);
    EXPECT_TRUE(SamePixels(DrawnText("HHHH", 5, 5, 200, 60, -20),
                           DrawnText("HHHH", 5, 5, 200, 60, -20, {Rect(0, 0, 200, 60), left_half})))
        << "overlapping parts blended twice";
    const TextInk over =
        InkOf(DrawnText("HHHH", -extent.width / 2, -3, 30, 10, -20), Rect(0, 0, 30, 10));
    EXPECT_GT(over.inked, 0);
    EXPECT_EQ(over.off_colour, 0);
}

} // namespace test
