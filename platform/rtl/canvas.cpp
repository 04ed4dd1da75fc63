#include "rtl/canvas.h"

#include "rtl/fixed_font.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <new>

namespace {

// Fills rows of width pixels, stride apart: the first pixel by pixel, the
// others copied from it, which the C library does many pixels at a time.
void fill_rows(std::uint32_t* first, std::size_t stride, int width, int rows, std::uint32_t rgb) {
    if (width <= 0 || rows <= 0)
        return;
    std::fill_n(first, width, rgb);
    for (int row = 1; row < rows; ++row)
        std::memcpy(first + row * stride, first, sizeof *first * width);
}

} // namespace

TRect Intersect(const TRect& a, const TRect& b) {
    TRect r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
            std::min(a.Bottom, b.Bottom)};
    return r.IsEmpty() ? TRect{} : r;
}

bool AddArea(std::vector<TRect>& areas, const TRect& area) {
    const auto holds = [](const TRect& outer, const TRect& inner) {
        return outer.Left <= inner.Left && outer.Top <= inner.Top && inner.Right <= outer.Right &&
               inner.Bottom <= outer.Bottom;
    };
    if (area.IsEmpty() ||
        std::any_of(areas.begin(), areas.end(), [&](const TRect& a) { return holds(a, area); }))
        return false;
    std::erase_if(areas, [&](const TRect& a) { return holds(area, a); });
    areas.push_back(area);
    return true;
}

namespace host {

namespace {

// What a plain Windows desktop shows when no toolkit gives its own colours.
std::uint32_t default_system_color(int index) {
    switch (index) {
    case 5: // window
        return 0xFFFFFFFF;
    case 8: // window text
        return 0xFF000000;
    case 13: // highlight
        return 0xFF0078D7;
    case 15: // button face
        return 0xFFF0F0F0;
    default:
        return 0xFF808080;
    }
}

std::uint32_t (*system_color)(int) = default_system_color;

bool surface_allocation_fails = false;

TextRenderer* text_renderer = nullptr;

} // namespace

void SetTextRenderer(TextRenderer* renderer) { text_renderer = renderer; }

TextRenderer& CurrentTextRenderer() {
    return text_renderer != nullptr ? *text_renderer : FixedFont();
}

void SetSurfaceAllocationFails(bool fails) { surface_allocation_fails = fails; }

void SetSystemColorResolver(std::uint32_t (*resolver)(int index)) {
    system_color = resolver != nullptr ? resolver : default_system_color;
}

std::uint32_t ColorToRgb(TColor color) {
    const auto c = static_cast<std::uint32_t>(color);
    if ((c & 0xFF000000u) == 0xFF000000u)
        return system_color(static_cast<int>(c & 0xFF));
    return 0xFF000000u | (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
}

void Surface::Resize(int width, int height, std::optional<std::uint32_t> fill) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width == width_ && height == height_)
        return;
    const auto count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    if (surface_allocation_fails && count > pixels_.size())
        throw std::bad_alloc();
    const int keep_w = std::min(width, width_);
    const int keep_h = std::min(height, height_);
    const auto at = [](int y, int w) { return static_cast<std::size_t>(y) * w; };
    // A window that changes back to a size it had, as it does each time the
    // view changes and changes back, finds its memory still there: fresh
    // memory costs a page fault every 4 KB, more than drawing the window.
    // Kept up to a window's worth, or while it is no more than four times
    // what is shown.
    constexpr std::size_t kKept = std::size_t{1} << 22;
    if (count <= pixels_.size() && pixels_.size() <= std::max(4 * count, kKept)) {
        std::uint32_t* p = pixels_.data();
        // Rows move to where the new width puts them, in the order that
        // reads each before it is written over.
        if (width < width_) {
            for (int y = 1; y < keep_h; ++y)
                std::memmove(p + at(y, width), p + at(y, width_), sizeof *p * keep_w);
        } else if (width > width_) {
            for (int y = keep_h - 1; y >= 0; --y) {
                std::memmove(p + at(y, width), p + at(y, width_), sizeof *p * keep_w);
                if (fill)
                    std::fill_n(p + at(y, width) + keep_w, width - keep_w, *fill);
            }
        }
        if (fill)
            fill_rows(p + at(keep_h, width), width, width, height - keep_h, *fill);
    } else {
        // Fresh memory is zeros where it is not filled.
        std::vector<std::uint32_t> pixels(count);
        for (int y = 0; y < keep_h; ++y) {
            std::copy_n(Row(y), keep_w, pixels.data() + at(y, width));
            if (fill)
                std::fill_n(pixels.data() + at(y, width) + keep_w, width - keep_w, *fill);
        }
        if (fill)
            fill_rows(pixels.data() + at(keep_h, width), width, width, height - keep_h, *fill);
        pixels_ = std::move(pixels);
    }
    width_ = width;
    height_ = height;
}

void Surface::Changed(const TRect& area) const {
    if (on_changed && !area.IsEmpty())
        on_changed(area);
}

} // namespace host

