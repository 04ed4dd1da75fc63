/*
 * Works out where tiles and their names stand in a grid whose column count the constructor fixes
 * from the width; the other methods derive from that count and the metrics. Rectangles and points
 * are in the content's coordinates, so callers take the scroll position off before drawing and add
 * it before a hit test. The free function at the end fits a name to its tile's width.
 */
#include "app/gallery_layout.h"

#include "image/pair_format.h"

#include <algorithm>
#include <vector>

namespace gallery {

Layout::Layout(int width, int count, const Metrics& metrics)
    : count_(std::max(count, 0)), m_(metrics), tile_width_(pair_format::kWidth * metrics.block),
      tile_height_(pair_format::kHeight * metrics.block) {
    // The gap left of the first column comes off first, then each column takes a tile and a gap:
    // width 1000, gap 8 and tiles of 320 give 992 / 328 = 3. At least one, since other methods
    // divide by it.
    columns_ = std::max(1, (width - m_.gap) / (tile_width_ + m_.gap));
}

int Layout::RowHeight() const { return tile_height_ + m_.name_height + m_.gap; }

int Layout::ContentHeight() const { return m_.gap + Rows() * RowHeight(); }

TRect Layout::Tile(int index) const {
    const int left = m_.gap + index % columns_ * (tile_width_ + m_.gap);
    const int top = m_.gap + index / columns_ * RowHeight();
    return Rect(left, top, left + tile_width_, top + tile_height_);
}

TRect Layout::Name(int index) const {
    const TRect tile = Tile(index);
    return Rect(tile.Left, tile.Bottom, tile.Right, tile.Bottom + m_.name_height);
}

std::optional<int> Layout::IndexAt(int x, int y) const {
    if (x < m_.gap || y < m_.gap)
        return std::nullopt;
    const int column = (x - m_.gap) / (tile_width_ + m_.gap);
    const int row = (y - m_.gap) / RowHeight();
    // A remainder past the tile is the gap beside or below it; the name counts as part of the
    // tile.
    if (column >= columns_ || (x - m_.gap) % (tile_width_ + m_.gap) >= tile_width_ ||
        (y - m_.gap) % RowHeight() >= tile_height_ + m_.name_height)
        return std::nullopt;
    const long long index = 1LL * row * columns_ + column;
    if (index >= count_)
        return std::nullopt;
    return static_cast<int>(index);
}

int Layout::RowsPerScreen(int view_height) const {
    return std::max(1, (view_height - m_.gap) / RowHeight());
}

int Layout::FirstShown(int position) const {
    const int row = std::max(0, position - m_.gap) / RowHeight();
    return std::min(count_, row * columns_);
}

int Layout::EndShown(int position, int view_height) const {
    const int bottom = position + view_height;
    // Rounded up, so a row showing one pixel counts: gap 8, row height 100 and bottom 209 give 300
    // / 100 = 3.
    const int rows = std::max(0, (bottom - m_.gap + RowHeight() - 1) / RowHeight());
    return static_cast<int>(std::min<long long>(count_, 1LL * rows * columns_));
}

int Layout::PositionShowing(int index, int position, int view_height) const {
    if (count_ == 0)
        return 0;
    const TRect tile = Tile(std::clamp(index, 0, count_ - 1));
    // The tile with its name and the gaps either side.
    const int top = tile.Top - m_.gap;
    const int bottom = tile.Bottom + m_.name_height + m_.gap;
    // A tile too tall for the view is aligned by its top.
    if (top < position || bottom - top > view_height)
        return std::max(0, top);
    if (bottom > position + view_height)
        return bottom - view_height;
    return position;
}

std::string ShortenedInTheMiddle(const std::string& text, int width,
                                 const std::function<int(const std::string&)>& width_of) {
    if (width_of(text) <= width)
        return text;
    // Where each character starts: continuation bytes are 10xxxxxx.
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            starts.push_back(i);
    const auto kept = [&](std::size_t n) {
        // The head takes the odd character: 5 kept are 3 and 2.
        const std::size_t head = (n + 1) / 2, tail = n / 2;
        const std::size_t tail_from = tail == 0 ? text.size() : starts[starts.size() - tail];
        return text.substr(0, head < starts.size() ? starts[head] : text.size()) + "\xE2\x80\xA6" +
               text.substr(tail_from);
    };
    // The most characters that fit with the ellipsis: fewer never grow wider.
    std::size_t low = 0, high = starts.empty() ? 0 : starts.size() - 1;
    while (low < high) {
        // Rounded up, or low = mid would repeat forever once high is low + 1.
        const std::size_t mid = (low + high + 1) / 2;
        if (width_of(kept(mid)) <= width)
            low = mid;
        else
            high = mid - 1;
    }
    return kept(low);
}

} // namespace gallery
