// Colours, rectangles and the canvas that draws into a form's surface.
#pragma once

#include "rtl/ansi_string.h"
#include "rtl/graphics.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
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
// Adds area to areas still to be drawn, unless one of them holds it already;
// those it holds go. False when it added nothing.
bool AddArea(std::vector<TRect>& areas, const TRect& area);

class TBrush {
public:
    TColor Color = clWhite;
};

class TFont {
public:
    int Charset = 1; // DEFAULT_CHARSET
    TColor Color = clWindowText;
    // In the pixels of the surface drawn on; negative, the height of the
    // characters without the leading above them, as a form resource gives it.
    int Height = -11;
    AnsiString Name = "MS Sans Serif";
    std::vector<std::string> Style; // fsBold, fsItalic, ...
};

namespace host {

struct Size {
    int width = 0;
    int height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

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

    // Keeps what the old size and the new one share; the rest is filled, or
    // without a fill left as the memory has it, for a caller that paints all
    // of it before it is shown. Throws std::bad_alloc, and changes nothing,
    // when the memory is not there.
    void Resize(int width, int height, std::optional<std::uint32_t> fill);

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

// How text becomes pixels. The window backend sets its own, which draws with
// the desktop's fonts; without one, text comes in a fixed bitmap font of ours
// whose every pixel is known (rtl/fixed_font.h).
class TextRenderer {
public:
    virtual ~TextRenderer() = default;
    // The box the text takes when drawn in that font, in surface pixels.
    virtual Size Extent(const std::string& text, const TFont& font) = 0;
    // Draws the text in font.Color with no background, the top-left corner of
    // its extent at (x, y), changing only pixels inside clip (all, when
    // empty). The text is UTF-8.
    virtual void Draw(Surface& surface, int x, int y, const std::string& text, const TFont& font,
                      const std::vector<TRect>& clip) = 0;
};

// The renderer stays the caller's; null goes back to the fixed font.
void SetTextRenderer(TextRenderer* renderer);
TextRenderer& CurrentTextRenderer();

} // namespace host

class TCanvas {
public:
    explicit TCanvas(host::Surface& surface) : Brush(&brush_), Font(&font_), surface_(surface) {}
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
    // UTF-8 text (as host::ShownName gives a name) in Font->Color with no
    // background, the top-left corner of its extent at (x, y); clipped as
    // Draw is.
    void TextOut(int x, int y, const std::string& text);
    host::Size TextExtent(const std::string& text);
    int TextWidth(const std::string& text) { return TextExtent(text).width; }
    int TextHeight(const std::string& text) { return TextExtent(text).height; }

    TBrush* const Brush;
    // The form copies its own Font in before every paint.
    TFont* const Font;

    // While a paint runs, drawing reaches only the areas being painted.
    void SetClip(std::vector<TRect> areas) { clip_ = std::move(areas); }

private:
    // The parts of the area inside the surface and the clip.
    std::vector<TRect> visible_parts(const TRect& area) const;
    template <class F> void for_each_visible_part(const TRect& area, F&& draw);

    TBrush brush_;
    TFont font_;
    host::Surface& surface_;
    std::vector<TRect> clip_;
};
