// The one order of names, for the Open dialog and for stepping alike.
#include "rtl/natural_order.h"

#include "natural_order_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(NaturalOrder, SortsAsAFileManagerDoes) {
    // Each name sorts before the next.
    const std::vector<std::string> sorted = {
        "01_02.cg", "1_3.cg",   "a.cg",      "Pic.cg",    "pic1.cg",        "pic02.cg",   "pic2.cg",
        "PIC3.cg",  "pic10.cg", "pic10a.cg", "pic100.cg", "pic\xC3\xA9.cg", "pic\xFF.cg", "z.cg",
    };
    for (std::size_t i = 0; i + 1 < sorted.size(); ++i) {
        EXPECT_TRUE(host::NaturalLess(sorted[i], sorted[i + 1]))
            << sorted[i] << " < " << sorted[i + 1];
        EXPECT_FALSE(host::NaturalLess(sorted[i + 1], sorted[i]))
            << sorted[i + 1] << " < " << sorted[i];
    }
    EXPECT_FALSE(host::NaturalLess("pic2.cg", "pic2.cg"));
}

TEST(NaturalOrder, NamesCompareAsTheyAreShown) {
    // In the tests' locale names show as UTF-8: a byte that is no character
    // there shows as U+FFFD, as every control does.
    const struct {
        const char* why;
        std::string before, after;
    } cases[] = {
        {"bytes that show alike leave the digits to decide",
         "a\xFF"
         "1.cg",
         "a\xFE"
         "2.cg"},
        {"a control shows as U+FFFD, after every ASCII letter", "a~.cg", "a\x01.cg"},
        {"U+FFFD after the characters it is not", "a\xC3\xA9.cg", "a\x80.cg"},
        {"names that show alike by their bytes", "a\x01.cg", "a\x02.cg"},
        {"numbers by value after text that is shown",
         "\xC3\xA9"
         "9.cg",
         "\xC3\xA9"
         "10.cg"},
        {"case by the bytes when all else is alike", "PIC.cg", "pic.cg"},
        {"leading zeros by the bytes when all else is alike", "p01.cg", "p1.cg"},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(host::NaturalLess(c.before, c.after)) << c.why;
        EXPECT_FALSE(host::NaturalLess(c.after, c.before)) << c.why;
    }
}

TEST(NaturalOrder, TheNamesBytesGiveTheOrderOfTheirShownText) {
    const std::string alphabet[] = {"a",   "A",    "b",    "0",    "1",    "2",    ".",
                                    "~",   "\x01", "\x83", "\x41", "\xC3", "\xA9", "\xE3\x81\x82",
                                    "\xFF"};
    test::ExpectBytesDecideAsShownTextDoes(alphabet);
}

} // namespace

namespace {

// Sort keys decide as NaturalLess does, on names that have them; names with
// bytes that may not show as themselves have none.
TEST(NaturalOrder, SortKeysCompareAsTheNamesDo) {
    const std::vector<std::string> alphabet = {"a", "B",  "b",   "0", "00",         "1",
                                               "9", "10", "007", "-", "_",          ".",
                                               "z", "Z",  "~",   " ", "12345678901"};
    test::RandomNames name(alphabet, 7);
    for (int i = 0; i < 20000; ++i) {
        const std::string a = name(), b = name();
        const auto ka = host::NaturalSortKey(a), kb = host::NaturalSortKey(b);
        ASSERT_TRUE(ka && kb);
        const int c = ka->compare(*kb);
        ASSERT_EQ(c != 0 ? c < 0 : a < b, host::NaturalLess(a, b))
            << testing::PrintToString(a) << " and " << testing::PrintToString(b);
    }
    // A number of 300 digits is longer than one of 299, whatever its digits.
    const std::string long_number = "p" + std::string(300, '1'),
                      shorter = "p" + std::string(299, '9');
    EXPECT_GT(*host::NaturalSortKey(long_number), *host::NaturalSortKey(shorter));
    for (const std::string_view odd : {"\xE6\x97\xA5", "a\x01", "\x7F"})
        EXPECT_FALSE(host::NaturalSortKey(odd)) << testing::PrintToString(std::string(odd));
}

// Keys appended to one buffer are the keys alone, one after another, and a
// name without one leaves the buffer as it was, whatever it had made of the
// name's start.
TEST(NaturalOrder, KeysAppendedToOneBufferAreEachNamesOwn) {
    std::string keys;
    std::string expected;
    for (const std::string_view name : {"pic10", "b\x01c", "A2b", "ab12cd\xE6\x97\xA5", "x"}) {
        const std::size_t before = keys.size();
        const std::optional<std::string> key = host::NaturalSortKey(name);
        EXPECT_EQ(host::AppendNaturalSortKey(name, keys), key.has_value())
            << testing::PrintToString(std::string(name));
        expected += key.value_or("");
        EXPECT_EQ(keys, expected) << testing::PrintToString(std::string(name));
        EXPECT_EQ(keys.size() - before, key ? key->size() : 0u);
    }
}

} // namespace
