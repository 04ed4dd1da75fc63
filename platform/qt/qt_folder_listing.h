// A folder's entries as the Open dialog lists them: read once, ordered as
// a file manager orders them, and the rows a filter's patterns show.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace host::open_dialog {

struct Entry {
    std::string name;  // bytes
    std::string shown; // UTF-8
    bool folder = false;
};

// The rows that show entries under patterns: the parent row (-1) where
// there is one, then every folder, as each can be walked into, and the
// files that match.
std::vector<int> RowsShown(const std::vector<Entry>& entries,
                           const std::vector<std::string>& patterns, bool has_parent);

struct Listing {
    std::vector<Entry> entries;
    int error = 0; // errno of a folder that could not be read
    bool has_parent = false;
    // RowsShown() under patterns, worked out with the entries.
    std::vector<std::string> patterns;
    std::vector<int> rows;

    void ShowUnder(std::vector<std::string> under) {
        rows = RowsShown(entries, under, has_parent);
        patterns = std::move(under);
    }
};

// Read once; d_type tells the type but for links and file systems that
// leave it out, so big folders need no stat per entry. Hidden entries are
// left out. Folders first, then the natural order of what is shown, and
// names that show alike by their bytes. Nothing once abandoned() says so,
// which it is asked between entries and now and then while sorting.
std::optional<Listing> ReadFolder(const std::string& folder,
                                  const std::function<bool()>& abandoned);

} // namespace host::open_dialog
