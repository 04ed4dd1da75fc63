#include "image/CorvaleColors.h"

#include "pair_writer.h"
#include "test_support.h"
#include "rtl/sys_utils.h"

#include <algorithm>
#include <array>
#include <sstream>

namespace {

using ColorsTest = test::GdiBalanceTest;

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Rgb& c) {
    return os << '(' << c.r << ", " << c.g << ", " << c.b << ')';
}

Rgb EntryOf(const PALETTEENTRY& e) { return {e.peRed, e.peGreen, e.peBlue}; }

std::array<PALETTEENTRY, 256> ObjectEntries(HPALETTE palette) {
    std::array<PALETTEENTRY, 256> entries{};
    EXPECT_EQ(GetPaletteEntries(palette, 0, 256, entries.data()), 256u);
    return entries;
}

// Entries and flags of the record, and the palette object made from it.
void ExpectColors(const CorvaleColors& colors, const std::array<Rgb, 256>& expected,
                  const std::string& name) {
    const auto object = ObjectEntries(colors.hPalette);
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(EntryOf(colors.palPalEntry[i]), expected[i]) << name << ", entry " << i;
        ASSERT_EQ(colors.palPalEntry[i].peFlags, 0) << name << ", entry " << i;
        ASSERT_EQ(EntryOf(object[i]), expected[i]) << name << ", palette object entry " << i;
    }
}

std::string Words(std::initializer_list<unsigned> words) {
    const std::vector<unsigned char> bytes = pairfile::ColourBytes(std::vector<unsigned>(words));
    return {bytes.begin(), bytes.end()};
}

TEST_F(ColorsTest, ConstructionBuildsAGreyRamp) {
    for (bool ascending : {true, false}) {
        CorvaleColors colors(ascending);
        EXPECT_EQ(colors.palVersion, 0x300);
        EXPECT_EQ(colors.palNumEntries, 256);
        std::array<Rgb, 256> ramp;
        for (int i = 0; i < 256; ++i) {
            const int g = ascending ? i : 255 - i;
            ramp[i] = {g, g, g};
        }
        ExpectColors(colors, ramp, ascending ? "ascending" : "descending");
        EXPECT_EQ(host::LiveGdiObjects(), gdi_before_ + 1);
    }
}

TEST_F(ColorsTest, ReadColorsFromFilesOfEveryLength) {
    constexpr Rgb black{0, 0, 0};
    constexpr Rgb red{248, 0, 0}, green{0, 248, 0}, blue{0, 0, 248}, white{248, 248, 248};
    const std::string six = Words({0x001F, 0x03E0, 0x7C00, 0x8000, 0x7FFF, 0xFFFF});
    const std::array<Rgb, 6> six_colors{red, green, blue, black, white, white};

    // 256 distinct words; the bytes after them are never read.
    std::string full = six;
    std::vector<Rgb> full_colors(six_colors.begin(), six_colors.end());
    for (unsigned n = 6; n < 256; ++n) {
        const unsigned v = n & 0x1F; // the same 5 bits in all three channels
        full += Words({v | v << 5 | v << 10 | (n & 1) << 15});
        full_colors.push_back({int(v) * 8, int(v) * 8, int(v) * 8});
    }

    struct Case {
        const char* name;
        std::string bytes;
        std::vector<Rgb> leading; // entries the file defines; the rest are black
        std::streamoff bytes_read;
    };
    const Case cases[] = {
        {"empty", "", {}, 0},
        {"2 bytes", Words({0x001F}), {red}, 2},
        {"3 bytes", Words({0x03E0}) + "\x7C", {green}, 3},
        {"12 bytes", six, {six_colors.begin(), six_colors.end()}, 12},
        {"512 bytes", full, full_colors, 512},
        {"1000 bytes", full + std::string(488, '\x1F'), full_colors, 512},
    };
    for (const Case& c : cases) {
        CorvaleColors colors(false);
        std::istringstream s(c.bytes, std::ios::binary);
        std::istream& returned = (s >> colors);
        EXPECT_EQ(&returned, &s) << c.name;
        EXPECT_TRUE(s.good()) << c.name << ": the stream did not come back good";
        EXPECT_EQ(s.tellg(), c.bytes_read) << c.name;
        std::array<Rgb, 256> expected{};
        std::copy(c.leading.begin(), c.leading.end(), expected.begin());
        ExpectColors(colors, expected, c.name);
        EXPECT_EQ(host::LiveGdiObjects(), gdi_before_ + 1) << c.name;
    }
}

TEST_F(ColorsTest, ReadColorsStopsOnAFailedStreamWithoutClearingIt) {
    CorvaleColors colors(false);
    std::istringstream s(Words({0x001F, 0x001F}), std::ios::binary);
    s.setstate(std::ios::failbit);
    s >> colors;
    // Not at its end, only failed: the state is left as the caller made it.
    EXPECT_TRUE(s.fail());
    EXPECT_FALSE(s.eof());
    EXPECT_EQ(EntryOf(colors.palPalEntry[0]), (Rgb{0, 0, 0}));
}

TEST_F(ColorsTest, ReadingAgainReplacesThePaletteObject) {
    CorvaleColors colors(false);
    std::istringstream first(Words({0x001F}), std::ios::binary);
    first >> colors;
    std::istringstream second(Words({0x7C00, 0x03E0}), std::ios::binary);
    second >> colors;
    EXPECT_EQ(host::LiveGdiObjects(), gdi_before_ + 1);
    const auto object = ObjectEntries(colors.hPalette);
    EXPECT_EQ(EntryOf(object[0]), (Rgb{0, 0, 248}));
    EXPECT_EQ(EntryOf(object[1]), (Rgb{0, 248, 0}));
}

TEST_F(ColorsTest, FailedPaletteCreationStoresNull) {
    {
        host::SetCreatePaletteFails(true);
        CorvaleColors colors(true);
        EXPECT_EQ(colors.hPalette, nullptr);
        EXPECT_EQ(host::LiveGdiObjects(), gdi_before_);
    }
    {
        // Created fine, then the object made after reading fails: the old one
        // is still released, and null is what remains.
        CorvaleColors colors(true);
        host::SetCreatePaletteFails(true);
        std::istringstream s(Words({0x001F}), std::ios::binary);
        s >> colors;
        EXPECT_EQ(colors.hPalette, nullptr);
        EXPECT_EQ(EntryOf(colors.palPalEntry[0]), (Rgb{248, 0, 0}));
        EXPECT_EQ(host::LiveGdiObjects(), gdi_before_);
        host::SetCreatePaletteFails(false);
    }
}

TEST_F(ColorsTest, DestructionWritesItsLineInConsoleProcessesOnly) {
    for (bool console : {true, false}) {
        IsConsole = console;
        test::CerrCapture cerr;
        { CorvaleColors colors(false); }
        IsConsole = true;
        EXPECT_EQ(cerr.str(), console ? "CorvaleColors destroyed\n" : "");
    }
}

} // namespace
