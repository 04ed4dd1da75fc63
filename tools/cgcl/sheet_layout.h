// Where the tiles of a contact sheet go: a grid of pictures at a whole
// factor, one pixel of background between them and around them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace cgcl {

// The width a sheet's columns fit by default, that of the most common screen.
inline constexpr int kSheetFitWidth = 1920;
// PNG's own bound on either side, in pixels.
inline constexpr std::uint64_t kPngMaxSide = 0x7FFFFFFF;

struct SheetLayout {
    int columns = 0;
    std::uint64_t rows = 0;
    int tile_width = 0;
    int tile_height = 0;
    std::uint64_t width = 0;
    std::uint64_t height = 0;
};

// As many columns of tiles tile_width wide as fit kSheetFitWidth with their
// gaps, and at least one.
int FittingColumns(int tile_width);

// The grid of tiles pictures scaled scale times (at least one picture), in
// columns columns, or as many as fit when columns is 0; never more columns
// than pictures. Nothing, with error set, when it would be larger than a
// PNG can be.
std::optional<SheetLayout> LayOutSheet(std::size_t tiles, int scale, int columns,
                                       std::string& error);

} // namespace cgcl
