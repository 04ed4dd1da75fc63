/*
 * Reads a folder into a sorted list of entries and picks the rows that a filter shows. ReadFolder
 * asks abandoned() before each entry and now and then while sorting, and returns nothing once it
 * says yes; a failure to read comes back as an errno value in the listing. RowsShown yields
 * indices into the entries, so another filter needs no new reading.
 */
#include "qt/qt_folder_listing.h"

#include "rtl/code_page.h"
#include "rtl/natural_order.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <dirent.h>
#include <string_view>
#include <sys/stat.h>

namespace host::open_dialog {

namespace {

// --- The filter's patterns, over the names as shown. ---

char fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Skips UTF-8 continuation bytes (10xxxxxx), so '?' takes a whole character: from 0 in the bytes
// C3 A9 it returns 2.
std::size_t next_character(std::string_view s, std::size_t i) {
    ++i;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80)
        ++i;
    return i;
}

// '*' for any run, '?' for one character; ASCII letters match either case.
bool matches(std::string_view pattern, std::string_view text) {
    std::size_t p = 0, t = 0;
    std::size_t star = std::string_view::npos, resume = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = ++p;
            resume = t;
        } else if (p < pattern.size() && pattern[p] == '?') {
            ++p;
            t = next_character(text, t);
        } else if (p < pattern.size() && fold(pattern[p]) == fold(text[t])) {
            ++p;
            ++t;
        } else if (star != std::string_view::npos) {
            // On a mismatch the latest star takes one character more and the rest is tried again.
            // With "*.jpg" and "a.b.jpg" the first dot fails at 'b', and the star grows until it
            // holds "a.b".
            p = star;
            resume = next_character(text, resume);
            t = resume;
        } else {
            return false;
        }
    }
    // Stars left over match nothing, so "a*" takes "a".
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

} // namespace

std::vector<int> RowsShown(const std::vector<Entry>& entries,
                           const std::vector<std::string>& patterns, bool has_parent) {
    // Row -1, the parent folder, is no index into entries. Folders pass whatever the patterns are.
    std::vector<int> rows;
    if (has_parent)
        rows.push_back(-1);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        if (e.folder || patterns.empty() ||
            std::any_of(patterns.begin(), patterns.end(),
                        [&](const std::string& p) { return matches(p, e.shown); }))
            rows.push_back(static_cast<int>(i));
    }
    return rows;
}

std::optional<Listing> ReadFolder(const std::string& folder,
                                  const std::function<bool()>& abandoned) {
    Listing listing;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        listing.error = errno;
        return listing;
    }
    for (;;) {
        if (abandoned()) {
            ::closedir(dir);
            return std::nullopt;
        }
        // readdir returns null both at the end and on an error; only an errno cleared beforehand
        // tells them apart.
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (entry == nullptr) {
            listing.error = errno;
            // Half a folder would pass for the whole of it.
            if (listing.error != 0)
                listing.entries.clear();
            break;
        }
        if (entry->d_name[0] == '.')
            continue;
        bool is_dir = entry->d_type == DT_DIR;
        // A link, or a file system that gives no type, needs a stat. It follows links, so a link
        // to a folder counts as a folder and a dangling one as a file.
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            struct stat st {};
            is_dir = ::fstatat(::dirfd(dir), entry->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
        }
        listing.entries.push_back({entry->d_name, ShownName(entry->d_name), is_dir});
    }
    ::closedir(dir);
    // A sort cannot stop halfway but by an exception; the entries are
    // thrown away then.
    struct Abandoned {};
    std::uint32_t compared = 0;
    try {
        std::sort(listing.entries.begin(), listing.entries.end(),
                  [&](const Entry& a, const Entry& b) {
                      // Asks on every 4096th comparison only, to keep the sort quick.
                      if ((++compared & 0xFFF) == 0 && abandoned())
                          throw Abandoned{};
                      if (a.folder != b.folder)
                          return a.folder;
                      return NaturalLess(a.name, a.shown, b.name, b.shown);
                  });
    } catch (const Abandoned&) {
        return std::nullopt;
    }
    return listing;
}

} // namespace host::open_dialog
