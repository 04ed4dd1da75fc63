// Text on the canvas through the Qt backend, on the offscreen platform:
// where it lands, its colour, clipping, and Japanese names in real glyphs.
#include "text_ink.h"
#include "viewer_support.h"

#include <QFontDatabase>

namespace {

using test::DrawnText;
using test::InkOf;
using test::TextExtentOf;

using QtTextTest = test::ViewerTest;

TEST_F(QtTextTest, TextLandsInsideItsExtentInTheFontsColour) {
    for (const auto& c : test::kTextPlacements) {
        const host::Size extent = TextExtentOf(c.text, c.height);
        ASSERT_GT(extent.width, 0) << c.text;
        ASSERT_GE(extent.height, c.height < 0 ? -c.height : c.height * 3 / 4) << c.text;
        const test::TextInk ink = InkOf(DrawnText(c.text, c.x, c.y, 200, 60, c.height),
                                        Rect(c.x, c.y, c.x + extent.width, c.y + extent.height));
        EXPECT_GT(ink.inked, 20) << c.text;
        EXPECT_GT(ink.full, 0) << c.text << ": no pixel in the full colour";
        EXPECT_EQ(ink.outside, 0) << c.text;
        EXPECT_EQ(ink.off_colour, 0) << c.text;
    }
}

TEST_F(QtTextTest, TallerFontsAndLongerTextsTakeMoreRoom) {
    const host::Size small = TextExtentOf("Hello", -11);
    const host::Size large = TextExtentOf("Hello", -22);
    EXPECT_GT(large.width, small.width);
    EXPECT_GT(large.height, small.height);
    EXPECT_GT(TextExtentOf("Hello, world", -11).width, small.width);
    EXPECT_EQ(TextExtentOf("", -11).width, 0);
    EXPECT_EQ(TextExtentOf("", -11).height, small.height);
}

TEST_F(QtTextTest, DrawsOnlyInsideTheClipAndTheSurface) {
    const host::Size extent = TextExtentOf("HHHH", -20);
    const TRect left_half = Rect(0, 0, 5 + extent.width / 2, 60);
    const test::TextInk clipped =
        InkOf(DrawnText("HHHH", 5, 5, 200, 60, -20, {left_half}), left_half);
    EXPECT_GT(clipped.inked, 20);
    EXPECT_EQ(clipped.outside, 0);
    // Overlapping parts are drawn once: nothing is blended twice.
    EXPECT_TRUE(
        test::SamePixels(DrawnText("HHHH", 5, 5, 200, 60, -20),
                         DrawnText("HHHH", 5, 5, 200, 60, -20, {Rect(0, 0, 200, 60), left_half})));
    // Hanging over the surface's edges.
    const test::TextInk over =
        InkOf(DrawnText("HHHH", -extent.width / 2, -3, 30, 10, -20), Rect(0, 0, 30, 10));
    EXPECT_GT(over.inked, 0);
    EXPECT_EQ(over.off_colour, 0);
}

// A character no font has is drawn as the font's box for a missing glyph;
// these must not be.
TEST_F(QtTextTest, NamesInOtherScriptsDrawGlyphsNotBoxes) {
    const std::string missing = "\xF4\x8F\xBF\xBD"; // U+10FFFD, private use
    const host::Surface box = DrawnText(missing, 2, 2, 40, 40, -24);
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
        const host::Surface glyph = DrawnText(c, 2, 2, 40, 40, -24);
        EXPECT_GT(InkOf(glyph, Rect(0, 0, 40, 40)).inked, 0) << c;
        EXPECT_FALSE(test::SamePixels(glyph, box))
            << c << " is drawn as a missing glyph; fonts for it: "
            << QFontDatabase::families(QFontDatabase::Japanese).join(", ").toStdString();
    }
}

} // namespace
