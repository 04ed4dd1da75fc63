// The gallery's decoded tiles, at 1x, bounded by the memory they take: the
// least recently used go first.
#pragma once

#include "image/CorvaleWzCgCl.h"

#include <cstddef>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>

namespace gallery {

class TileCache {
public:
    static constexpr std::size_t kDefaultBytes = std::size_t{64} << 20;

    explicit TileCache(std::size_t bytes = kDefaultBytes) : limit_(bytes) {}
    TileCache(const TileCache&) = delete;
    TileCache& operator=(const TileCache&) = delete;

    // The tile of name, now the most recently used; null when not kept.
    const CorvaleWzCgCl* Find(const std::string& name);
    // Keeps the picture as name's tile, in place of one kept before, and
    // lets the least recently used go while the tiles take more than the
    // limit (never the one just kept).
    const CorvaleWzCgCl* Put(const std::string& name, std::unique_ptr<CorvaleWzCgCl> picture);
    void Forget(const std::string& name);
    void Clear();

    std::size_t Count() const { return index_.size(); }
    std::size_t Bytes() const { return bytes_; }
    std::size_t Limit() const { return limit_; }
    // What one tile is counted as: its pixels, its colours, the objects
    // round them and the cache's own bookkeeping.
    static std::size_t CostOf(const std::string& name, const CorvaleWzCgCl& picture);

private:
    struct Entry {
        std::string name;
        std::unique_ptr<CorvaleWzCgCl> picture;
        std::size_t cost;
    };
    void erase(std::list<Entry>::iterator entry);

    std::size_t limit_;
    std::size_t bytes_ = 0;
    std::list<Entry> used_; // most recent first
    std::unordered_map<std::string, std::list<Entry>::iterator> index_;
};

} // namespace gallery
