#include "image/pair_listing.h"

#include "rtl/natural_order.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace pair_format {

namespace {

// MurmurHash64A: a table of many names wants few collisions.
constexpr std::uint64_t kMul = 0xc6a4a7935bd1e995ULL;

std::uint64_t mix(std::uint64_t h, std::uint64_t k) {
    k *= kMul;
    k ^= k >> 47;
    k *= kMul;
    return (h ^ k) * kMul;
}

std::uint64_t hash_bytes(const char* bytes, std::size_t size) {
    std::uint64_t h = 0x9747b28cULL ^ (size * kMul);
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t k;
        std::memcpy(&k, bytes + i, 8);
        h = mix(h, k);
    }
    if (i < size) {
        std::uint64_t k = 0;
        std::memcpy(&k, bytes + i, size - i);
        h = mix(h, k);
    }
    h ^= h >> 47;
    h *= kMul;
    return h ^ (h >> 47);
}

// How many names ahead a table's slot is fetched: enough to cover the wait
// for main memory, few enough to stay in the cache.
constexpr std::size_t kAhead = 16;

} // namespace

std::vector<std::string_view> PairListing::NamesInShownOrder() const {
    std::vector<std::string_view> names = names_;
    std::sort(names.begin(), names.end(),
              [](std::string_view a, std::string_view b) { return host::NaturalLess(a, b); });
    return names;
}

std::optional<PairListing> PairListing::Read(const std::string& folder, std::string_view first,
                                             std::string_view second) {
    return Read(folder, first, second, PairListing());
}

std::optional<PairListing> PairListing::Read(const std::string& folder, std::string_view first,
                                             std::string_view second, PairListing&& recycled) {
    host::FolderReader reader(folder);
    if (!reader.IsOpen())
        return std::nullopt;
    PairListing pairs = std::move(recycled);
    pairs.bytes_.clear();
    pairs.records_.clear();
    pairs.names_.clear();
    pairs.extensions_[0] = first;
    pairs.extensions_[1] = second;
    const std::size_t n = first.size();
    if (const std::uint64_t size = reader.SizeHint(); size > 0) {
        const auto capped = static_cast<std::size_t>(std::min<std::uint64_t>(size, 1u << 26));
        pairs.records_.reserve(capped / 16);
        pairs.bytes_.reserve(capped / 2);
    }
    // Each base is hashed while its name is fresh from the folder.
    std::vector<std::uint64_t>& hashes = pairs.hashes_;
    hashes.clear();
    hashes.reserve(pairs.records_.capacity());
    std::string_view name;
    host::EntryKind type;
    while (reader.Next(name, type)) {
        // A base of at least one byte, and a name that fits a record.
        if (name.size() <= n || name.size() > 0xFFFF)
            continue;
        const int kind = pairs.kind_of(name);
        if (kind < 0)
            continue;
        pairs.records_.push_back(
            {static_cast<std::uint32_t>(pairs.bytes_.size()),
             static_cast<std::uint16_t>(name.size()), type,
             static_cast<unsigned char>(kind + (name.ends_with(pairs.extensions_[kind]) ? 2 : 0))});
        pairs.bytes_.insert(pairs.bytes_.end(), name.begin(), name.end());
        hashes.push_back(hash_bytes(name.data(), name.size() - n));
    }
    if (reader.Failed() != 0) {
        errno = reader.Failed();
        return std::nullopt;
    }
    pairs.index();
    return pairs;
}

int PairListing::kind_of(std::string_view name) const {
    const std::size_t n = extensions_[0].size();
    if (name.size() <= n || name[name.size() - n] != '.')
        return -1;
    // The extensions are a '.' and lower-case letters, which a byte matches
    // in either case when it is that letter with the case bit set.
    const char* tail = name.data() + name.size() - n;
    for (int kind = 0; kind < 2; ++kind) {
        const char* ext = extensions_[kind].data();
        std::size_t i = 1;
        while (i < n && (tail[i] | 0x20) == ext[i])
            ++i;
        if (i == n)
            return kind;
    }
    return -1;
}

