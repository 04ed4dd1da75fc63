// The open dialog's filter text, turned into the entries a dialog shows.
#include "vcl/dialogs.h"

#include <gtest/gtest.h>

namespace {

using host::FileFilter;

// An entry's label is the text followed by its patterns in brackets, unless the text already ends
// in the same ones: "Wrong (*.x)" with *.y gets "(*.y)" added. Empty patterns between semicolons
// are dropped, and a text with no pattern part after it makes no entry.
TEST(DialogFilter, TextAndPatternsBecomeEntries) {
    const struct {
        const char* filter;
        std::vector<FileFilter> entries;
    } cases[] = {
        {"CG Files(*.cg)|*.cg", {{"CG Files(*.cg)", {"*.cg"}}}},
        {"Pictures|*.cg;*.cl", {{"Pictures (*.cg *.cl)", {"*.cg", "*.cl"}}}},
        {"Pictures (*.a *.b)|*.a;*.b", {{"Pictures (*.a *.b)", {"*.a", "*.b"}}}},
        {"A|*.a|B (*.b)|*.b", {{"A (*.a)", {"*.a"}}, {"B (*.b)", {"*.b"}}}},
        {"Wrong (*.x)|*.y", {{"Wrong (*.x) (*.y)", {"*.y"}}}},
        {"Sloppy|;*.a;;*.b;", {{"Sloppy (*.a *.b)", {"*.a", "*.b"}}}},
        {"|*.a", {{"(*.a)", {"*.a"}}}},
        {"Text without patterns", {}},
        {"A|*.a|dangling text", {{"A (*.a)", {"*.a"}}}},
        {"", {}},
    };
    for (const auto& c : cases) {
        const std::vector<FileFilter> got = host::ParseFilter(c.filter);
        // The loop below indexes both lists by the same number, so a wrong count has to end the
        // test here.
        ASSERT_EQ(got.size(), c.entries.size()) << c.filter;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].label, c.entries[i].label) << c.filter;
            EXPECT_EQ(got[i].patterns, c.entries[i].patterns) << c.filter;
        }
    }
}

} // namespace
