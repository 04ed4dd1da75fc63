// A folder's picture pairs, read in one pass.
#pragma once

#include "rtl/folder_listing.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pair_format {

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
    // The same in the memory of an earlier listing, which is used up: a
    // folder read again takes no fresh memory, whose every 4 KB would cost a
    // page fault (a tenth of the time at 100,000 pairs).
    static std::optional<PairListing> Read(const std::string& folder, std::string_view first,
                                           std::string_view second, PairListing&& recycled);

    // One name for each pair whose two files PairFileResolver finds,
    // neither a folder: the file it finds for the first extension, so that
    // "a.cg" beside "a.CG" is named once, as "a.cg", and "A.CG" alone as
    // itself. In no particular order.
    const std::vector<std::string_view>& Names() const { return names_; }
    // The same names in the order a file manager shows them, the order
    // stepping goes through them in.
    std::vector<std::string_view> NamesInShownOrder() const;
    // The file PairFileResolver finds for name, a base with one of the two
    // extensions as given: name itself, or its one case variant.
    std::optional<std::string_view> Resolve(std::string_view name) const;
    // The two files PairFileResolver finds for the pair of name (a base
    // with either extension in any case), with the first extension and the
    // second; nothing unless both are there.
    std::optional<std::array<std::string_view, 2>> FileNamesOf(std::string_view name) const;
    // The same files as a listing of those alone.
    std::optional<host::FolderListing> FilesOf(std::string_view name) const;

private:
    struct Record {
        std::uint32_t offset; // in bytes_
        std::uint16_t size;
        host::EntryKind type;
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
        host::EntryKind type[2] = {host::EntryKind::Unknown, host::EntryKind::Unknown};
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
    // Of each record's base, while the listing is read.
    std::vector<std::uint64_t> hashes_;
    std::vector<Group> groups_;
    std::vector<std::string_view> names_;
};

} // namespace pair_format
