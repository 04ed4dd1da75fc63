// Finding a pair's files where names do not tell case apart.
#pragma once

#include <array>
#include <cstdint>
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

// The pairs of one folder: its names with both of two extensions ("a.cg"
// and "a.cl"), each file found as PairFileResolver finds it. Read in one
// pass that keeps only the names with either extension, so that a folder of
// 100,000 names costs little more than reading it.
class PairListing {
public:
    // The extensions: lower case, of one length, each a '.' and letters.
    // Nothing, with errno set, when the folder cannot be read.
    static std::optional<PairListing> Read(const std::string& folder, std::string_view first,
                                           std::string_view second);

    // One name for each pair whose two files PairFileResolver finds,
    // neither a folder: the file it finds for the first extension, so that
    // "a.cg" beside "a.CG" is named once, as "a.cg", and "A.CG" alone as
    // itself. In no particular order.
    const std::vector<std::string_view>& Names() const { return names_; }
    // The file PairFileResolver finds for name, a base with one of the two
    // extensions as given: name itself, or its one case variant.
    std::optional<std::string_view> Resolve(std::string_view name) const;
    // The two files PairFileResolver finds for the pair of name (a base
    // with either extension in any case), with the first extension and the
    // second; nothing unless both are there.
    std::optional<std::array<std::string_view, 2>> FileNamesOf(std::string_view name) const;
    // The same files as a listing of those alone.
    std::optional<FolderListing> FilesOf(std::string_view name) const;

private:
    struct Record {
        std::uint32_t offset; // in bytes_
        std::uint16_t size;
        unsigned char type;
        unsigned char kind; // 0 or 1, the extension; + 2 when exactly as given
    };
    // The names of one base, in an open-addressing table by the base's hash,
    // with the base's place in bytes_ so that a lookup reads nothing else.
    // Per extension: how many names have it (up to 2), whether one is
    // exactly as given, and the one that resolves when one does (the exact
    // one, or else the only one), with its type.
    struct Group {
        std::uint32_t tag = 0; // the hash's high half, never 0 in use
        std::uint32_t offset = 0;
        std::uint16_t base_size = 0;
        unsigned char count[2] = {0, 0};
        bool exact[2] = {false, false};
        unsigned char type[2] = {0, 0};
        std::uint32_t name[2] = {0, 0}; // in bytes_
    };

    int kind_of(std::string_view name) const;
    std::string_view name_in(const Group& group, int kind) const;
    const Group* group_of(std::string_view base) const;
    // The group of name's base when both its files resolve.
    const Group* pair_of(std::string_view name) const;
    static bool resolves(const Group& group, int kind);
    // Both files resolve, and neither is a folder.
    static bool complete(const Group& group);
    void index();

    std::string extensions_[2];
    std::vector<char> bytes_; // the names kept, one after another
    std::vector<Record> records_;
    std::vector<Group> groups_;
    std::vector<std::string_view> names_;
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
