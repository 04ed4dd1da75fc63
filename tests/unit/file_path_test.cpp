// A path's folder part and name part, at this system's delimiters and never
// inside a double-byte character.
#include "rtl/file_path.h"
#include "rtl/file_system.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using host::CodePage;

TEST(FilePath, SplitsAtTheLastDelimiter) {
    const bool backslash = host::IsPathDelimiter('\\');
    const struct {
        std::string path;
        CodePage code_page;
        std::string folder, folder_to_open;
    } cases[] = {
        {"/a/b.c/pic.cg", CodePage::Utf8, "/a/b.c/", "/a/b.c"},
        {"pic.cg", CodePage::Utf8, "", "."},
        {"", CodePage::Utf8, "", "."},
        {"/pic.cg", CodePage::Utf8, "/", "/"},
        {"/", CodePage::Utf8, "/", "/"},
        {"//pic.cg", CodePage::Utf8, "//", "/"},
        {"a//pic.cg", CodePage::Utf8, "a//", "a/"},
        {"a/", CodePage::Utf8, "a/", "a"},
        // CP932: a trail byte 0x5C is part of its character, never a backslash.
        {"\x95\x5C"
         "pic.cg",
         CodePage::Cp932, "", "."},
        {"\x95\x5C/pic.cg", CodePage::Cp932, "\x95\x5C/", "\x95\x5C"},
        {"a.\x95\x5C/\x95\x5C", CodePage::Cp932, "a.\x95\x5C/", "a.\x95\x5C"},
        // A lead byte before what cannot follow it is a character of its own.
        {"\x95/pic.cg", CodePage::Cp932, "\x95/", "\x95"},
        // Read as single bytes, the same 0x5C is a backslash, a delimiter where it is one.
        {"\x95\x5C"
         "pic.cg",
         CodePage::SingleByte, backslash ? "\x95\x5C" : "", backslash ? "\x95" : "."},
        // In UTF-8 no byte of a character is a delimiter, and '/' stays one.
        {"\xE5\x86\x99/pic.cg", CodePage::Utf8, "\xE5\x86\x99/", "\xE5\x86\x99"},
        {"\xE5\x86\x99/pic.cg", CodePage::Cp932, "\xE5\x86\x99/", "\xE5\x86\x99"},
    };
    for (const auto& c : cases) {
        const std::string where = testing::PrintToString(c.path);
        EXPECT_EQ(host::FolderPart(c.path, c.code_page), c.folder) << where;
        EXPECT_EQ(std::string(host::FolderPart(c.path, c.code_page)) +
                      std::string(host::NamePart(c.path, c.code_page)),
                  c.path)
            << where;
        EXPECT_EQ(host::FolderToOpen(c.path, c.code_page), c.folder_to_open) << where;
    }
}

} // namespace
