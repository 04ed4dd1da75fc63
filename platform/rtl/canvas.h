// Colours, rectangles and the canvas that draws into a form's surface.
#pragma once

#include "rtl/graphics.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// 0x00BBGGRR, or a system colour: 0xFF000000 plus the system colour index.
using TColor = std::int32_t;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clSystemColor = static_cast<TColor>(0xFF000000);
inline constexpr TColor clWindow = clSystemColor | 5;
inline constexpr TColor clWindowText = clSystemColor | 8;
inline constexpr TColor clHighlight = clSystemColor | 13;
inline constexpr TColor clBtnFace = clSystemColor | 15;

struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    friend bool operator==(const TRect&, const TRect&) = default;
};

inline TRect Rect(int left, int top, int right, int bottom) { return {left, top, right, bottom}; }
TRect Intersect(const TRect& a, const TRect& b);

class TBrush {
public:
    TColor Color = clWhite;
};

namespace host {

// An RGB pixel buffer (0xFFRRGGBB per pixel, rows top down) that a window
// shows. Whoever shows it learns of every change through the listener.
class Surface {
public:
    int Width() const { return width_; }
    int Height() const { return height_; }
    const std::uint32_t* Pixels() const { return pixels_.data(); }
    std::uint32_t Pixel(int x, int y) const {
        return pixels_[static_cast<std::size_t>(y) * width_ + x];
    }
    std::uint32_t* Row(int y) { return pixels_.data() + static_cast<std::size_t>(y) * width_; }

    // Keeps what the old size and the new one share; the rest is filled.
    // Throws std::bad_alloc, and changes nothing, when the memory is not there.
    void Resize(int width, int height, std::uint32_t fill);

    void Changed(const TRect& area) const;
    std::function<void(const TRect&)> on_changed;

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint32_t> pixels_;
};

// Test hook: while set, growing a surface fails as if memory had run out.
void SetSurfaceAllocationFails(bool fails);

// System colours come from the window toolkit when there is one.
void SetSystemColorResolver(std::uint32_t (*resolver)(int index));
std::uint32_t ColorToRgb(TColor color);

} // namespace host

class TCanvas {
public:
    explicit TCanvas(host::Surface& surface) : Brush(&brush_), surface_(surface) {}
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    // Maps every pixel through the bitmap's palette; clipped to the surface.
    void Draw(int x, int y, TBitmap* bitmap);
    // The bitmap over rect, every pixel of rect taking the nearest pixel of
    // the bitmap, never smoothed: at k times the bitmap's size, each bitmap
    // pixel is a k x k block. Clipped as Draw.
    void StretchDraw(const TRect& rect, TBitmap* bitmap);
    void FillRect(const TRect& rect);
    // A line one pixel wide along the inside of rect, in Brush->Color.
    void FrameRect(const TRect& rect);

    TBrush* const Brush;

    // While a paint runs, drawing reaches only the areas being painted.
    void SetClip(std::vector<TRect> areas) { clip_ = std::move(areas); }

private:
    template <class F> void for_each_visible_part(const TRect& area, F&& draw);

    TBrush brush_;
    host::Surface& surface_;
    std::vector<TRect> clip_;
};
