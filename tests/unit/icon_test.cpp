// The icon decoder on damaged input: nothing is read past the data.
#include "vcl/icon.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(Icon, RejectsDamagedIconsWithoutReadingPastThem) {
    const auto ico = test::ReadFile(VAVAVA_SOURCE_DIR "/res/vavava.ico");
    ASSERT_GT(ico.size(), 100u);
    auto damaged = [&](std::size_t at, unsigned char value) {
        auto copy = ico;
        copy[at] = value;
        return copy;
    };
    const std::vector<std::vector<unsigned char>> bad = {
        {},
        {0, 0, 1, 0},
        {ico.begin(), ico.begin() + 22},
        {ico.begin(), ico.end() - 1},
        damaged(2, 2),     // a cursor, not an icon
        damaged(21, 0x7F), // image data far beyond the file
        damaged(22, 8),    // a header too short for a bitmap
    };
    for (std::size_t i = 0; i < bad.size(); ++i)
        EXPECT_TRUE(host::DecodeIcon(bad[i]).argb.empty()) << "case " << i;
}

} // namespace
