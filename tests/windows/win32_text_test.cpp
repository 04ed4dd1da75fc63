// Text on the canvas through the Win32 backend's GDI renderer: where it
// lands, its colour, and clipping.
#include "win32/win32_toolkit.h"

#include <gtest/gtest.h>

#include <memory>

#include "text_ink.h"

namespace {

class Win32Text : public ::testing::Test {
protected:
    Win32Text() { toolkit->Start({"vavaVA", "vavava", "0"}); }
    std::unique_ptr<host::Toolkit> toolkit = host::CreateWin32Toolkit();
};

TEST_F(Win32Text, TextLandsInsideItsExtentInTheFontsColour) { test::ExpectTextInsideItsExtent(); }

TEST_F(Win32Text, TheExtentIsGdisForTheMessageFont) {
    test::ExpectExtentsGrow();
    // A positive height is the cell's, leading included.
    EXPECT_EQ(test::TextExtentOf("Hello", 20).height, 20);
}

TEST_F(Win32Text, DrawsOnlyInsideTheClipAndTheSurface) { test::ExpectTextClipped(); }

} // namespace
