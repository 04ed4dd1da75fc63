/*
 * Sizes the grid in order: tile, columns, rows, then the two sides. The sides are 64-bit, so one
 * beyond PNG's bound can still be compared and named in the error.
 */
#include "cgcl/sheet_layout.h"

#include "image/pair_format.h"

#include <algorithm>

namespace cgcl {

namespace {

// One pixel of background before each tile, and one after the last.
constexpr std::uint64_t kGap = 1;

// Three tiles of 80 pixels take 3 * 81 + 1 = 244.
std::uint64_t span(std::uint64_t tiles, int tile) { return tiles * (tile + kGap) + kGap; }

} // namespace

int FittingColumns(int tile_width) {
    // The closing gap comes off first, then a column costs its tile and one gap: at a width of
    // 100, 1919 / 101 = 19 columns, spanning 1920.
    const auto fit = (kSheetFitWidth - kGap) / (static_cast<std::uint64_t>(tile_width) + kGap);
    return static_cast<int>(std::max<std::uint64_t>(1, fit));
}

std::optional<SheetLayout> LayOutSheet(std::size_t tiles, int scale, int columns,
                                       std::string& error) {
    SheetLayout layout;
    layout.tile_width = pair_format::kWidth * scale;
    layout.tile_height = pair_format::kHeight * scale;
    const std::uint64_t wanted =
        columns > 0 ? static_cast<std::uint64_t>(columns) : FittingColumns(layout.tile_width);
    // The lower bound of 1 keeps the division below from dividing by zero when tiles is 0.
    layout.columns = static_cast<int>(std::clamp<std::uint64_t>(tiles, 1, wanted));
    // Rounds up: 21 tiles in 10 columns give (21 + 9) / 10 = 3 rows.
    layout.rows = (std::max<std::uint64_t>(tiles, 1) + layout.columns - 1) / layout.columns;
    layout.width = span(static_cast<std::uint64_t>(layout.columns), layout.tile_width);
    layout.height = span(layout.rows, layout.tile_height);
    if (layout.width > kPngMaxSide || layout.height > kPngMaxSide) {
        error = "a sheet of " + std::to_string(tiles) + " pictures in " +
                std::to_string(layout.columns) + " columns would be " +
                std::to_string(layout.width) + " x " + std::to_string(layout.height) +
                " pixels, larger than a PNG can be (" + std::to_string(kPngMaxSide) +
                " each way); give more --columns or a smaller --scale";
        return std::nullopt;
    }
    return layout;
}

} // namespace cgcl
