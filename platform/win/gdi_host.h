// What the host adds to GDI for its tests: not part of Win32. The stand-ins
// of win/gdi.h implement it.
#pragma once

namespace host {

// Live GDI objects, so that tests can prove each one is released exactly
// once. Palette objects may be made, read and freed on any thread.
int LiveGdiObjects();

// Test hook: while set, CreatePalette fails and returns null, as it does on
// Windows when GDI resources run out.
void SetCreatePaletteFails(bool fails);

} // namespace host
