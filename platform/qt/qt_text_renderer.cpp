#include "qt/qt_text_renderer.h"

#include <QApplication>
#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QRegion>
#include <QString>

#include <algorithm>
#include <optional>

namespace host {

namespace {

// Beyond any text a window shows; keeps an absurd height from asking the
// font engine for glyphs of millions of pixels.
constexpr int kLargestPixelSize = 2048;

class QtTextRenderer final : public TextRenderer {
public:
    Size Extent(const std::string& text, const TFont& font) override {
        const Font& f = font_for(font);
        return {f.metrics.horizontalAdvance(QString::fromUtf8(text)), f.metrics.height()};
    }

    void Draw(Surface& surface, int x, int y, const std::string& text, const TFont& font,
              const std::vector<TRect>& clip) override {
        if (surface.Width() == 0 || surface.Height() == 0)
            return;
        const Font& f = font_for(font);
        // The surface's rows are 0xFFRRGGBB, as RGB32 lays them out: Qt draws
        // into them where they are.
        QImage image(reinterpret_cast<uchar*>(surface.Row(0)), surface.Width(), surface.Height(),
                     static_cast<qsizetype>(surface.Width()) * 4, QImage::Format_RGB32);
        QPainter painter(&image);
        if (!clip.empty()) {
            // One region, so that where the parts overlap nothing is blended twice.
            QRegion region;
            for (const TRect& r : clip)
                region += QRect(r.Left, r.Top, r.Width(), r.Height());
            painter.setClipRegion(region);
        }
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setFont(f.font);
        painter.setPen(QColor::fromRgb(ColorToRgb(font.Color)));
        painter.drawText(QPoint(x, y + f.metrics.ascent()), QString::fromUtf8(text));
    }

private:
    struct Font {
        QFont font;
        QFontMetrics metrics;
    };

    // The desktop's UI font at the asked height and style; the form's font
    // name is one of another system and is not looked for.
    const Font& font_for(const TFont& font) {
        const QFont desktop = QApplication::font();
        if (cached_ && cached_height_ == font.Height && cached_style_ == font.Style &&
            cached_desktop_ == desktop)
            return *cached_;
        QFont f = desktop;
        const auto has = [&](const char* style) {
            return std::find(font.Style.begin(), font.Style.end(), style) != font.Style.end();
        };
        f.setBold(has("fsBold"));
        f.setItalic(has("fsItalic"));
        f.setUnderline(has("fsUnderline"));
        f.setStrikeOut(has("fsStrikeOut"));
        if (font.Height < 0) {
            // The characters' height is what Qt calls the pixel size.
            f.setPixelSize(static_cast<int>(
                std::min<long long>(-static_cast<long long>(font.Height), kLargestPixelSize)));
        } else if (font.Height > 0) {
            // The cell's height, leading included: the pixel size whose line
            // is no taller.
            const int cell = std::min(font.Height, kLargestPixelSize);
            f.setPixelSize(cell);
            const int line = QFontMetrics(f).height();
            if (line > cell)
                f.setPixelSize(std::max(1, cell * cell / line));
        } else {
            // The desktop's own size, in pixels, since an image has no
            // screen's resolution to turn points into them.
            f.setPixelSize(QFontInfo(desktop).pixelSize());
        }
        cached_.emplace(Font{f, QFontMetrics(f)});
        cached_height_ = font.Height;
        cached_style_ = font.Style;
        cached_desktop_ = desktop;
        return *cached_;
    }

    std::optional<Font> cached_;
    int cached_height_ = 0;
    std::vector<std::string> cached_style_;
    QFont cached_desktop_;
};

} // namespace

std::unique_ptr<TextRenderer> CreateQtTextRenderer() { return std::make_unique<QtTextRenderer>(); }

} // namespace host
