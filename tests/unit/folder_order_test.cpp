// The order of a folder's pictures and where a step lands in it.
#include "app/folder_order.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using folder_order::Step;

TEST(FolderOrder, SortsAsAFileManagerDoes) {
    // Each name sorts before the next.
    const std::vector<std::string> sorted = {
        "01_02.cg", "1_3.cg",   "a.cg",      "Pic.cg",    "pic1.cg",        "pic02.cg",   "pic2.cg",
        "PIC3.cg",  "pic10.cg", "pic10a.cg", "pic100.cg", "pic\xC3\xA9.cg", "pic\xFF.cg", "z.cg",
    };
    for (std::size_t i = 0; i + 1 < sorted.size(); ++i) {
        EXPECT_TRUE(folder_order::NaturalLess(sorted[i], sorted[i + 1]))
            << sorted[i] << " < " << sorted[i + 1];
        EXPECT_FALSE(folder_order::NaturalLess(sorted[i + 1], sorted[i]))
            << sorted[i + 1] << " < " << sorted[i];
    }
    EXPECT_FALSE(folder_order::NaturalLess("pic2.cg", "pic2.cg"));
}

TEST(FolderOrder, AStepTriesTheNamesBeyondTheCurrentOneNearestFirst) {
    const std::vector<std::string> names = {"pic10.cg", "pic2.cg", "Pic3.cg", "pic1.cg", "x.cg"};
    const struct {
        const char* current;
        Step step;
        std::vector<std::string> order;
    } cases[] = {
        {"pic2.cg", Step::Next, {"Pic3.cg", "pic10.cg", "x.cg"}},
        {"pic2.cg", Step::Previous, {"pic1.cg"}},
        {"pic10.cg", Step::Previous, {"Pic3.cg", "pic2.cg", "pic1.cg"}},
        {"x.cg", Step::Next, {}},
        {"pic1.cg", Step::Previous, {}},
        {"pic25.cg", Step::Next, {"x.cg"}}, // a name that is not there still has a place
        {"pic2.cg", Step::First, {"pic1.cg", "pic2.cg", "Pic3.cg", "pic10.cg", "x.cg"}},
        {"pic2.cg", Step::Last, {"x.cg", "pic10.cg", "Pic3.cg", "pic2.cg", "pic1.cg"}},
    };
    for (const auto& c : cases) {
        folder_order::StepOrder order(names, c.current, c.step);
        std::vector<std::string> got;
        while (const auto name = order.Next())
            got.push_back(*name);
        EXPECT_EQ(got, c.order) << c.current << " step " << static_cast<int>(c.step);
    }
}

TEST(FolderOrder, PathsSplitAtTheirLastSlash) {
    EXPECT_EQ(folder_order::FolderOf("/a/b.c/pic.cg"), "/a/b.c/");
    EXPECT_EQ(folder_order::NameOf("/a/b.c/pic.cg"), "pic.cg");
    EXPECT_EQ(folder_order::FolderOf("pic.cg"), "");
    EXPECT_EQ(folder_order::NameOf("pic.cg"), "pic.cg");
    EXPECT_EQ(folder_order::FolderOf("/pic.cg"), "/");
}

} // namespace
