// Picture pairs as the converter sees them: read by the viewer's own loader,
// and described from what the file system says of their two files.
#pragma once

#include "png_file.h"

#include <cstdint>
#include <optional>
#include <string>

class CorvaleWzCgCl;

namespace host {
class FolderListing;
}

namespace cgcl {

inline constexpr int kWidth = 176;
inline constexpr int kHeight = 80;

struct PairFacts {
    std::string colour_name;
    std::string pixel_name;
    // Sizes of the files that are regular files.
    std::optional<std::uint64_t> colour_bytes;
    std::optional<std::uint64_t> pixel_bytes;
    // A regular file we may read; the pixel file also of exactly the
    // picture's size. A thumbnail can do without the colours, not the pixels.
    bool colour_usable = false;
    bool pixel_usable = false;
    // Entries the colour file defines: min(256, size / 2).
    int colours = 0;
    // Why a pair is not valid, as far as stat and access tell; empty when
    // they see nothing wrong.
    std::string problems;
};

// The files are found as the loader finds them; listing, when given, is the
// listing of path's folder that the caller holds.
PairFacts ExaminePair(const std::string& path, const host::FolderListing* listing = nullptr);

// The reason to give for a pair the loader found not valid.
std::string ReasonNotValid(const PairFacts& facts);

// Exactly what the viewer shows: indices left to right, and the colours of
// the bitmap's palette.
IndexedImage ImageOf(const CorvaleWzCgCl& pair);

// Nearest-neighbour scaling to any size.
IndexedImage Scaled(const IndexedImage& image, int width, int height);

} // namespace cgcl
