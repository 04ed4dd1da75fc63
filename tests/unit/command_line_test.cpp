// The command line as one string, split as the class library splits it:
// Windows hands a program nothing else.
#include "rtl/sys_utils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(CommandLine, BlanksSeparateQuotesHoldThemAndGo) {
    struct Case {
        const char* line;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"", {}},
        {"   \t ", {}},
        {"vavava.exe", {"vavava.exe"}},
        {"vavava.exe  a.cg\tb.cl", {"vavava.exe", "a.cg", "b.cl"}},
        {"vavava.exe \"C:\\My Pictures\\a.cg\"", {"vavava.exe", "C:\\My Pictures\\a.cg"}},
        // Quotes in the middle of an argument join what they hold to it.
        {"x a\" b \"c", {"x", "a b c"}},
        // A backslash before a quote is a folder's end, not an escape.
        {"x \"C:\\dir\\\" next", {"x", "C:\\dir\\", "next"}},
        {"x \"\"", {"x", ""}},
        // A quote left open runs to the end.
        {"x \"open to the end ", {"x", "open to the end "}},
        // Bytes of a double-byte name pass as they are: no second byte is a
        // blank or a quote.
        {"x \x83\x5C\x83\x74\x83\x67\\a.cg", {"x", "\x83\x5C\x83\x74\x83\x67\\a.cg"}},
        // Control bytes are blanks too.
        {"x\x01y", {"x", "y"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(host::SplitCommandLine(c.line), c.args) << c.line;
}

} // namespace
