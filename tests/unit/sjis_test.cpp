// Under a real Shift_JIS locale: names in it, and names in UTF-8 that a
// Shift_JIS reading must not split at the wrong place. This binary runs with
// LC_ALL=ja_JP.SJIS from a locale built for the tests, and fails without it.
#include "image/CorvaleWzCgCl.h"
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
    EXPECT_EQ(host::TextForDisplay("\x95\x5C.cg"), "\u8868.cg");
    EXPECT_EQ(host::TextForDisplay("\xE5\x86\x99"), "\u8700\uFFFD")
        << "E5 86 is a character here; 99 with nothing after it is not";
}

} // namespace