namespace {

// The far edge of what starts at from: an offset near the ends of int must
// not overflow it.
int edge(int from, int size) {
    return static_cast<int>(std::min<long long>(static_cast<long long>(from) + size, INT_MAX));
}

} // namespace

std::vector<TRect> TCanvas::visible_parts(const TRect& area) const {
    std::vector<TRect> parts;
    const TRect visible = Intersect(area, Rect(0, 0, surface_.Width(), surface_.Height()));
    if (visible.IsEmpty())
        return parts;
    if (clip_.empty())
        parts.push_back(visible);
    for (const TRect& c : clip_) {
        const TRect part = Intersect(visible, c);
        if (!part.IsEmpty())
            parts.push_back(part);
    }
    return parts;
}

template <class F> void TCanvas::for_each_visible_part(const TRect& area, F&& draw) {
    for (const TRect& part : visible_parts(area)) {
        draw(part);
        surface_.Changed(part);
    }
}

void TCanvas::Draw(int x, int y, TBitmap* bitmap) {
    if (bitmap == nullptr)
        return;
    StretchDraw(Rect(x, y, edge(x, bitmap->Width()), edge(y, bitmap->Height())), bitmap);
}

void TCanvas::StretchDraw(const TRect& rect, TBitmap* bitmap) {
    if (bitmap == nullptr || bitmap->PixelFormat() != pf8bit || bitmap->Width() == 0 ||
        bitmap->Height() == 0 || rect.IsEmpty())
        return;
    // Indices beyond the palette's entries show black.
    std::array<std::uint32_t, 256> lut{};
    lut.fill(0xFF000000u);
    std::array<PALETTEENTRY, 256> entries{};
    const UINT n = GetPaletteEntries(bitmap->Palette(), 0, 256, entries.data());
    for (UINT i = 0; i < n; ++i)
        lut[i] = 0xFF000000u | entries[i].peRed << 16 | entries[i].peGreen << 8 | entries[i].peBlue;
    // The source pixel of an offset into rect, in 64 bits: a wide rect
    // times a wide bitmap overflows int.
    const auto source = [](int offset, int rect_size, int bitmap_size) {
        return static_cast<int>(static_cast<long long>(offset) * bitmap_size / rect_size);
    };
    const int w = rect.Width(), h = rect.Height();
    const bool same_size = w == bitmap->Width() && h == bitmap->Height();
    std::vector<int> columns;
    for_each_visible_part(rect, [&](const TRect& part) {
        if (!same_size) {
            columns.resize(static_cast<std::size_t>(part.Width()));
            for (int col = part.Left; col < part.Right; ++col)
                columns[static_cast<std::size_t>(col - part.Left)] =
                    source(col - rect.Left, w, bitmap->Width());
        }
        for (int row = part.Top; row < part.Bottom; ++row) {
            const auto* src = static_cast<const BYTE*>(
                bitmap->ScanLine(source(row - rect.Top, h, bitmap->Height())));
            std::uint32_t* dst = surface_.Row(row) + part.Left;
            if (same_size) {
                src += part.Left - rect.Left;
                for (int col = part.Left; col < part.Right; ++col)
                    *dst++ = lut[*src++];
            } else {
                for (const int x : columns)
                    *dst++ = lut[src[x]];
            }
        }
    });
}

void TCanvas::FillRect(const TRect& rect) {
    const std::uint32_t rgb = host::ColorToRgb(Brush->Color);
    for_each_visible_part(rect, [&](const TRect& part) {
        fill_rows(surface_.Row(part.Top) + part.Left, surface_.Width(), part.Width(), part.Height(),
                  rgb);
    });
}

void TCanvas::FrameRect(const TRect& rect) {
    if (rect.IsEmpty())
        return;
    FillRect(Rect(rect.Left, rect.Top, rect.Right, rect.Top + 1));
    FillRect(Rect(rect.Left, rect.Bottom - 1, rect.Right, rect.Bottom));
    FillRect(Rect(rect.Left, rect.Top + 1, rect.Left + 1, rect.Bottom - 1));
    FillRect(Rect(rect.Right - 1, rect.Top + 1, rect.Right, rect.Bottom - 1));
}

host::Size TCanvas::TextExtent(const std::string& text) {
    return host::CurrentTextRenderer().Extent(text, font_);
}

void TCanvas::TextOut(int x, int y, const std::string& text) {
    host::TextRenderer& renderer = host::CurrentTextRenderer();
    const host::Size extent = renderer.Extent(text, font_);
    // The renderer draws once into all the parts, since laying out a line
    // costs far more than clipping it.
    const std::vector<TRect> parts =
        visible_parts(Rect(x, y, edge(x, extent.width), edge(y, extent.height)));
    if (parts.empty())
        return;
    renderer.Draw(surface_, x, y, text, font_, parts);
    for (const TRect& part : parts)
        surface_.Changed(part);
}
