// The 256 colours of one picture, laid out as the logical palette that
// CreatePalette takes, and the palette object made from them.
#pragma once

#include "win/gdi.h"

#include <cstddef>
#include <istream>

class CorvaleColors {
public:
    explicit CorvaleColors(bool ascending);
    ~CorvaleColors();
    CorvaleColors(const CorvaleColors&) = delete;
    CorvaleColors& operator=(const CorvaleColors&) = delete;

    // The first three members are a LOGPALETTE; the record itself is what
    // CreatePalette receives.
    WORD palVersion;
    WORD palNumEntries;
    PALETTEENTRY palPalEntry[256];
    HPALETTE hPalette;

    const LOGPALETTE* AsLogPalette() const { return reinterpret_cast<const LOGPALETTE*>(this); }
};

// Reads up to 256 big-endian 15-bit colours, taking the bytes and leaving the
// stream's state as reading them one get() at a time would. Entries the
// stream does not fill are black; a stream that ran out comes back good.
std::istream& operator>>(std::istream& s, CorvaleColors& colors);

static_assert(offsetof(CorvaleColors, palVersion) == offsetof(LOGPALETTE, palVersion));
static_assert(offsetof(CorvaleColors, palNumEntries) == offsetof(LOGPALETTE, palNumEntries));
static_assert(offsetof(CorvaleColors, palPalEntry) == offsetof(LOGPALETTE, palPalEntry));
static_assert(sizeof(CorvaleColors::palPalEntry) == 256 * 4);
static_assert(offsetof(CorvaleColors, hPalette) >=
              offsetof(CorvaleColors, palPalEntry) + sizeof(CorvaleColors::palPalEntry));
