#include "rtl/folder_listing.h"

#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>

namespace host {

namespace {

char fold_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string_view name_part(std::string_view path) { return path.substr(FolderPart(path).size()); }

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
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr)
        return std::nullopt;
    std::vector<Entry> entries;
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..")
            entries.push_back({std::string(name), entry->d_type});
        errno = 0;
    }
    const int error = errno;
    ::closedir(dir);
    if (error != 0) {
        errno = error;
        return std::nullopt;
    }
    return FolderListing(std::move(entries));
}

FolderListing::FolderListing(std::vector<Entry> entries) : entries_(std::move(entries)) {
    exact_.reserve(entries_.size());
    by_folded_.reserve(entries_.size());
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        exact_.emplace(entries_[i].name, i);
        const auto [it, fresh] =
            by_folded_.emplace(folded_extension(entries_[i].name), static_cast<long>(i));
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

std::string_view FolderPart(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string_view{} : path.substr(0, slash + 1);
}

std::string PairFileResolver::Resolve(const std::string& name) {
    const std::string_view file = name_part(name);
    const FolderListing* listing = listing_;
    if (listing != nullptr) {
        if (listing->Contains(file))
            return name;
    } else {
        struct stat st {};
        if (::lstat(name.c_str(), &st) == 0)
            return name;
        const std::string folder(FolderPart(name));
        if (!tried_ || folder != read_folder_) {
            read_ = FolderListing::Read(folder);
            read_folder_ = folder;
            tried_ = true;
        }
        if (!read_)
            return name;
        listing = &*read_;
    }
    const auto variant = listing->ExtensionCaseVariant(file);
    return variant ? std::string(FolderPart(name)) + *variant : name;
}

} // namespace host
