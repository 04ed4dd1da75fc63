// A folder's pairs, kept while the folder is unchanged.
#pragma once

#include "image/pair_listing.h"
#include "rtl/file_system.h"

#include <optional>
#include <string>

namespace folder_order {

// The pairs of a folder (its "*.cg" names, whatever the case of the
// extension, with a colour file as the loader finds it), read again only
// when the folder may have changed: another folder, another modification
// time, a time so recent that a change could still keep it (FAT keeps times
// to 2 seconds and FUSE caches them), or Forget.
class FolderPairs {
public:
    FolderPairs() = default;
    FolderPairs(const FolderPairs&) = delete;
    FolderPairs& operator=(const FolderPairs&) = delete;

    // Null when the folder cannot be read.
    const pair_format::PairListing* Read(const std::string& folder);
    void Forget() { forgotten_ = true; }
    // What the last Read returned; null after Forget.
    const pair_format::PairListing* Last() const {
        return pairs_ && !forgotten_ ? &*pairs_ : nullptr;
    }

private:
    std::string folder_;
    // A listing forgotten is kept for its memory, which the next read takes.
    std::optional<pair_format::PairListing> pairs_;
    bool forgotten_ = false;
    host::FolderStamp stamp_;
    // The listing was read two seconds or more after the time it carries.
    bool settled_ = false;
};

} // namespace folder_order
