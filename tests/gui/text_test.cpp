// Text on the canvas through the Qt backend, on the offscreen platform:
// where it lands, its colour, clipping, and Japanese names in real glyphs.
#include "text_ink.h"
#include "viewer_support.h"

#include <QFontDatabase>

namespace {

using test::DrawnText;
using test::InkOf;

using QtTextTest = test::ViewerTest;

TEST_F(QtTextTest, TextLandsInsideItsExtentInTheFontsColour) { test::ExpectTextInsideItsExtent(); }

TEST_F(QtTextTest, TallerFontsAndLongerTextsTakeMoreRoom) {
    test::ExpectExtentsGrow();
    // A positive height is the line's, leading included.
    const int line = test::TextExtentOf("Hello", 20).height;
    EXPECT_LE(line, 20);
    EXPECT_GE(line, 17);
}

TEST_F(QtTextTest, DrawsOnlyInsideTheClipAndTheSurface) { test::ExpectTextClipped(); }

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
