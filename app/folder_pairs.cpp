/*
 * Keeps one folder's listing and returns it again while the folder's stamp is unchanged and old
 * enough to trust, else reads anew.
 */
#include "app/folder_pairs.h"

namespace folder_order {

const pair_format::PairListing* FolderPairs::Read(const std::string& folder) {
    const std::optional<host::FolderStamp> stamp = host::StampOf(folder);
    if (!stamp) {
        Forget();
        return nullptr;
    }
    if (pairs_ && !forgotten_ && settled_ && folder == folder_ && *stamp == stamp_)
        return &*pairs_;
    // Taken before the listing, so that time spent reading cannot make a recent change look
    // settled.
    const std::int64_t now = host::FileClockNow();
    pairs_ = pair_format::PairListing::Read(
        folder, ".cg", ".cl", pairs_ ? std::move(*pairs_) : pair_format::PairListing());
    forgotten_ = false;
    if (!pairs_)
        return nullptr;
    folder_ = folder;
    stamp_ = *stamp;
    // While this is false, even an equal stamp makes the next call read again.
    settled_ = now - stamp_.modified >= host::kSettledNanoseconds;
    return &*pairs_;
}

} // namespace folder_order
