#include "win/gdi.h"

#include "win/gdi_host.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <unordered_set>
#include <vector>

struct HPALETTE__ {
    std::vector<PALETTEENTRY> entries;
};

namespace {

// GDI objects may be made and freed on any thread, as on Windows; the table
// of live ones is shared by all of them.
std::mutex live_mutex;

std::unordered_set<const void*>& live_objects() {
    static std::unordered_set<const void*> objects;
    return objects;
}

std::atomic<bool> create_palette_fails = false;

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
    const std::lock_guard lock(live_mutex);
    live_objects().insert(palette);
    return palette;
}

BOOL DeleteObject(HGDIOBJ ho) {
    {
        const std::lock_guard lock(live_mutex);
        if (ho == nullptr || live_objects().erase(ho) == 0)
            return FALSE;
    }
    delete static_cast<HPALETTE__*>(ho);
    return TRUE;
}

UINT GetPaletteEntries(HPALETTE hpal, UINT start, UINT count, PALETTEENTRY* entries) {
    {
        const std::lock_guard lock(live_mutex);
        if (hpal == nullptr || !live_objects().contains(hpal))
            return 0;
    }
    // The entries of a live object never change; only deleting it would.
    if (start >= hpal->entries.size())
        return 0;
    const auto n = static_cast<UINT>(std::min<std::size_t>(count, hpal->entries.size() - start));
    if (entries != nullptr)
        std::memcpy(entries, hpal->entries.data() + start, n * sizeof(PALETTEENTRY));
    return n;
}

namespace host {

int LiveGdiObjects() {
    const std::lock_guard lock(live_mutex);
    return static_cast<int>(live_objects().size());
}

void SetCreatePaletteFails(bool fails) { create_palette_fails = fails; }

} // namespace host
