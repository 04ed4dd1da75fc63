// Where the gallery's tiles are: a grid of pictures at a whole factor, each
// with its name beneath, in the surface's device pixels, before scrolling.
#pragma once

#include "rtl/canvas.h"

#include <functional>
#include <optional>
#include <string>

namespace gallery {

struct Metrics {
    // Device pixels a picture pixel: host::BlockSize(factor, ratio).
    int block = 1;
    // Between tiles and around them.
    int gap = 8;
    // The line of a tile's name beneath it.
    int name_height = 16;
};

class Layout {
public:
    // A grid of count tiles for an area width device pixels wide; at least
    // one column, however narrow the area.
    Layout(int width, int count, const Metrics& metrics);

    int Count() const { return count_; }
    int Columns() const { return columns_; }
    int Rows() const { return (count_ + columns_ - 1) / columns_; }
    // From one tile's top to the next row's.
    int RowHeight() const;
    // All the rows with the gaps around them.
    int ContentHeight() const;
    // The picture of tile index, and the line of its name.
    TRect Tile(int index) const;
    TRect Name(int index) const;
    // The tile whose picture or name holds the point; nothing in a gap.
    std::optional<int> IndexAt(int x, int y) const;
    // The rows that fit whole in a view of that height, at least one.
    int RowsPerScreen(int view_height) const;
    // The first and one past the last tile that a view of that height shows
    // from position, even in part.
    int FirstShown(int position) const;
    int EndShown(int position, int view_height) const;
    // The position nearest to position at which index shows whole (or from
    // its top, when the view is lower than a row).
    int PositionShowing(int index, int position, int view_height) const;

private:
    int count_;
    int columns_;
    Metrics m_;
    int tile_width_;
    int tile_height_;
};

// text as it fits width, by width_of: whole, or with characters of its
// middle left out for an ellipsis, as many of its start and its end kept as
// fit. text is UTF-8; only whole characters are left out.
std::string ShortenedInTheMiddle(const std::string& text, int width,
                                 const std::function<int(const std::string&)>& width_of);

} // namespace gallery
