// The GVariant database format: a 24-byte header ("GVariant", a version, and
// where the root table lies), then hash tables of items, each naming its key
// as the part after its parent's key. Every number of the tables is little
// endian; a file written on a big-endian machine differs only in the byte
// order of its values, which for a string is none.
#include "desktop/dconf_database.h"

#include <algorithm>
#include <cstdint>

namespace host {

namespace {

constexpr std::size_t kHeaderSize = 24;
constexpr std::size_t kItemSize = 24;
constexpr std::uint32_t kNoParent = 0xffffffffu;

std::uint32_t le32(std::string_view bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 4; i-- > 0;)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

std::uint16_t le16(std::string_view bytes, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                      static_cast<unsigned char>(bytes[at + 1]) << 8);
}

// The bytes from START to END of the file, where they lie within it.
std::optional<std::string_view> region(std::string_view file, std::uint32_t start,
                                       std::uint32_t end) {
    if (start > end || end > file.size())
        return std::nullopt;
    return file.substr(start, end - start);
}

// The format's hash of a key: each byte taken as a signed char.
std::uint32_t key_hash(std::string_view key) {
    std::uint32_t hash = 5381;
    for (const char c : key)
        hash = hash * 33 + static_cast<std::uint32_t>(static_cast<signed char>(c));
    return hash;
}

class HashTable {
public:
    HashTable(std::string_view file, std::string_view table) : file_(file) {
        if (table.size() < 8)
            return;
        // The top five bits of the first word are the bloom filter's shift.
        const std::uint64_t bloom_words = le32(table, 0) & ((1u << 27) - 1);
        const std::uint64_t buckets = le32(table, 4);
        const std::uint64_t buckets_at = 8 + bloom_words * 4;
        const std::uint64_t items_at = buckets_at + buckets * 4;
        if (items_at > table.size())
            return;
        buckets_ = table.substr(buckets_at, buckets * 4);
        items_ = table.substr(items_at);
        n_buckets_ = static_cast<std::uint32_t>(buckets);
        n_items_ = static_cast<std::uint32_t>(items_.size() / kItemSize);
    }

    // The item named KEY, by its offset in items_. The bloom filter only
    // says sooner that a key is absent, so it is not read.
    std::optional<std::size_t> find(std::string_view key) const {
        if (n_buckets_ == 0 || n_items_ == 0)
            return std::nullopt;
        const std::uint32_t hash = key_hash(key);
        const std::uint32_t bucket = hash % n_buckets_;
        std::uint32_t item = le32(buckets_, std::size_t{bucket} * 4);
        const std::uint32_t end =
            bucket + 1 == n_buckets_
                ? n_items_
                : std::min(le32(buckets_, (std::size_t{bucket} + 1) * 4), n_items_);
        for (; item < end; ++item)
            if (le32(items_, item * kItemSize) == hash && named(item, key))
                return item * kItemSize;
        return std::nullopt;
    }

    std::string_view items() const { return items_; }

private:
    // Whether ITEM's key, with those of its parents before it, is KEY. Each
    // step takes a part of KEY that is not empty, so a loop of parents ends.
    bool named(std::uint32_t item, std::string_view key) const {
        std::size_t rest = key.size();
        for (;;) {
            const std::size_t at = item * kItemSize;
            const std::uint32_t start = le32(items_, at + 8);
            const std::uint16_t size = le16(items_, at + 12);
            if (start > file_.size() || size > file_.size() - start || size > rest)
                return false;
            rest -= size;
            if (file_.substr(start, size) != key.substr(rest, size))
                return false;
            const std::uint32_t parent = le32(items_, at + 4);
            if (rest == 0 && parent == kNoParent)
                return true;
            if (parent >= n_items_ || size == 0)
                return false;
            item = parent;
        }
    }

    std::string_view file_;
    std::string_view buckets_;
    std::string_view items_;
    std::uint32_t n_buckets_ = 0;
    std::uint32_t n_items_ = 0;
};

// A value is a serialised variant: the value's bytes, a zero byte and its
// type. A string's bytes end in its one zero byte.
std::optional<std::string> variant_string(std::string_view variant) {
    const std::size_t type_at = variant.rfind('\0');
    if (type_at == std::string_view::npos || variant.substr(type_at + 1) != "s")
        return std::nullopt;
    const std::string_view value = variant.substr(0, type_at);
    if (value.empty() || value.find('\0') != value.size() - 1)
        return std::nullopt;
    return std::string(value.substr(0, value.size() - 1));
}

} // namespace

std::optional<std::string> DconfString(std::string_view database, std::string_view key) {
    if (database.size() < kHeaderSize)
        return std::nullopt;
    const std::string_view signature = database.substr(0, 8);
    if ((signature != "GVariant" && signature != "raVGtnai") || le32(database, 8) != 0)
        return std::nullopt;
    const auto root = region(database, le32(database, 16), le32(database, 20));
    if (!root)
        return std::nullopt;
    const HashTable table(database, *root);
    const auto item = table.find(key);
    if (!item || table.items()[*item + 14] != 'v')
        return std::nullopt;
    const auto value =
        region(database, le32(table.items(), *item + 16), le32(table.items(), *item + 20));
    if (!value)
        return std::nullopt;
    return variant_string(*value);
}

} // namespace host
