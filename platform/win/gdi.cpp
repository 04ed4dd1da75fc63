#include "gdi.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <unordered_set>
#include <vector>

struct HPALETTE__ {
    std::vector<PALETTEENTRY> entries;
};

namespace {

std::unordered_set<const void*>& live_objects() {
    static std::unordered_set<const void*> objects;
    return objects;
}

bool create_palette_fails = false;

} // namespace

HPALETTE CreatePalette(const LOGPALETTE* plpal) {
    if (plpal == nullptr || plpal->palVersion != 0x300 || plpal->palNumEntries == 0 ||
        create_palette_fails)
        return nullptr;
    auto* palette = new HPALETTE__;
    palette->entries.resize(plpal->palNumEntries);
    // The entries run past the declared one-element array; copy them as bytes.
    const auto* first =
        reinterpret_cast<const std::byte*>(plpal) + offsetof(LOGPALETTE, palPalEntry);
    std::memcpy(palette->entries.data(), first, palette->entries.size() * sizeof(PALETTEENTRY));
    live_objects().insert(palette);
    return palette;
}

BOOL DeleteObject(HGDIOBJ ho) {
    if (ho == nullptr || live_objects().erase(ho) == 0)
        return FALSE;
    delete static_cast<HPALETTE__*>(ho);
    return TRUE;
}

UINT GetPaletteEntries(HPALETTE hpal, UINT start, UINT count, PALETTEENTRY* entries) {
    if (hpal == nullptr || !live_objects().contains(hpal) || start >= hpal->entries.size())
        return 0;
    const auto n = static_cast<UINT>(std::min<std::size_t>(count, hpal->entries.size() - start));
    if (entries != nullptr)
        std::memcpy(entries, hpal->entries.data() + start, n * sizeof(PALETTEENTRY));
    return n;
}

namespace host {

int LiveGdiObjects() { return static_cast<int>(live_objects().size()); }

void SetCreatePaletteFails(bool fails) { create_palette_fails = fails; }

} // namespace host
