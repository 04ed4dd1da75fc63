// Under a real Shift_JIS locale: names in it, and names in UTF-8 that a
// Shift_JIS reading must not split at the wrong place. This binary runs with
// LC_ALL=ja_JP.SJIS from a locale built for the tests, and fails without it.
#include "image/CorvaleWzCgCl.h"
#include "natural_order_check.h"
#include "rtl/code_page.h"
#include "rtl/natural_order.h"
#include "rtl/sys_utils.h"
#include "test_support.h"

#include <clocale>
#include <filesystem>

namespace {

int Index(int x, int y) { return (x + 3 * y) & 0xFF; }

class ShiftJisTest : public test::GdiBalanceTest {
protected:
    void SetUp() override {
        GdiBalanceTest::SetUp();
        ASSERT_NE(std::setlocale(LC_ALL, ""), nullptr) << "the ja_JP.SJIS locale is missing";
        ASSERT_EQ(host::SystemCodePage(), host::CodePage::Cp932);
    }
    void TearDown() override {
        std::setlocale(LC_ALL, "C");
        GdiBalanceTest::TearDown();
    }
    test::TempDir dir;
};

TEST_F(ShiftJisTest, EachNameOpensItsOwnPair) {
    // A decoy in the folder a wrong split would reach.
    test::WritePair(dir / "v1", [](int, int) { return 0; }, {0x7FFF});
    const struct {
        const char* name;
        std::string base; // where its pair is
    } cases[] = {
        {"UTF-8 name", "\xE5\x86\x99"},
        {"UTF-8 folder", "v1.\xE5\x86\x99/pic"},
        {"Shift_JIS name ending in 0x5C", "\x95\x5C"},
        {"Shift_JIS folder ending in 0x5C", "a.\x95\x5C/pic"},
    };
    for (const auto& c : cases) {
        std::filesystem::create_directories(std::filesystem::path(dir / c.base).parent_path());
        test::WritePair(dir / c.base, Index, std::vector<unsigned>(256, 0x001F));
        const std::string given = c.base.ends_with("/pic") ? dir / c.base : dir / (c.base + ".cg");
        const CorvaleWzCgCl picture{AnsiString(given)};
        EXPECT_TRUE(picture.IsValid()) << c.name;
        EXPECT_EQ(static_cast<const BYTE*>(picture.GetBitmap()->ScanLine(0))[5], Index(5, 0))
            << c.name << ": another pair was read";
    }
}

TEST_F(ShiftJisTest, CaptionsShowTheLocalesCharacters) {
    EXPECT_EQ(host::ShownName("\x95\x5C.cg"), "\u8868.cg");
    EXPECT_EQ(host::ShownName("\xE5\x86\x99"), "\u8700\uFFFD")
        << "E5 86 is a character here; 99 with nothing after it is not";
}

// Typed text names the bytes the dialog showed it from; what the code page
// cannot hold stays as typed.
TEST_F(ShiftJisTest, TypedTextBecomesTheLocalesBytes) {
    EXPECT_EQ(host::TypedName("\u8868.cg"), "\x95\x5C.cg");
    EXPECT_EQ(host::TypedName(host::ShownName("\x95\x5C")), "\x95\x5C");
    EXPECT_EQ(host::TypedName("\u8868\U0001F600"), "\u8868\U0001F600");
}

TEST_F(ShiftJisTest, NamesSortByTheirCharactersNotTheirBytes) {
    // Each name sorts before the next, as the Open dialog lists them and the
    // keys step through them. By bytes, the second byte 0x41 of the first
    // would fold as an 'A' and it would come after the second, and the
    // full-width A (0x82 0x60) would come before the kanji (0x88 0x9F).
    const std::vector<std::string> sorted = {
        "\x83\x41"
        "2.cg", // U+30A2 KATAKANA A
        "\x83\x61"
        "1.cg",        // U+30E3 KATAKANA SMALL YA
        "\x88\x9F.cg", // U+4E9C, a kanji
        "\x82\x60.cg", // U+FF21 FULLWIDTH A
        "\xB1.cg",     // U+FF71 HALFWIDTH KATAKANA A
    };
    for (std::size_t i = 0; i + 1 < sorted.size(); ++i) {
        EXPECT_TRUE(host::NaturalLess(sorted[i], sorted[i + 1])) << i;
        EXPECT_FALSE(host::NaturalLess(sorted[i + 1], sorted[i])) << i;
    }
}

TEST_F(ShiftJisTest, TheNamesBytesGiveTheOrderOfTheirShownText) {
    // Lead bytes, second bytes that look like ASCII, and the backslash and '~',
    // which some readings of Shift_JIS show otherwise.
    const std::string alphabet[] = {"a",    "A",    "1",        "2",    "\\",   "~",   "\x83",
                                    "\x41", "\x61", "\x88\x9F", "\xB1", "\x01", "\xFC"};
    test::ExpectBytesDecideAsShownTextDoes(alphabet);
}

} // namespace
