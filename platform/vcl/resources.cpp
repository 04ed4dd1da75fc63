/*
 * Keeps a table from upper-cased names to byte spans. Lookups return a view of the registered
 * bytes, not a copy, so those must outlive every use.
 */
#include "vcl/resources.h"

#include <cctype>
#include <map>

namespace host {

namespace {

std::map<std::string, std::span<const unsigned char>, std::less<>>& resources() {
    // Built on first use, so static initializers can register in whatever order they run.
    static std::map<std::string, std::span<const unsigned char>, std::less<>> map;
    return map;
}

std::string upper(std::string_view s) {
    std::string u(s);
    for (char& c : u)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

} // namespace

void RegisterResource(std::string name, std::span<const unsigned char> bytes) {
    resources()[upper(name)] = bytes;
}

std::string_view FindEmbeddedResource(std::string_view name) {
    const auto it = resources().find(upper(name));
    if (it == resources().end())
        return {};
    return {reinterpret_cast<const char*>(it->second.data()), it->second.size()};
}

} // namespace host