void PairListing::index() {
    const std::vector<std::uint64_t>& hashes = hashes_;
    const std::size_t n = extensions_[0].size();
    std::size_t capacity = 16;
    while (capacity < records_.size() + records_.size() / 4)
        capacity *= 2;
    groups_.assign(capacity, Group{});
    const std::size_t mask = capacity - 1;
    for (std::uint32_t i = 0; i < records_.size(); ++i) {
        // Ahead: the slot, and then the name it holds.
        if (i + 2 * kAhead < hashes.size())
            __builtin_prefetch(&groups_[hashes[i + 2 * kAhead] & mask], 1);
        if (i + kAhead < hashes.size())
            __builtin_prefetch(bytes_.data() + groups_[hashes[i + kAhead] & mask].offset);
        const Record& r = records_[i];
        const std::string_view base(bytes_.data() + r.offset, r.size - n);
        const std::uint64_t h = hashes[i];
        const auto tag = static_cast<std::uint32_t>(h >> 32) | 1;
        std::size_t at = h & mask;
        for (;; at = (at + 1) & mask) {
            Group& g = groups_[at];
            if (g.tag == 0) {
                g.tag = tag;
                g.offset = r.offset;
                g.base_size = static_cast<std::uint16_t>(base.size());
                break;
            }
            if (g.tag == tag && g.base_size == base.size() &&
                std::memcmp(bytes_.data() + g.offset, base.data(), base.size()) == 0)
                break;
        }
        Group& g = groups_[at];
        const int kind = r.kind & 1;
        const bool exact = r.kind >= 2;
        if (g.count[kind] < 2)
            ++g.count[kind];
        if (exact || !g.exact[kind]) {
            g.name[kind] = r.offset;
            g.type[kind] = r.type;
        }
        g.exact[kind] = g.exact[kind] || exact;
    }
    // One name for each complete pair: its pixel file as the loader finds
    // it. Every spelling of a base loads those same two files, so a pair
    // listed once per spelling would be stepped onto again and again.
    for (const Group& g : groups_)
        if (g.tag != 0 && complete(g))
            names_.push_back(name_in(g, 0));
    // Their memory stays for the next read into this listing.
    hashes_.clear();
}

bool PairListing::resolves(const Group& group, int kind) {
    // As PairFileResolver does: the name as derived, else its one variant.
    return group.exact[kind] || group.count[kind] == 1;
}

bool PairListing::complete(const Group& group) {
    return resolves(group, 0) && resolves(group, 1) && group.type[0] != host::EntryKind::Folder &&
           group.type[1] != host::EntryKind::Folder;
}

std::string_view PairListing::name_in(const Group& group, int kind) const {
    return {bytes_.data() + group.name[kind], group.base_size + extensions_[0].size()};
}

const PairListing::Group* PairListing::group_of(std::string_view base) const {
    const std::uint64_t h = hash_bytes(base.data(), base.size());
    const auto tag = static_cast<std::uint32_t>(h >> 32) | 1;
    const std::size_t mask = groups_.size() - 1;
    for (std::size_t at = h & mask; groups_[at].tag != 0; at = (at + 1) & mask) {
        const Group& g = groups_[at];
        if (g.tag == tag && g.base_size == base.size() &&
            std::memcmp(bytes_.data() + g.offset, base.data(), base.size()) == 0)
            return &g;
    }
    return nullptr;
}

std::optional<std::string_view> PairListing::Resolve(std::string_view name) const {
    const int kind = kind_of(name);
    if (kind < 0 || !name.ends_with(extensions_[kind]))
        return std::nullopt;
    const Group* g = group_of(name.substr(0, name.size() - extensions_[0].size()));
    if (g == nullptr || !resolves(*g, kind))
        return std::nullopt;
    return name_in(*g, kind);
}

const PairListing::Group* PairListing::pair_of(std::string_view name) const {
    if (kind_of(name) < 0)
        return nullptr;
    const Group* g = group_of(name.substr(0, name.size() - extensions_[0].size()));
    return g != nullptr && resolves(*g, 0) && resolves(*g, 1) ? g : nullptr;
}

std::optional<std::array<std::string_view, 2>>
PairListing::FileNamesOf(std::string_view name) const {
    const Group* g = pair_of(name);
    if (g == nullptr)
        return std::nullopt;
    return std::array{name_in(*g, 0), name_in(*g, 1)};
}

std::optional<host::FolderListing> PairListing::FilesOf(std::string_view name) const {
    const Group* g = pair_of(name);
    if (g == nullptr)
        return std::nullopt;
    return host::FolderListing(
        {{std::string(name_in(*g, 0)), g->type[0]}, {std::string(name_in(*g, 1)), g->type[1]}});
}

} // namespace pair_format
