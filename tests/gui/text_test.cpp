// Text on the canvas through the Qt backend, on the offscreen platform:
// where it lands, its colour, clipping, and Japanese names in real glyphs.
#include "viewer_support.h"

#include <QFontDatabase>

#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kBackground = 0xFF000000;

class QtTextTest : public test::ViewerTest {
protected:
    // What drawing text at (x, y) leaves on a surface of that size, in red on black.
    static host::Surface Drawn(const std::string& text, int x, int y, int width, int height,
                               int font_height, std::vector<TRect> clip = {}) {
        host::Surface surface;
        surface.Resize(width, height, kBackground);
        TCanvas canvas(surface);
        canvas.Font->Color = 0x0000FF;
        canvas.Font->Height = font_height;
        canvas.SetClip(std::move(clip));
        canvas.TextOut(x, y, text);
        return surface;
    }
    static host::Size Extent(const std::string& text, int font_height) {
        host::Surface surface;
        TCanvas canvas(surface);
        canvas.Font->Height = font_height;
        return canvas.TextExtent(text);
    }
    // How many pixels are inked, and how many of those lie outside area or are
    // not a blend of red over black.
    struct Ink {
        int inked = 0, outside = 0, off_colour = 0, full = 0;
    };
    static Ink InkOf(const host::Surface& s, const TRect& area) {
        Ink ink;
        for (int y = 0; y < s.Height(); ++y)
            for (int x = 0; x < s.Width(); ++x) {
                const std::uint32_t p = s.Pixel(x, y);
                if (p == kBackground)
                    continue;
                ++ink.inked;
                ink.outside += x < area.Left || x >= area.Right || y < area.Top || y >= area.Bottom;
                ink.off_colour += (p & 0xFF00FFFFu) != 0xFF000000u;
                ink.full += (p >> 16 & 0xFF) >= 0xF0;
            }
        return ink;
    }
};

TEST_F(QtTextTest, TextLandsInsideItsExtentInTheFontsColour) {
    const struct {
        const char* text;
        int x, y, height;
    } cases[] = {
        {"Hello", 10, 5, -16}, {"Hello", 0, 0, -11}, {"01_02.cg", 3, 20, -24}, {"Wy", 7, 2, 20}};
    for (const auto& c : cases) {
        const host::Size extent = Extent(c.text, c.height);
        ASSERT_GT(extent.width, 0) << c.text;
        ASSERT_GE(extent.height, c.height < 0 ? -c.height : c.height * 3 / 4) << c.text;
        const host::Surface s = Drawn(c.text, c.x, c.y, 200, 60, c.height);
        const Ink ink = InkOf(s, Rect(c.x, c.y, c.x + extent.width, c.y + extent.height));
        EXPECT_GT(ink.inked, 20) << c.text;
        EXPECT_GT(ink.full, 0) << c.text << ": no pixel in the full colour";
        EXPECT_EQ(ink.outside, 0) << c.text;
        EXPECT_EQ(ink.off_colour, 0) << c.text;
    }
}

TEST_F(QtTextTest, TallerFontsAndLongerTextsTakeMoreRoom) {
    const host::Size small = Extent("Hello", -11);
    const host::Size large = Extent("Hello", -22);
    EXPECT_GT(large.width, small.width);
    EXPECT_GT(large.height, small.height);
    EXPECT_GT(Extent("Hello, world", -11).width, small.width);
    EXPECT_EQ(Extent("", -11).width, 0);
    EXPECT_EQ(Extent("", -11).height, small.height);
}

TEST_F(QtTextTest, DrawsOnlyInsideTheClipAndTheSurface) {
    const host::Size extent = Extent("HHHH", -20);
    const TRect left_half = Rect(0, 0, 5 + extent.width / 2, 60);
    const Ink clipped = InkOf(Drawn("HHHH", 5, 5, 200, 60, -20, {left_half}), left_half);
    EXPECT_GT(clipped.inked, 20);
    EXPECT_EQ(clipped.outside, 0);
    // Overlapping parts are drawn once: nothing is blended twice.
    const TRect whole = Rect(0, 0, 200, 60);
    const host::Surface once = Drawn("HHHH", 5, 5, 200, 60, -20);
    const host::Surface twice = Drawn("HHHH", 5, 5, 200, 60, -20, {whole, left_half});
    EXPECT_TRUE(std::equal(once.Pixels(), once.Pixels() + 200 * 60, twice.Pixels()));
    // Hanging over the surface's edges.
    const Ink over = InkOf(Drawn("HHHH", -extent.width / 2, -3, 30, 10, -20), Rect(0, 0, 30, 10));
    EXPECT_GT(over.inked, 0);
    EXPECT_EQ(over.off_colour, 0);
}

// A character no font has is drawn as the font's box for a missing glyph;
// these must not be.
TEST_F(QtTextTest, NamesInOtherScriptsDrawGlyphsNotBoxes) {
    const std::string missing = "\xF4\x8F\xBF\xBD"; // U+10FFFD, private use
    const host::Surface box = Drawn(missing, 2, 2, 40, 40, -24);
    ASSERT_GT(InkOf(box, Rect(0, 0, 40, 40)).inked, 0) << "the missing glyph draws nothing";
    const char* const characters[] = {
        "\xCE\xB1",     // α
        "\xE6\x97\xA5", // 日
        "\xE6\x9C\xAC", // 本
        "\xE3\x81\x82", // あ
        "\xE3\x82\xAB", // カ
        "\xE7\x94\xBB", // 画
    };
    for (const char* c : characters) {
        const host::Surface glyph = Drawn(c, 2, 2, 40, 40, -24);
        EXPECT_GT(InkOf(glyph, Rect(0, 0, 40, 40)).inked, 0) << c;
        EXPECT_FALSE(std::equal(glyph.Pixels(), glyph.Pixels() + 40 * 40, box.Pixels()))
            << c << " is drawn as a missing glyph; fonts for it: "
            << QFontDatabase::families(QFontDatabase::Japanese).join(", ").toStdString();
    }
}

} // namespace
