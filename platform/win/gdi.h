// GDI palette objects: the only GDI objects the viewer creates. On Windows
// they are the system's; elsewhere the stand-ins below. The tests' hooks are
// in win/gdi_host.h.
#pragma once

#include "win/win_types.h"

#if !defined(_WIN32)

#include <cstddef>

struct PALETTEENTRY {
    BYTE peRed;
    BYTE peGreen;
    BYTE peBlue;
    BYTE peFlags;
};

// Variable-length record: palNumEntries entries follow the header in memory.
struct LOGPALETTE {
    WORD palVersion;
    WORD palNumEntries;
    PALETTEENTRY palPalEntry[1];
};

static_assert(sizeof(PALETTEENTRY) == 4);
static_assert(offsetof(LOGPALETTE, palPalEntry) == 4);

// Copies palNumEntries entries into a new palette object. Returns null for a
// record that is not version 0x300 or has no entries.
HPALETTE CreatePalette(const LOGPALETTE* plpal);

// Frees a GDI object. Returns FALSE, and does nothing, for null or for a
// handle that is not a live object (such as one already deleted).
BOOL DeleteObject(HGDIOBJ ho);

// Copies up to count entries from index start; returns how many were copied.
UINT GetPaletteEntries(HPALETTE hpal, UINT start, UINT count, PALETTEENTRY* entries);

#endif
