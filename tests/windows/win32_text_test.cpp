// Text on the canvas through the Win32 backend's GDI renderer: where it
// lands, its colour, and clipping.
#include "win32/win32_toolkit.h"

#include <gtest/gtest.h>

#include <memory>

#include "text_ink.h"

namespace {

using test::DrawnText;
using test::InkOf;
using test::TextExtentOf;

class Win32Text : public ::testing::Test {
protected:
    Win32Text() { toolkit->Start({"vavaVA", "vavava", "0"}); }
    std::unique_ptr<host::Toolkit> toolkit = host::CreateWin32Toolkit();
};

TEST_F(Win32Text, TextLandsInsideItsExtentInTheFontsColour) {
    for (const auto& c : test::kTextPlacements) {
        const host::Size extent = TextExtentOf(c.text, c.height);
        ASSERT_GT(extent.width, 0) << c.text;
        ASSERT_GE(extent.height, c.height < 0 ? -c.height : c.height) << c.text;
        const test::TextInk ink = InkOf(DrawnText(c.text, c.x, c.y, 200, 60, c.height),
                                        Rect(c.x, c.y, c.x + extent.width, c.y + extent.height));
        EXPECT_GT(ink.inked, 20) << c.text;
        EXPECT_GT(ink.full, 0) << c.text << ": no pixel in the full colour";
        EXPECT_EQ(ink.outside, 0) << c.text;
        EXPECT_EQ(ink.off_colour, 0) << c.text;
    }
}

TEST_F(Win32Text, TheExtentIsGdisForTheMessageFont) {
    const host::Size small = TextExtentOf("Hello", -11);
    const host::Size large = TextExtentOf("Hello", -22);
    EXPECT_GT(large.width, small.width);
    EXPECT_GT(large.height, small.height);
    EXPECT_EQ(TextExtentOf("", -11), (host::Size{0, small.height}));
    // A positive height is the cell's, leading included.
    EXPECT_EQ(TextExtentOf("Hello", 20).height, 20);
}

TEST_F(Win32Text, DrawsOnlyInsideTheClipAndTheSurface) {
    const host::Size extent = TextExtentOf("HHHH", -20);
    const TRect left_half = Rect(0, 0, 5 + extent.width / 2, 60);
    const test::TextInk clipped =
        InkOf(DrawnText("HHHH", 5, 5, 200, 60, -20, {left_half}), left_half);
    EXPECT_GT(clipped.inked, 20);
    EXPECT_EQ(clipped.outside, 0);
    EXPECT_TRUE(
        test::SamePixels(DrawnText("HHHH", 5, 5, 200, 60, -20),
                         DrawnText("HHHH", 5, 5, 200, 60, -20, {Rect(0, 0, 200, 60), left_half})))
        << "overlapping parts blended twice";
    const test::TextInk over =
        InkOf(DrawnText("HHHH", -extent.width / 2, -3, 30, 10, -20), Rect(0, 0, 30, 10));
    EXPECT_GT(over.inked, 0);
    EXPECT_EQ(over.off_colour, 0);
}

} // namespace
