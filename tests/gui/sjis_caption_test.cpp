// The caption and the Open dialog under a Shift_JIS locale show the locale's
// characters. This binary runs with LC_ALL=ja_JP.SJIS from a locale built for
// the tests.
#include "open_dialog_support.h"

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

TEST_F(ViewerTest, TheOpenDialogListsAndOpensNamesInTheLocalesCodePage) {
    ASSERT_EQ(host::SystemCodePage(), host::CodePage::Cp932) << "the ja_JP.SJIS locale is missing";
    test::WritePair(dir / "\x95\x5C", test::PixelIndex, test::PairWords()); // U+8868
    test::WritePair(dir / "\x83\x65\x83\x58\x83\x67", test::PixelIndex,
                    test::PairWords()); // katakana
    Start({pair_cg});
    ShowWindow();
    test::OpenWith([](QDialog* d) {
        ASSERT_TRUE(test::HasParts(d));
        EXPECT_EQ(test::Rows(d),
                  (std::vector<std::string>{"..", "p.cg", "\u30C6\u30B9\u30C8.cg", "\u8868.cg"}));
    });
    // Chosen in the list or typed, a name is the locale's bytes, even one that
    // names nothing yet.
    struct Case {
        bool typed;
        std::string text;
        std::string bytes;
        bool loads;
    };
    const Case cases[] = {
        {false, "\u8868.cg", "\x95\x5C.cg", true},
        {false, "\u30C6\u30B9\u30C8.cg", "\x83\x65\x83\x58\x83\x67.cg", true},
        {true, "\u30C6\u30B9\u30C8.cl", "\x83\x65\x83\x58\x83\x67.cl", true},
        {true, "\u65B0.cg", "\x90\x56.cg", false},
    };
    for (const Case& c : cases) {
        test::OpenWith([&](QDialog* d) {
            ASSERT_TRUE(test::HasParts(d));
            if (c.typed)
                test::TypeAndAccept(d, c.text);
            else
                test::ChooseRow(d, c.text);
        });
        EXPECT_EQ(Form1->OpenDialog1->FileName, AnsiString(dir / c.bytes)) << c.text;
        EXPECT_EQ(Form1->Caption(), AnsiString(c.loads ? "vavaVA - " + dir / c.bytes : "vavaVA"))
            << c.text;
        if (c.loads) {
            EXPECT_EQ(PictureMismatches(), 0) << c.text;
        }
    }
    EXPECT_TRUE(shown_exceptions.empty());
}

} // namespace
