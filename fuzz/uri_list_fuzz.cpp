// The text/uri-list decoder on any bytes: every path it gives is absolute and
// holds no NUL. And any path, percent-escaped into each form of a local file
// URI, comes back exactly.
#include "fuzz_support.h"
#include "uri/uri_list.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace {

std::string escaped(std::string_view path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : path) {
        const auto b = static_cast<unsigned char>(c);
        if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') ||
            std::string_view("-._~/").find(c) != std::string_view::npos) {
            out += c;
        } else {
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 15];
        }
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> paths = host::DecodeUriList(text);
    FUZZ_CHECK(paths.size() <=
               static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
    for (const std::string& path : paths) {
        FUZZ_CHECK(path.starts_with('/'));
        FUZZ_CHECK(path.find('\0') == std::string::npos);
    }

    std::string path = "/";
    path += text;
    const bool named = path.find('\0') == std::string::npos;
    // Without an authority only a path that cannot be taken for one.
    const char* const schemes[] = {"file://", "FILE://localhost",
                                   path.starts_with("//") ? "file://" : "file:"};
    for (const char* scheme : schemes) {
        std::string list = "# a comment\r\n";
        list += scheme;
        list += escaped(path);
        list += "\r\n";
        const std::vector<std::string> one = host::DecodeUriList(list);
        FUZZ_CHECK(one.size() == (named ? 1u : 0u));
        if (named)
            FUZZ_CHECK(one[0] == path);
    }
    return 0;
}
