#include "cgcl/case_blind_names.h"

#include "cgcl/files.h"

#include "rtl/code_page.h"
#include "rtl/folder_listing.h"

#include <clocale>
#include <cwctype>
#include <string_view>

namespace cgcl {

namespace {

std::string folded(std::string_view name) {
    static const locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
    std::string out;
    for (std::size_t i = 0; i < name.size();) {
        const auto b = static_cast<unsigned char>(name[i]);
        const std::size_t n = b < 0x80                 ? 1
                              : b >= 0xC2 && b <= 0xDF ? 2
                              : b >= 0xE0 && b <= 0xEF ? 3
                              : b >= 0xF0 && b <= 0xF4 ? 4
                                                       : 0;
        char32_t c = n == 1 ? b : n == 2 ? b & 0x1F : n == 3 ? b & 0x0F : b & 0x07;
        bool whole = n != 0 && i + n <= name.size();
        for (std::size_t k = 1; whole && k < n; ++k) {
            const auto t = static_cast<unsigned char>(name[i + k]);
            whole = (t & 0xC0) == 0x80;
            c = c << 6 | (t & 0x3F);
        }
        if (!whole || n == 1 || utf8 == locale_t{}) {
            out += b >= 'A' && b <= 'Z' ? static_cast<char>(b - 'A' + 'a') : static_cast<char>(b);
            ++i;
            continue;
        }
        const auto lower = static_cast<char32_t>(::towlower_l(static_cast<wint_t>(c), utf8));
        host::AppendUtf8(out, lower);
        i += n;
    }
    return out;
}

} // namespace

std::string WrittenNames::SameFileAs(const std::string& folder, const std::string& name,
                                     const std::string& pair) const {
    const auto spellings = spellings_of(folder, name);
    const std::string output = folder + name;
    // Where the folder ignores case, the name is found on lookup although
    // the listing holds only the other spelling, the one this run wrote.
    if (!spellings.empty() && Exists(output)) {
        const auto listing = host::FolderListing::Read(folder);
        for (const auto& other : spellings)
            if (!listing || !listing->Contains(name) || !listing->Contains(other.name))
                return pair + ": its PNG " + output + " is the same file as " + folder +
                       other.name + ", written from " + other.pair +
                       " in this run already (the folder does not tell upper from lower case)";
    }
    return {};
}

std::vector<WrittenNames::Written> WrittenNames::spellings_of(const std::string& folder,
                                                              const std::string& name) const {
    const std::lock_guard lock(mutex_);
    std::vector<Written> found;
    const auto [first, last] = by_key_.equal_range(Key(folder, name));
    for (auto it = first; it != last; ++it)
        if (it->second.name != name)
            found.push_back(it->second);
    return found;
}

void WrittenNames::Add(const std::string& folder, const std::string& name,
                       const std::string& pair) {
    const std::lock_guard lock(mutex_);
    by_key_.emplace(Key(folder, name), Written{name, pair});
}

std::string WrittenNames::Key(const std::string& folder, const std::string& name) {
    return folder + '\0' + folded(name);
}

} // namespace cgcl
