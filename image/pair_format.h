// The pair's file format beside the two classes that read it: the picture's
// size, how a picture becomes its two files, and the words that tell why two
// files make no picture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace host {
class FolderListing;
}

namespace pair_format {

inline constexpr int kWidth = 176;
inline constexpr int kHeight = 80;
inline constexpr std::size_t kPixelBytes = std::size_t{kWidth} * kHeight;
inline constexpr std::size_t kColourEntries = 256;

// The pixel file of a picture whose indices run left to right, rows top to
// bottom: the same rows, each stored from its right edge to its left.
std::vector<unsigned char> PixelFile(std::span<const std::uint8_t> indices);

// The colour file of up to 256 15-bit words: all 256, big-endian, those not
// given 0 (black).
std::vector<unsigned char> ColourFile(std::span<const unsigned> words);

// The faults found in a pair's files as they are looked at, colour file
// first, each naming its file, joined by "; ". ExaminePair and the loader
// gather them alike, so that both say a fault in the same words.
class PairFaults {
public:
    // What the file system says of one file of the pair (what: "colour file"
    // or "pixel file"): its size when it is a regular file; a fault when it is
    // not one we may read.
    std::optional<std::uint64_t> Examine(const char* what, const std::string& name);
    // A pixel file of bytes bytes: a fault unless that is the picture's size.
    void CheckPixelBytes(const std::string& name, std::uint64_t bytes);
    // Empty when the files showed nothing wrong.
    const std::string& Text() const { return text_; }
    // The first fault in the few words a tile has room for (ShortReason).
    bool WrongSize() const { return wrong_size_; }

private:
    void Add(const std::string& fault);
    std::string text_;
    bool wrong_size_ = false;
};

// What the file system says of a pair's two files, found as the loader
// finds them.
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

// listing, when given, is the listing of path's folder that the caller holds.
PairFacts ExaminePair(const std::string& path, const host::FolderListing* listing = nullptr);

// What a look at a pair's two files, named as the loader finds them, tells
// of whether it would show them. Missing: a file is not there at all, as
// when the listing they were found in is out of date.
enum class PairLook { Valid, NotValid, Missing };

// The same rule as ExaminePair's usable files, with one status query and
// one access check a file, stopping at the first fault: a pixel file of the
// wrong size costs one query.
PairLook LookAtPair(const std::string& pixel_name, const std::string& colour_name);

// Why a pair is not valid, from the faults a look at its files found (the
// loader's PairFaults): those, or, when they show nothing wrong, that the
// files changed under the look. What follows "not valid: " in cgcl's lines.
std::string ReasonFromFaults(const std::string& faults);

// Why a pair is not valid in the few words that fit under its tile: the
// pixel file has the wrong size, or a file cannot be read (missing, not a
// regular file, not ours to read, or changed while read).
inline constexpr const char* kShortWrongSize = "wrong size";
inline constexpr const char* kShortUnreadable = "unreadable";
inline const char* ShortReason(bool wrong_size) {
    return wrong_size ? kShortWrongSize : kShortUnreadable;
}

// The reason from faults as a line of its own must give it, as the viewer's
// stderr does: it names the file at fault, or path when the faults name none.
std::string LineFromFaults(const std::string& path, const std::string& faults);

} // namespace pair_format
