#include "cgcl/case_blind_names.h"

#include "cgcl/files.h"

#include "rtl/code_page.h"
#include "rtl/file_path.h"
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

// Whether two paths that fold alike lead to one file: each step of the one is
// the other's, unless the folder it is taken in holds both spellings. A
// folder that cannot be read counts as one that ignores case.
bool one_file(std::string_view a, std::string_view b) {
    if (a == b)
        return true;
    const std::string_view folder_a = host::FolderPart(a), folder_b = host::FolderPart(b);
    const std::string_view name_a = a.substr(folder_a.size()), name_b = b.substr(folder_b.size());
    if (folder_a.empty() != folder_b.empty())
        return false;
    if (name_a != name_b) {
        const auto listing = host::FolderListing::Read(std::string(folder_a));
        if (listing && listing->Contains(name_a) && listing->Contains(name_b))
            return false;
    }
    // The folders, each without the delimiter that ends it.
    return one_file(folder_a.substr(0, folder_a.size() - !folder_a.empty()),
                    folder_b.substr(0, folder_b.size() - !folder_b.empty()));
}

} // namespace

std::string WrittenNames::SameFileAs(const std::string& folder, const std::string& name,
                                     const std::string& pair) const {
    const auto spellings = spellings_of(folder, name);
    const std::string output = folder + name;
    // Where a folder ignores case, a name is found on lookup although the
    // listing holds only the other spelling, the one this run wrote; so for
    // the name and for each folder on the way that is spelled otherwise.
    if (!spellings.empty() && Exists(output))
        for (const auto& other : spellings)
            if (one_file(output, other.folder + other.name))
                return pair + ": its PNG " + output + " is the same file as " + other.folder +
                       other.name + ", written from " + other.pair +
                       " in this run already (the folder does not tell upper from lower case)";
    return {};
}

std::vector<WrittenNames::Written> WrittenNames::spellings_of(const std::string& folder,
                                                              const std::string& name) const {
    const std::lock_guard lock(mutex_);
    std::vector<Written> found;
    const auto [first, last] = by_key_.equal_range(Key(folder, name));
    for (auto it = first; it != last; ++it)
        if (it->second.folder != folder || it->second.name != name)
            found.push_back(it->second);
    return found;
}

void WrittenNames::Add(const std::string& folder, const std::string& name,
                       const std::string& pair) {
    const std::lock_guard lock(mutex_);
    by_key_.emplace(Key(folder, name), Written{folder, name, pair});
}

std::string WrittenNames::Key(const std::string& folder, const std::string& name) {
    return folded(folder) + '\0' + folded(name);
}

} // namespace cgcl
