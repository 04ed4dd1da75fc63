#include "app/tile_cache.h"

namespace gallery {

std::size_t TileCache::CostOf(const std::string& name, const CorvaleWzCgCl& picture) {
    const TBitmap* bitmap = picture.GetBitmap();
    const std::size_t pixels =
        bitmap != nullptr ? std::size_t(bitmap->Width()) * std::size_t(bitmap->Height()) : 0;
    // The palette's 256 entries twice (the colours and the palette object),
    // the picture, its bitmap, and a node of the list and of the index.
    constexpr std::size_t fixed = 2 * 256 * 4 + sizeof(CorvaleWzCgCl) + sizeof(TBitmap) + 128;
    return pixels + fixed + 2 * name.size();
}

const CorvaleWzCgCl* TileCache::Find(const std::string& name) {
    const auto found = index_.find(name);
    if (found == index_.end())
        return nullptr;
    used_.splice(used_.begin(), used_, found->second);
    return found->second->picture.get();
}

const CorvaleWzCgCl* TileCache::Put(const std::string& name,
                                    std::unique_ptr<CorvaleWzCgCl> picture) {
    Forget(name);
    const std::size_t cost = CostOf(name, *picture);
    used_.push_front({name, std::move(picture), cost});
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
