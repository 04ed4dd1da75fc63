#include "rtl/file_path.h"

#include "rtl/file_system.h"

namespace host {

namespace {

// Where the name part starts: just after the last delimiter, 0 for none.
std::size_t name_start(std::string_view path, CodePage code_page) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < path.size(); i = NextCharacter(path, i, code_page))
        if (IsPathDelimiter(static_cast<unsigned char>(path[i])))
            start = i + 1;
    return start;
}

} // namespace

std::string_view FolderPart(std::string_view path, CodePage code_page) {
    return path.substr(0, name_start(path, code_page));
}

std::string_view FolderPart(std::string_view path) { return FolderPart(path, SystemCodePage()); }

std::string_view NamePart(std::string_view path, CodePage code_page) {
    return path.substr(name_start(path, code_page));
}

std::string_view NamePart(std::string_view path) { return NamePart(path, SystemCodePage()); }

std::string_view FolderToOpen(std::string_view path, CodePage code_page) {
    const std::size_t start = name_start(path, code_page);
    if (start == 0)
        return ".";
    // The delimiter that starts the path is the root, which is kept.
    return path.substr(0, start == 1 ? 1 : start - 1);
}

std::string_view FolderToOpen(std::string_view path) {
    return FolderToOpen(path, SystemCodePage());
}

} // namespace host
