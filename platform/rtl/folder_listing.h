// A folder's entries read at one moment, and names matched without regard
// to the case of their extension.
#pragma once

#include "rtl/file_system.h"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace host {

// The entries of one folder as read at one moment, so that many names can be
// found in it without reading it again.
class FolderListing {
public:
    struct Entry {
        std::string name;
        EntryKind type;
    };

    // folder "" is the current one. Nothing, with errno set, when it cannot be read.
    static std::optional<FolderListing> Read(const std::string& folder);
    explicit FolderListing(std::vector<Entry> entries);

    const std::vector<Entry>& Entries() const { return entries_; }
    bool Contains(std::string_view name) const;
    // The one entry that differs from name only in the case of the ASCII
    // letters after its last '.'; nothing when none does, or several do.
    std::optional<std::string> ExtensionCaseVariant(std::string_view name) const;

private:
    std::vector<Entry> entries_;
    // Entries by their name with the extension's letters folded to lower
    // case; -1 where several entries fold alike.
    std::unordered_map<std::string, long> by_folded_;
    std::unordered_map<std::string_view, std::size_t> exact_;
};

// Whether name's extension is ext whatever the case of its ASCII letters.
bool HasExtension(std::string_view name, std::string_view ext);

} // namespace host
