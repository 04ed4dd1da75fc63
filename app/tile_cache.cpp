#include "app/tile_cache.h"

#include <algorithm>

namespace gallery {

bool TileStamps::StillHold(const TileStamps& now) const {
    if (files != now.files)
        return false;
    // The time of the contents alone has to be old: a file given an old
    // time after it was written (as copies keep theirs) has a status time of
    // now, and would otherwise be read again each time it comes into view.
    return std::all_of(files.begin(), files.end(), [this](const auto& file) {
        return file && taken - file->modified >= host::kSettledNanoseconds;
    });
}

std::size_t TileCache::CostOf(const std::string& name, const CorvaleWzCgCl& picture) {
    const TBitmap* bitmap = picture.GetBitmap();
    const std::size_t pixels =
        bitmap != nullptr ? std::size_t(bitmap->Width()) * std::size_t(bitmap->Height()) : 0;
    // The palette's 256 entries twice (the colours and the palette object),
    // the picture, its bitmap, its stamps, and a node of the list and of
    // the index.
    constexpr std::size_t fixed =
        2 * 256 * 4 + sizeof(CorvaleWzCgCl) + sizeof(TBitmap) + sizeof(TileStamps) + 128;
    return pixels + fixed + 2 * name.size();
}

const CorvaleWzCgCl* TileCache::Find(const std::string& name) {
    const auto found = index_.find(name);
    if (found == index_.end())
        return nullptr;
    used_.splice(used_.begin(), used_, found->second);
    return found->second->picture.get();
}

const TileStamps* TileCache::StampsOf(const std::string& name) const {
    const auto found = index_.find(name);
    return found != index_.end() ? &found->second->stamps : nullptr;
}

const CorvaleWzCgCl* TileCache::Put(const std::string& name, std::unique_ptr<CorvaleWzCgCl> picture,
                                    const TileStamps& stamps) {
    Forget(name);
    const std::size_t cost = CostOf(name, *picture);
    used_.push_front({name, std::move(picture), stamps, cost});
    index_.emplace(name, used_.begin());
    bytes_ += cost;
    while (bytes_ > limit_ && used_.size() > 1)
        erase(std::prev(used_.end()));
    return used_.front().picture.get();
}

void TileCache::Forget(const std::string& name) {
    if (const auto found = index_.find(name); found != index_.end())
        erase(found->second);
}

void TileCache::Clear() {
    used_.clear();
    index_.clear();
    bytes_ = 0;
}

void TileCache::erase(std::list<Entry>::iterator entry) {
    bytes_ -= entry->cost;
    index_.erase(entry->name);
    used_.erase(entry);
}

} // namespace gallery
