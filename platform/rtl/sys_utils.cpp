/*
 * Keeps the process's arguments, splits a command line held as one string, and replaces file name
 * extensions. The arguments live in one static list that SetCommandLine refills and ParamStr and
 * ParamCount read; until it is filled they give an empty string and 0. No lock guards the list, so
 * it must not be refilled while another thread reads it.
 */
#include "rtl/sys_utils.h"

#include <vector>

bool IsConsole = true;

namespace {

std::vector<std::string>& arguments() {
    static std::vector<std::string> args;
    return args;
}

} // namespace

AnsiString ParamStr(int index) {
    const auto& args = arguments();
    if (index < 0 || static_cast<std::size_t>(index) >= args.size())
        return {};
    return AnsiString(args[static_cast<std::size_t>(index)]);
}

int ParamCount() {
    const auto count = static_cast<int>(arguments().size());
    // Entry 0 is the program's name and is not counted; an empty list gives 0, not -1.
    return count > 0 ? count - 1 : 0;
}

AnsiString ChangeFileExt(const AnsiString& name, const AnsiString& ext) {
    return host::ChangeFileExt(name.view(), ext.view(), host::SystemCodePage());
}

namespace host {

std::string ChangeFileExt(std::string_view name, std::string_view ext, CodePage code_page) {
    // Scan forward so that the second byte of a double-byte character is
    // stepped over with its lead byte and never taken for a delimiter.
    std::size_t last_delimiter = std::string_view::npos;
    std::size_t last_dot = std::string_view::npos;
    for (std::size_t i = 0, next = 0; i < name.size(); i = next) {
        next = NextCharacter(name, i, code_page);
        if (next > i + 1)
            continue;
        const auto b = static_cast<unsigned char>(name[i]);
        if (b == '.')
            last_dot = i;
        else if (b == '\\' || b == ':' || b == '/')
            last_delimiter = i;
    }
    // A dot before the last delimiter belongs to a folder. With ext ".txt", "a/b.c" has its dot at
    // 3 and delimiter at 1 and becomes "a/b.txt"; "a.b/c" has them at 1 and 3 and becomes
    // "a.b/c.txt".
    const bool has_extension =
        last_dot != std::string_view::npos &&
        (last_delimiter == std::string_view::npos || last_dot > last_delimiter);
    std::string result(name.substr(0, has_extension ? last_dot : name.size()));
    result += ext;
    return result;
}

std::vector<std::string> SplitCommandLine(std::string_view line) {
    const auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    std::vector<std::string> args;
    std::size_t i = 0;
    for (;;) {
        while (i < line.size() && line[i] != '\0' && blank(line[i]))
            ++i;
        if (i == line.size() || line[i] == '\0')
            return args;
        std::string arg;
        bool quoted = false;
        // Quotes toggle inside an argument: a"b c"d gives ab cd, and a bare pair gives an empty
        // argument. An unclosed quote runs to the end of the line.
        for (; i < line.size() && line[i] != '\0' && (quoted || !blank(line[i])); ++i) {
            if (line[i] == '"')
                quoted = !quoted;
            else
                arg += line[i];
        }
        args.push_back(std::move(arg));
    }
}

void SetCommandLine(std::span<char* const> argv) {
    auto& args = arguments();
    args.clear();
    for (const char* arg : argv)
        if (arg != nullptr)
            args.emplace_back(arg);
}

} // namespace host
