// Picture pairs as the converter sees them: read by the viewer's own loader,
// as pictures of indices and colours.
#pragma once

#include "cgcl/png_file.h"

class CorvaleWzCgCl;

namespace cgcl {

// Exactly what the viewer shows: indices left to right, and the colours of
// the bitmap's palette.
IndexedImage ImageOf(const CorvaleWzCgCl& pair);

// Nearest-neighbour scaling to any size.
IndexedImage Scaled(const IndexedImage& image, int width, int height);

} // namespace cgcl
