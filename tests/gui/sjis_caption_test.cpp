// The caption under a Shift_JIS locale shows the locale's characters. This
// binary runs with LC_ALL=ja_JP.SJIS from a locale built for the tests.
#include "viewer_support.h"

namespace {

using test::ViewerTest;

TEST_F(ViewerTest, TheCaptionShowsANameInTheLocalesCodePage) {
    ASSERT_EQ(host::SystemCodePage(), host::CodePage::Cp932) << "the ja_JP.SJIS locale is missing";
    // 0x95 0x5C is one character whose second byte is a backslash in ASCII.
    const std::string base = dir / "\x95\x5C";
    test::WritePair(base, test::PixelIndex, test::PairWords());
    Start({base + ".cg"});
    EXPECT_EQ(Form1->Caption(), AnsiString("vavaVA - " + base + ".cg"));
    EXPECT_EQ(TopLevel()->windowTitle(), QString::fromUtf8("vavaVA - " + dir / "\u8868.cg"));
}

} // namespace
