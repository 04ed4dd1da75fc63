// A path split into its folder part and its name part, at the delimiters of
// the system it runs on ('/' on POSIX), read as ChangeFileExt reads a name:
// the second byte of a double-byte character of the code page is never a
// delimiter, so that in code page 932 "\x95\x5C" (one character ending in
// the byte of '\') is a name of its own where '\' separates folders.
#pragma once

#include "rtl/code_page.h"

#include <string_view>

namespace host {

// The folder part: everything up to and with the last delimiter, "" for a
// bare name. FolderPart(p) + NamePart(p) == p.
std::string_view FolderPart(std::string_view path, CodePage code_page);
std::string_view FolderPart(std::string_view path); // the system code page

// The name part: everything after the last delimiter.
std::string_view NamePart(std::string_view path, CodePage code_page);
std::string_view NamePart(std::string_view path);

// The folder a path lies in as a path to open: "." for a bare name, the
// root as itself ("/" for "/a"), else the folder part without its last
// delimiter ("a/b" for "a/b/c").
std::string_view FolderToOpen(std::string_view path, CodePage code_page);
std::string_view FolderToOpen(std::string_view path);

} // namespace host
