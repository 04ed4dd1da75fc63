// Text on the canvas in the fixed font the layer draws with when no window
// backend sets a renderer: glyphs pixel for pixel, boxes for what has no
// glyph, the extent, the colour, and clipping to the surface and to a paint.
#include "rtl/canvas.h"
#include "rtl/fixed_font.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kBackground = 0xFF102030;
constexpr std::uint32_t kInk = 0xFF0080FF; // TColor 0xFF8000

struct Canvas {
    Canvas(int width, int height) : canvas(surface) {
        surface.Resize(width, height, kBackground);
        canvas.Font->Color = 0xFF8000;
    }
    // The surface as rows of '#' (ink), '.' (background) and '?' (anything else).
    std::vector<std::string> Picture() const {
        std::vector<std::string> rows;
        for (int y = 0; y < surface.Height(); ++y) {
            std::string row;
            for (int x = 0; x < surface.Width(); ++x) {
                const std::uint32_t p = surface.Pixel(x, y);
                row += p == kInk ? '#' : p == kBackground ? '.' : '?';
            }
            rows.push_back(row);
        }
        return rows;
    }
    host::Surface surface;
    TCanvas canvas;
};

using Picture = std::vector<std::string>;

TEST(TextOut, DrawsTheFixedFontsGlyphsWhereAsked) {
    const struct {
        const char* text;
        int x, y, height;
        Picture picture;
    } cases[] = {
        {"A",
         1,
         1,
         -11,
         {"........", "..###...", ".#...#..", ".#...#..", ".#####..", ".#...#..", ".#...#..",
          ".#...#..", "........"}},
        {"Hi",
         0,
         0,
         -11,
         {"#...#...#...", "#...#.......", "#...#..##...", "#####...#...", "#...#...#...",
          "#...#...#...", "#...#..###..", "............"}},
        // Every glyph pixel a 2 x 2 block at twice the cell's height.
        {"-",
         0,
         0,
         -16,
         {"............", "............", "............", "............", "............",
          "............", "##########..", "##########..", "............", "............",
          "............", "............", "............", "............", "............",
          "............"}},
        // Only printable ASCII has a glyph: an e with an acute accent, a
        // Japanese character and a control character are each a hollow box.
        {"\xC3\xA9\xE6\x97\xA5\t",
         0,
         0,
         -11,
         {"#####.#####.#####.", "#...#.#...#.#...#.", "#...#.#...#.#...#.", "#...#.#...#.#...#.",
          "#...#.#...#.#...#.", "#...#.#...#.#...#.", "#####.#####.#####.", ".................."}},
    };
    for (const auto& c : cases) {
        const int width = static_cast<int>(c.picture[0].size());
        Canvas t(width, static_cast<int>(c.picture.size()));
        t.canvas.Font->Height = c.height;
        t.canvas.TextOut(c.x, c.y, c.text);
        EXPECT_EQ(t.Picture(), c.picture) << c.text;
    }
}

TEST(TextOut, TheExtentCountsCharactersAndEveryByteOfBrokenUtf8) {
    const struct {
        const char* text;
        int height;
        int width, rows;
    } cases[] = {
        {"", -11, 0, 8},
        {"A", -11, 6, 8},
        {"01_02", -12, 30, 8},
        {"01_02", -16, 60, 16},
        {"A", 24, 18, 24}, // a positive height is the cell's
        {"A", 0, 6, 8},
        {"A", INT_MIN, 6 << 16, 8 << 16}, // absurd, but no overflow
        {"\xC3\xA9", -11, 6, 8},
        {"\xE6\x97\xA5\xE6\x9C\xAC", -11, 12, 8},
        {"\xF0\x9F\x98\x80", -11, 6, 8},
        {"\xFF\xFE", -11, 12, 8},
        {"\xE6\x97", -11, 12, 8},         // cut short: each byte on its own
        {"\xC0\x80", -11, 12, 8},         // overlong
        {"\xE0\x80\x80", -11, 18, 8},     // overlong
        {"\xED\xA0\x80", -11, 18, 8},     // a surrogate
        {"\xF4\x90\x80\x80", -11, 24, 8}, // beyond U+10FFFF
        {"\xE6\x97"
         "A",
         -11, 18, 8},
    };
    for (const auto& c : cases) {
        Canvas t(1, 1);
        t.canvas.Font->Height = c.height;
        EXPECT_EQ(t.canvas.TextExtent(c.text), (host::Size{c.width, c.rows})) << c.text;
        EXPECT_EQ(t.canvas.TextWidth(c.text), c.width) << c.text;
        EXPECT_EQ(t.canvas.TextHeight(c.text), c.rows) << c.text;
    }
}

TEST(TextOut, InkComesFromTheFontsColourSystemColoursIncluded) {
    Canvas t(6, 8);
    t.canvas.Font->Color = clWindowText;
    host::SetSystemColorResolver([](int index) { return 0xFF000000u | std::uint32_t(index); });
    t.canvas.TextOut(0, 0, "|");
    host::SetSystemColorResolver(nullptr);
    EXPECT_EQ(t.surface.Pixel(2, 0), 0xFF000008u);
    EXPECT_EQ(t.surface.Pixel(1, 0), kBackground) << "text has no background";
}

