// The gallery's decoded tiles, at 1x, bounded by the memory they take: the
// least recently used go first.
#pragma once

#include "image/CorvaleWzCgCl.h"
#include "rtl/file_system.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>

namespace gallery {

// What a tile's two files were just before it was read. A tile kept stays
// good while its files' stamps are the same, if their contents were stamped
// long enough before the read that a write since could not have kept them.
struct TileStamps {
    std::array<std::optional<host::FileStamp>, 2> files;
    // FileClockNow before the files were looked at.
    std::int64_t taken = 0;

    // Whether what is on disk now, as stamped in now, is what was read.
    bool StillHold(const TileStamps& now) const;
};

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
    // Its stamps are kept with it; a tile without any is never vouched for.
    const CorvaleWzCgCl* Put(const std::string& name, std::unique_ptr<CorvaleWzCgCl> picture,
                             const TileStamps& stamps = {});
    // The stamps name's tile was kept with; null when not kept.
    const TileStamps* StampsOf(const std::string& name) const;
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
        TileStamps stamps;
        std::size_t cost;
    };
    void erase(std::list<Entry>::iterator entry);

    std::size_t limit_;
    std::size_t bytes_ = 0;
    std::list<Entry> used_; // most recent first
    std::unordered_map<std::string, std::list<Entry>::iterator> index_;
};

} // namespace gallery
