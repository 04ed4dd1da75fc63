#include "uri/uri_list.h"

#include <cctype>

namespace host {

namespace {

int hex_digit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool starts_with_nocase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i])
            return false;
    return true;
}

} // namespace

std::vector<std::string> DecodeUriList(std::string_view uri_list) {
    std::vector<std::string> paths;
    while (!uri_list.empty()) {
        const std::size_t end = uri_list.find('\n');
        std::string_view line = uri_list.substr(0, end);
        uri_list = end == std::string_view::npos ? std::string_view{} : uri_list.substr(end + 1);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.remove_suffix(1);
        if (line.empty() || line.front() == '#' || !starts_with_nocase(line, "file:"))
            continue;
        line.remove_prefix(5);
        // file:///path and file://localhost/path name local files; other hosts do not.
        if (line.starts_with("//")) {
            line.remove_prefix(2);
            const std::size_t slash = line.find('/');
            if (slash == std::string_view::npos)
                continue;
            const std::string_view host_name = line.substr(0, slash);
            if (!host_name.empty() && host_name != "localhost")
                continue;
            line.remove_prefix(slash);
        }
        if (!line.starts_with('/'))
            continue;
        // The path ends where a query or a fragment begins; a '#' or '?' in
        // a name itself comes escaped.
        line = line.substr(0, line.find_first_of("?#"));
        std::string path;
        for (std::size_t i = 0; i < line.size(); ++i) {
            if (line[i] == '%' && i + 2 < line.size() && hex_digit(line[i + 1]) >= 0 &&
                hex_digit(line[i + 2]) >= 0) {
                path += static_cast<char>(hex_digit(line[i + 1]) * 16 + hex_digit(line[i + 2]));
                i += 2;
            } else {
                path += line[i];
            }
        }
        // A NUL cannot be part of a path, and would cut the name short later.
        if (path.find('\0') == std::string::npos)
            paths.push_back(std::move(path));
    }
    return paths;
}

} // namespace host
