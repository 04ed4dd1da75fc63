// Drop handles and the decoding of a desktop's dropped-file list.
#include "uri/uri_list.h"
#include "win/shell.h"

#include <gtest/gtest.h>

namespace {

// One name is 300 bytes, longer than the 260 of MAX_PATH, so a fixed buffer of that size would
// show.
TEST(DropHandles, QueryCountLengthAndCopyAsTheShellDoes) {
    const std::string long_name(300, 'x');
    HDROP drop = host::CreateDrop({"/a/b.cg", long_name});
    // The index 0xFFFFFFFF asks for the number of files; a null buffer with a real index asks for
    // the name's length without its closing zero.
    EXPECT_EQ(DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0), 2u);
    EXPECT_EQ(DragQueryFileA(drop, 1, nullptr, 0), 300u);
    char small[5] = "????";
    // Five bytes hold four of the name and the zero, and the count returned leaves the zero out.
    EXPECT_EQ(DragQueryFileA(drop, 0, small, sizeof small), 4u);
    EXPECT_STREQ(small, "/a/b");
    std::string whole(301, '?');
    EXPECT_EQ(DragQueryFileA(drop, 1, whole.data(), 301), 300u);
    EXPECT_EQ(whole.substr(0, 300), long_name);
    EXPECT_EQ(whole[300], '\0');
    EXPECT_EQ(DragQueryFileA(drop, 2, whole.data(), 301), 0u);
    EXPECT_EQ(host::LiveDrops(), 1);
    DragFinish(drop);
    EXPECT_EQ(host::LiveDrops(), 0);
    EXPECT_EQ(DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0), 0u)
        << "a finished handle still answers";
}

// A "#" or "?" ends the path before the percent codes are decoded, so %23 and %3F stay in the
// name. An encoded zero drops its line, while a lone percent sign stands for itself.
TEST(DropHandles, UriListsGiveLocalPathsAsBytes) {
    const struct {
        const char* list;
        std::vector<std::string> paths;
    } cases[] = {
        {"file:///tmp/a.cg\r\n", {"/tmp/a.cg"}},
        {"file:///tmp/a%20b.cg\r\nfile:///tmp/%FF%fe.cl", {"/tmp/a b.cg", "/tmp/\xFF\xFE.cl"}},
        {"# comment\r\nfile://localhost/x.cg\r\n\r\n", {"/x.cg"}},
        {"file://otherhost/x.cg\r\nhttp://h/x.cg\r\nsmb://h/x.cg", {}},
        {"FILE:/x.cg\n", {"/x.cg"}},
        {"file:///a%00b.cg\r\nfile:///tmp/100%.cg\r\n", {"/tmp/100%.cg"}},
        {"file:///dir/pic.cg#x\r\nfile:///dir/b.cg?q=1#f\r\n", {"/dir/pic.cg", "/dir/b.cg"}},
        {"file:///dir/a%23b%3F.cg", {"/dir/a#b?.cg"}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(host::DecodeUriList(c.list), c.paths) << c.list;
}

} // namespace
