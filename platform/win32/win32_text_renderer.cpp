/*
 * Measures text and paints it onto a surface, with GDI used only to produce coverage and the
 * colour mixed in here. Measuring and drawing both go through select() first, so they work with
 * the same cached font in one memory DC. Drawing cuts the clip to the surface, renders the text
 * into a temporary bitmap that spans what is left, then blends the bitmap into the surface part by
 * part.
 */
#include "win32/win32_text_renderer.h"

#include "win32/win32_window.h"

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

namespace host {

namespace {

// One channel of ink laid over one of the surface with this coverage (0-255).
std::uint32_t blend(std::uint32_t under, std::uint32_t ink, std::uint32_t coverage) {
    // The 127 makes the division round to nearest. Coverage 0 gives back under and 255 gives ink
    // exactly; under 200, ink 100 and coverage 64 give 44727 / 255, so 175.
    return (under * (255 - coverage) + ink * coverage + 127) / 255;
}

class Win32TextRenderer final : public TextRenderer {
public:
    Win32TextRenderer() : dc_(CreateCompatibleDC(nullptr)) {}
    ~Win32TextRenderer() override {
        // The DC goes first, so that the font is no longer selected anywhere when it is deleted.
        if (dc_ != nullptr)
            DeleteDC(dc_);
        if (font_ != nullptr)
            DeleteObject(font_);
    }
    Win32TextRenderer(const Win32TextRenderer&) = delete;
    Win32TextRenderer& operator=(const Win32TextRenderer&) = delete;

    Size Extent(const std::string& text, const TFont& font) override {
        select(font);
        // The line's height even for no text, which GDI measures as nothing.
        TEXTMETRICW metrics{};
        GetTextMetricsW(dc_, &metrics);
        const std::wstring w = WideFromUtf8(text);
        SIZE size{};
        if (!w.empty() && !GetTextExtentPoint32W(dc_, w.c_str(), static_cast<int>(w.size()), &size))
            size.cx = 0;
        return {static_cast<int>(size.cx), static_cast<int>(metrics.tmHeight)};
    }

    void Draw(Surface& surface, int x, int y, const std::string& text, const TFont& font,
              const std::vector<TRect>& clip) override {
        const TRect whole = Rect(0, 0, surface.Width(), surface.Height());
        std::vector<TRect> parts;
        TRect box;
        // An empty clip list means the whole surface. Cutting each part to the surface also keeps
        // the row and column loops below within its pixels.
        for (const TRect& c : clip.empty() ? std::vector<TRect>{whole} : clip) {
            const TRect part = Intersect(c, whole);
            if (part.IsEmpty())
                continue;
            parts.push_back(part);
            box = box.IsEmpty()
                      ? part
                      : Rect(std::min(box.Left, part.Left), std::min(box.Top, part.Top),
                             std::max(box.Right, part.Right), std::max(box.Bottom, part.Bottom));
        }
        if (box.IsEmpty())
            return;
        // White text on black in a DIB of the box: each channel's value is
        // the ink's coverage there, grey or, with ClearType, per subpixel.
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = box.Width();
        // A negative height makes the rows run top-down like the surface's. At 32 bits they need
        // no padding, so in a box with top 10 and width 50, row 12 starts at index 100.
        info.bmiHeader.biHeight = -box.Height();
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        const HBITMAP dib = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (dib == nullptr || bits == nullptr)
            return;
        const HGDIOBJ old_bitmap = SelectObject(dc_, dib);
        select(font);
        SetBkMode(dc_, TRANSPARENT);
        SetTextColor(dc_, RGB(255, 255, 255));
        const std::wstring w = WideFromUtf8(text);
        // Wherever the text lies: GDI takes 32-bit offsets, and the canvas
        // asks only for text that reaches the surface.
        TextOutW(dc_, x - box.Left, y - box.Top, w.c_str(), static_cast<int>(w.size()));
        // GDI may batch its drawing; the pixels can be read directly only once the batch is
        // flushed.
        GdiFlush();

        const std::uint32_t ink = ColorToRgb(font.Color);
        const auto* coverage = static_cast<const std::uint32_t*>(bits);
        // Clip parts may overlap, and a pixel blended twice would come out too heavy. With parts
        // over columns 0-10 and 5-15, column 7 is blended for the first and skipped for the
        // second.
        std::vector<bool> done(static_cast<std::size_t>(box.Width()) * box.Height());
        for (const TRect& part : parts)
            for (int row = part.Top; row < part.Bottom; ++row) {
                std::uint32_t* dst = surface.Row(row);
                const std::size_t from = static_cast<std::size_t>(row - box.Top) * box.Width();
                for (int col = part.Left; col < part.Right; ++col) {
                    const std::size_t i = from + (col - box.Left);
                    const std::uint32_t c = coverage[i] & 0xFFFFFF;
                    if (done[i] || c == 0)
                        continue;
                    done[i] = true;
                    std::uint32_t out = 0xFF000000u;
                    for (int shift = 0; shift <= 16; shift += 8)
                        out |=
                            blend(dst[col] >> shift & 0xFF, ink >> shift & 0xFF, c >> shift & 0xFF)
                            << shift;
                    dst[col] = out;
                }
            }
        // A bitmap cannot be deleted while a DC has it selected, so the old one goes back first.
        SelectObject(dc_, old_bitmap);
        DeleteObject(dib);
    }

private:
    // The desktop's message font, at the asked height (GDI's own meaning:
    // negative, the characters' height; positive, the cell's) and style;
    // the form's font name is not looked for.
    void select(const TFont& font) {
        // Colour is not part of the key: Draw applies it while blending, so a change of colour
        // alone reuses the font.
        if (font_ == nullptr || font.Height != height_ || font.Style != style_) {
            NONCLIENTMETRICSW metrics{};
            metrics.cbSize = sizeof metrics;
            LOGFONTW logical{};
            if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
                logical = metrics.lfMessageFont;
            else
                GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof logical, &logical);
            const auto has = [&](const char* style) {
                return std::find(font.Style.begin(), font.Style.end(), style) != font.Style.end();
            };
            // Height 0 keeps the message font's own height.
            if (font.Height != 0)
                logical.lfHeight = font.Height;
            logical.lfWeight = has("fsBold") ? FW_BOLD : FW_NORMAL;
            logical.lfItalic = has("fsItalic");
            logical.lfUnderline = has("fsUnderline");
            logical.lfStrikeOut = has("fsStrikeOut");
            const HFONT made = CreateFontIndirectW(&logical);
            if (made == nullptr)
                return;
            // The new font replaces the old in the DC before the old is deleted. The key is stored
            // only after success, so a failed creation leaves the previous font selected and is
            // tried again at the next call.
            SelectObject(dc_, made);
            if (font_ != nullptr)
                DeleteObject(font_);
            font_ = made;
            height_ = font.Height;
            style_ = font.Style;
        }
        SelectObject(dc_, font_);
    }

    HDC dc_;
    HFONT font_ = nullptr;
    int height_ = 0;
    std::vector<std::string> style_;
};

} // namespace

std::unique_ptr<TextRenderer> CreateWin32TextRenderer() {
    return std::make_unique<Win32TextRenderer>();
}

} // namespace host
