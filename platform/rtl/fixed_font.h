// The text renderer used when no window backend sets one: a bitmap font of
// our own, the same on every system, so that tests can pin the pixels text
// leaves. Printable ASCII has glyphs; any other character, and each byte that
// is not part of valid UTF-8, shows as a hollow box of the glyph's size.
#pragma once

#include "rtl/canvas.h"

namespace host {

// At scale 1 a glyph is 5 x 7 pixels in the top-left of a 6 x 8 cell, so one
// column and one row stay empty between neighbours.
inline constexpr int kFixedGlyphWidth = 5;
inline constexpr int kFixedGlyphHeight = 7;
inline constexpr int kFixedCellWidth = 6;
inline constexpr int kFixedCellHeight = 8;

// Every glyph pixel becomes a square of this side: the font's pixel height
// over the cell's, rounded down, at least 1.
int FixedFontScale(const TFont& font);

TextRenderer& FixedFont();

} // namespace host
