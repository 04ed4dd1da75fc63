// ChangeFileExt on any name under each code page. The input is a length byte
// n, n bytes of extension (its '/' dropped: an extension names no folder) and
// the name: the rest. Whatever the bytes, no '/' is ever cut off, the folder
// part stays as it was, only an extension of the last name is replaced, and
// the result ends with the new extension.
#include "fuzz_support.h"
#include "rtl/sys_utils.h"

#include <string>
#include <string_view>

namespace {

using host::CodePage;

std::string_view folder_part(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string_view{} : path.substr(0, slash + 1);
}

std::string check(std::string_view name, std::string_view ext, CodePage code_page) {
    const std::string result = host::ChangeFileExt(name, ext, code_page);
    FUZZ_CHECK(result.ends_with(ext));
    const std::string_view stem = std::string_view(result).substr(0, result.size() - ext.size());
    FUZZ_CHECK(name.starts_with(stem));
    FUZZ_CHECK(folder_part(result) == folder_part(name));
    // What was cut is an extension: from a '.', and within the last name.
    const std::string_view cut = name.substr(stem.size());
    FUZZ_CHECK(cut.empty() || cut.front() == '.');
    FUZZ_CHECK(cut.find('/') == std::string_view::npos);
    if (code_page != CodePage::Cp932)
        FUZZ_CHECK(cut.find_first_of("\\:") == std::string_view::npos);
    // A new extension of one '.' and no delimiter is the one the next call
    // replaces, so changing it twice is changing it once.
    if (ext.starts_with('.') && ext.find_first_of(".\\:", 1) == std::string_view::npos)
        FUZZ_CHECK(host::ChangeFileExt(result, ext, code_page) == result);
    return result;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input input(data, size);
    std::string ext;
    for (char c : input.Take(input.Byte() % 16))
        if (c != '/')
            ext += c;
    const std::string_view name = input.Rest();

    const std::string single = check(name, ext, CodePage::SingleByte);
    // UTF-8 never puts a delimiter's byte inside a character.
    FUZZ_CHECK(check(name, ext, CodePage::Utf8) == single);
    check(name, ext, CodePage::Cp932);
    return 0;
}