TEST(TextOut, ClipsToTheSurfaceWhereverTheOffsetPoints) {
    // "#" at scale 1 is 5 x 7; drawn at (x, y) on a 4 x 4 surface.
    const char* const glyph[] = {".#.#.", ".#.#.", "#####", ".#.#.", "#####", ".#.#.", ".#.#."};
    const struct {
        int x, y;
    } offsets[] = {{0, 0},       {-2, -3},     {3, 3},       {-5, 0},
                   {4, 0},       {0, -7},      {INT_MAX, 0}, {0, INT_MAX},
                   {INT_MIN, 0}, {0, INT_MIN}, {-3, 2},      {INT_MAX - 1, INT_MAX - 1}};
    for (const auto& o : offsets) {
        Canvas t(4, 4);
        int changes = 0;
        t.surface.on_changed = [&](const TRect&) { ++changes; };
        t.canvas.TextOut(o.x, o.y, "#");
        Picture expected(4, "....");
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                const long long gx = static_cast<long long>(x) - o.x;
                const long long gy = static_cast<long long>(y) - o.y;
                if (gx >= 0 && gx < 5 && gy >= 0 && gy < 7 && glyph[gy][gx] == '#')
                    expected[y][x] = '#';
            }
        EXPECT_EQ(t.Picture(), expected) << o.x << ", " << o.y;
        // The cell is 6 x 8: what it covers of the surface is reported.
        const bool visible = o.x > -6 && o.x < 4 && o.y > -8 && o.y < 4;
        EXPECT_EQ(changes, visible ? 1 : 0) << o.x << ", " << o.y;
    }
}

TEST(TextOut, DrawsOnlyInsideThePaintsClipAndReportsEachPart) {
    Canvas t(12, 8);
    std::vector<TRect> changed;
    t.surface.on_changed = [&](const TRect& area) { changed.push_back(area); };
    // Two overlapping parts and one the text does not reach.
    t.canvas.SetClip({Rect(0, 0, 3, 8), Rect(2, 0, 4, 2), Rect(0, 7, 12, 8)});
    t.canvas.TextOut(0, 0, "HH");
    t.canvas.SetClip({});
    const Picture expected = {"#...........", "#...........", "#...........", "###.........",
                              "#...........", "#...........", "#...........", "............"};
    EXPECT_EQ(t.Picture(), expected);
    EXPECT_EQ(changed, (std::vector<TRect>{Rect(0, 0, 3, 8), Rect(2, 0, 4, 2), Rect(0, 7, 12, 8)}));
}

// A renderer that records what the canvas asks of it.
class RecordingRenderer final : public host::TextRenderer {
public:
    host::Size Extent(const std::string&, const TFont& font) override {
        return {10, font.Height < 0 ? -font.Height : font.Height};
    }
    void Draw(host::Surface&, int x, int y, const std::string& text, const TFont& font,
              const std::vector<TRect>& clip) override {
        calls.push_back({x, y, text, font.Height, font.Name.str(), clip});
    }
    struct Call {
        int x, y;
        std::string text;
        int height;
        std::string font;
        std::vector<TRect> clip;
        friend bool operator==(const Call&, const Call&) = default;
    };
    std::vector<Call> calls;
};

TEST(TextOut, TheBackendsRendererDrawsOnceIntoTheVisibleParts) {
    RecordingRenderer renderer;
    host::SetTextRenderer(&renderer);
    Canvas t(20, 20);
    t.canvas.Font->Height = -12;
    t.canvas.Font->Name = "Tahoma";
    EXPECT_EQ(t.canvas.TextExtent("x"), (host::Size{10, 12}));
    t.canvas.TextOut(15, -2, "x");
    t.canvas.SetClip({Rect(0, 0, 5, 5), Rect(8, 0, 20, 20), Rect(0, 15, 20, 20)});
    t.canvas.TextOut(3, 3, "y");
    t.canvas.TextOut(2, 30, "not shown");
    host::SetTextRenderer(nullptr);
    EXPECT_EQ(renderer.calls,
              (std::vector<RecordingRenderer::Call>{
                  {15, -2, "x", -12, "Tahoma", {Rect(15, 0, 20, 10)}},
                  {3, 3, "y", -12, "Tahoma", {Rect(3, 3, 5, 5), Rect(8, 3, 13, 15)}},
              }));
    EXPECT_EQ(t.canvas.TextExtent("x"), (host::Size{6, 8})) << "null is the fixed font again";
}

TEST(FixedFontScale, IsTheHeightOverTheCellRoundedDown) {
    const struct {
        int height, scale;
    } cases[] = {{0, 1},   {-7, 1}, {-11, 1}, {-15, 1},
                 {-16, 2}, {23, 2}, {24, 3},  {INT_MIN, 1 << 16}};
    for (const auto& c : cases) {
        TFont font;
        font.Height = c.height;
        EXPECT_EQ(host::FixedFontScale(font), c.scale) << c.height;
    }
}

} // namespace
