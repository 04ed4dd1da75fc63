#include "rtl/code_page.h"
#include "rtl/sys_utils.h"

#include <gtest/gtest.h>

#include <clocale>
#include <optional>

namespace {

using host::CodePage;

struct Case {
    const char* name;
    std::string path;
    std::string expected_cp932;
    std::string expected_utf8;
};

// 0x95 0x5C is one CP932 character whose second byte is a backslash in ASCII.
const Case kCases[] = {
    {"replaces the extension", "D:\\pics\\01_02.cg", "D:\\pics\\01_02.cl", "D:\\pics\\01_02.cl"},
    {"appends when there is none", "/pics/01_02", "/pics/01_02.cl", "/pics/01_02.cl"},
    {"replaces only the last extension", "a.tar.gz", "a.tar.cl", "a.tar.cl"},
    {"dot only in a directory name, slash", "/x/a.b/pic", "/x/a.b/pic.cl", "/x/a.b/pic.cl"},
    {"dot before the last backslash", "a.b\\pic", "a.b\\pic.cl", "a.b\\pic.cl"},
    {"dot before a colon", "a.b:pic", "a.b:pic.cl", "a.b:pic.cl"},
    {"trailing dot", "pic.", "pic.cl", "pic.cl"},
    {"dot file", ".cg", ".cl", ".cl"},
    {"empty path", "", ".cl", ".cl"},
    {"CP932 character ending in 0x5C before the dot", "\x95\x5C.cg", "\x95\x5C.cl", "\x95\x5C.cl"},
    {"CP932 trail 0x5C is no delimiter", "a.b\x95\x5C", "a.cl", "a.b\x95\x5C.cl"},
    {"CP932 trail 0x7E belongs to its lead", "ab\x81\x7E.x", "ab\x81\x7E.cl", "ab\x81\x7E.cl"},
    {"a '.' is never a second byte", "ab\x81\x2E", "ab\x81.cl", "ab\x81.cl"},
    // UTF-8 names under a Shift_JIS locale: E5 86 99 is one UTF-8 character,
    // but E5 86 pairs and 99 is a lead byte that no valid second byte follows.
    {"UTF-8 name, lead byte before '.'", "\xE5\x86\x99.cg", "\xE5\x86\x99.cl", "\xE5\x86\x99.cl"},
    {"UTF-8 folder, lead byte before '/'", "v1.\xE5\x86\x99/pic", "v1.\xE5\x86\x99/pic.cl",
     "v1.\xE5\x86\x99/pic.cl"},
    {"lead byte before a byte below 0x40", "a.b\x95\x3A", "a.b\x95\x3A.cl", "a.b\x95\x3A.cl"},
    {"lone lead byte at the end", "a.b\x95", "a.cl", "a.cl"},
};

TEST(ChangeFileExt, FollowsTheCodePage) {
    for (const Case& c : kCases) {
        EXPECT_EQ(host::ChangeFileExt(c.path, ".cl", CodePage::Cp932), c.expected_cp932) << c.name;
        EXPECT_EQ(host::ChangeFileExt(c.path, ".cl", CodePage::Utf8), c.expected_utf8) << c.name;
        EXPECT_EQ(host::ChangeFileExt(c.path, ".cl", CodePage::SingleByte), c.expected_utf8)
            << c.name;
    }
}

TEST(ChangeFileExt, CodePageComesFromTheCharset) {
    EXPECT_EQ(host::CodePageFromCharset("SHIFT_JIS"), CodePage::Cp932);
    EXPECT_EQ(host::CodePageFromCharset("CP932"), CodePage::Cp932);
    EXPECT_EQ(host::CodePageFromCharset("WINDOWS-31J"), CodePage::Cp932);
    EXPECT_EQ(host::CodePageFromCharset("UTF-8"), CodePage::Utf8);
    EXPECT_EQ(host::CodePageFromCharset("utf8"), CodePage::Utf8);
    EXPECT_EQ(host::CodePageFromCharset("ANSI_X3.4-1968"), CodePage::SingleByte);
    EXPECT_EQ(host::CodePageFromCharset("EUC-JP"), CodePage::SingleByte);

    // The "C" locale that every program starts in has no double-byte characters.
    const char* old = std::setlocale(LC_CTYPE, nullptr);
    const std::string saved = old != nullptr ? old : "C";
    std::setlocale(LC_CTYPE, "C");
    EXPECT_EQ(host::SystemCodePage(), CodePage::SingleByte);
    EXPECT_EQ(ChangeFileExt(AnsiString("a.b\x95\x5C"), ".cg"), AnsiString("a.b\x95\x5C.cg"));
    std::setlocale(LC_CTYPE, saved.c_str());
}

TEST(ShownName, DecodesBytesOfTheCodeSetAndMarksTheRest) {
    const struct {
        const char* bytes;
        const char* charset;
        const char* text;
    } cases[] = {
        {"\x95\x5C.cg", "CP932", "\u8868.cg"}, // a backslash as second byte
        {"\x81\x2E", "CP932", "\uFFFD."},      // no character has a '.' second byte
        {"ab\x95", "CP932", "ab\uFFFD"},       // cut short
        {"a\xFF\xFE"
         "b",
         "UTF-8",
         "a\uFFFD\uFFFD"
         "b"},
        {"caf\xE9", "ISO-8859-1", "caf\u00E9"},
        {"plain", "no such code set", "plain"},
        {"", "CP932", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(host::DecodeToUtf8(c.bytes, c.charset), c.text) << c.bytes << " in " << c.charset;
}

// What the user types, back into the bytes of a code set: all of it, or
// nothing where the code set cannot hold it.
TEST(TypedName, EncodesIntoTheCodeSetOrNotAtAll) {
    const struct {
        const char* text;
        const char* charset;
        std::optional<std::string> bytes;
    } cases[] = {
        {"\u8868.cg", "CP932", "\x95\x5C.cg"},       {"caf\u00E9", "ISO-8859-1", "caf\xE9"},
        {"\u8868", "ISO-8859-1", std::nullopt},      {"a\U0001F600", "CP932", std::nullopt},
        {"plain", "no such code set", std::nullopt}, {"", "CP932", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(host::EncodeFromUtf8(c.text, c.charset), c.bytes)
            << c.text << " in " << c.charset;
    // Where names are UTF-8, what is typed is the name.
    EXPECT_EQ(host::TypedName("a\xFF\u8868"), "a\xFF\u8868");
}

// A caption must not lie about a name: no line breaks, no terminal escapes,
// no text that runs the other way.
TEST(ShownName, ShowsWhatCouldChangeHowANameReadsAsReplacements) {
    const struct {
        const char* text;
        const char* shown;
    } cases[] = {
        {"a\nb.cg", "a\uFFFDb.cg"},
        {"\x1B[31mred.cg", "\uFFFD[31mred.cg"},
        {"\x01\x1F\x7F", "\uFFFD\uFFFD\uFFFD"},
        {"\u0085\u009B\u009F", "\uFFFD\uFFFD\uFFFD"}, // C1, encoded
        {"x\u202Egc.tab.cg", "x\uFFFDgc.tab.cg"},
        {"\u202A\u202B\u202C\u202D", "\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"\u2066\u2067\u2068\u2069", "\uFFFD\uFFFD\uFFFD\uFFFD"},
        // Neighbours of the ranges, and ordinary text, stay as they are.
        {"\u00A0\u2029\u202F\u2065\u206A", "\u00A0\u2029\u202F\u2065\u206A"},
        {"caf\u00E9 \u8868 \U0001F600 ~", "caf\u00E9 \u8868 \U0001F600 ~"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(host::WithoutTextControls(c.text), c.shown) << c.text;
    // As the caption gets it: decoded, then without text controls.
    EXPECT_EQ(host::ShownName("a\tb\xFF\xE2\x80\xAE.cg"), "a\uFFFDb\uFFFD\uFFFD.cg");
}

} // namespace
