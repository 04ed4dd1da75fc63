// Finding a pair's files where names do not tell case apart.
#pragma once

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
        unsigned char type; // a dirent d_type: DT_DIR, DT_REG, DT_LNK, DT_UNKNOWN, ...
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

// The folder part of a path, with its final '/' ("" for a bare name).
std::string_view FolderPart(std::string_view path);

// Resolves the names that ChangeFileExt derives for a pair's files. A name
// that exists is used as it is. Where nothing has it, the one entry of its
// folder that differs from it only in the case of its extension's ASCII
// letters stands in ("A1.CL" for "A1.cl"): pairs copied from the system these
// pictures come from keep upper-case names, and names there match without
// regard to case. The base name is never folded.
//
// The folder is read at most once, when first needed, unless the caller
// hands in the listing it holds; all names resolved through one resolver
// must then lie in that listing's folder.
class PairFileResolver {
public:
    explicit PairFileResolver(const FolderListing* listing = nullptr) : listing_(listing) {}
    std::string Resolve(const std::string& name);

private:
    const FolderListing* listing_;
    std::optional<FolderListing> read_;
    std::string read_folder_;
    bool tried_ = false;
};

} // namespace host
