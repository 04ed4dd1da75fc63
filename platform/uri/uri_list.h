// Dropped files as another program offers them: a text/uri-list.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace host {

// The local file paths of a text/uri-list, as bytes: percent escapes are
// decoded here, so names that are not valid UTF-8 arrive intact.
std::vector<std::string> DecodeUriList(std::string_view uri_list);

} // namespace host
