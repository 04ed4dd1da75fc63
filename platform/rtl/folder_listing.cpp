/*
 * Holds one reading of a folder and answers name lookups from memory. The constructor builds two
 * indexes over the entries, one by exact name and one by name with a lower-case extension, and the
 * lookups use only these. Changes on disk after Read are not seen.
 */
#include "rtl/folder_listing.h"

#include <cerrno>

namespace host {

namespace {

char fold_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// A '.' is never the second byte of a double-byte character in the code
// pages names come in, so the last one always starts the extension.
std::string folded_extension(std::string_view name) {
    std::string key(name);
    const std::size_t dot = key.rfind('.');
    if (dot != std::string::npos)
        for (std::size_t i = dot + 1; i < key.size(); ++i)
            key[i] = fold_ascii(key[i]);
    return key;
}

} // namespace

std::optional<FolderListing> FolderListing::Read(const std::string& folder) {
    FolderReader reader(folder);
    if (!reader.IsOpen())
        return std::nullopt;
    std::vector<Entry> entries;
    std::string_view name;
    EntryKind kind;
    while (reader.Next(name, kind))
        entries.push_back({std::string(name), kind});
    // A reading that stopped short is dropped whole, so a partial listing never passes for a full
    // one.
    if (reader.Failed() != 0) {
        errno = reader.Failed();
        return std::nullopt;
    }
    return FolderListing(std::move(entries));
}

// The keys of exact_ are views into the strings of entries_, so entries_ must not change once this
// has run.
FolderListing::FolderListing(std::vector<Entry> entries) : entries_(std::move(entries)) {
    exact_.reserve(entries_.size());
    by_folded_.reserve(entries_.size());
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        exact_.emplace(entries_[i].name, i);
        const auto [it, fresh] =
            by_folded_.emplace(folded_extension(entries_[i].name), static_cast<long>(i));
        // With "a.PIC" and "a.pic" both present, "a.Pic" has no single answer, so the slot is
        // marked ambiguous.
        if (!fresh)
            it->second = -1;
    }
}

bool FolderListing::Contains(std::string_view name) const { return exact_.contains(name); }

std::optional<std::string> FolderListing::ExtensionCaseVariant(std::string_view name) const {
    const auto it = by_folded_.find(folded_extension(name));
    if (it == by_folded_.end() || it->second < 0)
        return std::nullopt;
    return entries_[static_cast<std::size_t>(it->second)].name;
}

bool HasExtension(std::string_view name, std::string_view ext) {
    if (name.size() < ext.size())
        return false;
    const std::string_view tail = name.substr(name.size() - ext.size());
    for (std::size_t i = 0; i < ext.size(); ++i)
        if (fold_ascii(tail[i]) != fold_ascii(ext[i]))
            return false;
    return true;
}

} // namespace host
