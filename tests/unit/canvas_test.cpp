// The canvas over a surface: drawing clipped to the surface wherever the
// offsets point, and colours turned into the surface's RGB.
#include "rtl/canvas.h"

#include "test_support.h"

#include <climits>
#include <cstdint>
#include <vector>

namespace {

// Palette entry 16 of the stamp would have this same colour, (16, 32, 48), but the stamp uses only
// indices 1 to 12, so none of its pixels can pass for background.
constexpr std::uint32_t kBackground = 0xFF102030;

// A 4 x 3 bitmap whose index at (x, y) is 1 + x + 4y; palette entry n is (n, 2n, 3n).
class Stamp {
public:
    // Fills the pixels first and then hands over the palette, which the bitmap releases when the
    // stamp goes.
    Stamp() {
        bitmap.SetPixelFormat(pf8bit);
        bitmap.SetWidth(4);
        bitmap.SetHeight(3);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x)
                static_cast<BYTE*>(bitmap.ScanLine(y))[x] = static_cast<BYTE>(1 + x + 4 * y);
        // LOGPALETTE already holds one entry, so 255 more make the 256 that palNumEntries
        // promises.
        std::vector<unsigned char> storage(sizeof(LOGPALETTE) + 255 * sizeof(PALETTEENTRY));
        auto* lp = reinterpret_cast<LOGPALETTE*>(storage.data());
        lp->palVersion = 0x300;
        lp->palNumEntries = 256;
        // BYTE keeps the low 8 bits of the products: 3 * n wraps from n = 86 on, where 258 becomes
        // 2.
        for (int n = 0; n < 256; ++n)
            lp->palPalEntry[n] = {BYTE(n), BYTE(2 * n), BYTE(3 * n), 0};
        bitmap.SetPalette(CreatePalette(lp));
    }
    // Works out the expected pixel without asking the bitmap or its palette. At (3, 2) n is 12,
    // which gives 0xFF0C1824.
    static std::uint32_t Rgb(int x, int y) {
        const unsigned n = 1 + x + 4 * y;
        return 0xFF000000u | n << 16 | (2 * n & 0xFF) << 8 | (3 * n & 0xFF);
    }
    TBitmap bitmap;
};

// Every pixel of the surface against what drawing at (left, top) must leave.
int Mismatches(const host::Surface& s, int left, int top) {
    int wrong = 0;
    for (int y = 0; y < s.Height(); ++y)
        for (int x = 0; x < s.Width(); ++x) {
            // In int, 0 - INT_MIN would overflow, since 2^31 is one more than an int holds; the
            // extreme offsets below need the wider type.
            const long long bx = static_cast<long long>(x) - left;
            const long long by = static_cast<long long>(y) - top;
            const bool inside = bx >= 0 && bx < 4 && by >= 0 && by < 3;
            // The narrowing to int is done only for pixels inside the stamp, where bx is 0 to 3
            // and by is 0 to 2.
            wrong += s.Pixel(x, y) != (inside ? Stamp::Rgb(int(bx), int(by)) : kBackground);
        }
    // A count lets the caller report one failure per offset instead of one per pixel.
    return wrong;
}

using CanvasTest = test::GdiBalanceTest;

TEST_F(CanvasTest, DrawClipsToTheSurfaceWhereverTheOffsetPoints) {
    // At (8, 5) only a 2 x 1 corner shows, while (-4, 0) and (10, 6) are the first positions with
    // nothing visible. Adding the stamp's size to the offsets near INT_MAX would overflow an int.
    const struct {
        int x, y;
    } offsets[] = {
        {0, 0},       {-2, -1},     {8, 5},       {-4, 0},      {10, 6},
        {INT_MAX, 0}, {0, INT_MAX}, {INT_MIN, 0}, {0, INT_MIN}, {INT_MAX - 2, INT_MAX - 1},
    };
    Stamp stamp;
    for (const auto& o : offsets) {
        host::Surface surface;
        surface.Resize(10, 6, kBackground);
        int changes = 0;
        // Hooked up after Resize, so that only what the drawing reports is counted.
        surface.on_changed = [&](const TRect&) { ++changes; };
        TCanvas canvas(surface);
        canvas.Draw(o.x, o.y, &stamp.bitmap);
        EXPECT_EQ(Mismatches(surface, o.x, o.y), 0) << o.x << ", " << o.y;
        // At x = -4 the stamp's last column falls on -1, just off the surface, and a draw that
        // touches no pixel must report no change.
        const bool visible = o.x > -4 && o.x < 10 && o.y > -3 && o.y < 6;
        EXPECT_EQ(changes, visible ? 1 : 0) << o.x << ", " << o.y;
    }
}

TEST_F(CanvasTest, FillRectClipsAndHonoursTheClipOfAPaint) {
    host::Surface surface;
    surface.Resize(10, 6, kBackground);
    TCanvas canvas(surface);
    canvas.Brush->Color = clBlack;
    // The width here is 2^32 - 1, more than an int holds, so a size taken before clipping would go
    // wrong.
    canvas.FillRect(Rect(INT_MIN, INT_MIN, INT_MAX, INT_MAX));
    EXPECT_EQ(surface.Pixel(0, 0), 0xFF000000u);
    EXPECT_EQ(surface.Pixel(9, 5), 0xFF000000u);

    canvas.Brush->Color = clWhite;
    // Were the corners swapped into order, the rect would cover 2 to 4 both ways, so (3, 3) would
    // turn white.
    canvas.FillRect(Rect(5, 5, 2, 2)); // empty: right of left
    EXPECT_EQ(surface.Pixel(3, 3), 0xFF000000u);

    // Right and bottom are exclusive: the clip lets through just the pixels (1, 1) and (2, 1).
    canvas.SetClip({Rect(1, 1, 3, 2)});
    canvas.FillRect(Rect(0, 0, 10, 6));
    canvas.SetClip({});
    EXPECT_EQ(surface.Pixel(1, 1), 0xFFFFFFFFu);
    EXPECT_EQ(surface.Pixel(2, 1), 0xFFFFFFFFu);
    EXPECT_EQ(surface.Pixel(3, 1), 0xFF000000u) << "drawn outside the clip";
    EXPECT_EQ(surface.Pixel(1, 2), 0xFF000000u) << "drawn outside the clip";
}

TEST(AddArea, AnAreaDueIsDrawnOnceHoweverOftenItIsAskedFor) {
    const TRect all = Rect(0, 0, 100, 50);
    const TRect left = Rect(0, 0, 50, 50);
    const TRect right = Rect(50, 0, 100, 50);
    const TRect across = Rect(25, 10, 75, 20);
    // The result says whether the area still had to be added. Only lying inside a single area
    // counts as covered: across is filled by left and right together and is added all the same. A
    // new area that covers older ones replaces them.
    const struct {
        const char* name;
        std::vector<TRect> before;
        TRect added;
        bool adds;
        std::vector<TRect> after;
    } cases[] = {
        {"the first", {}, left, true, {left}},
        {"the same again", {left}, left, false, {left}},
        {"inside one due", {all}, across, false, {all}},
        {"beside one due", {left}, right, true, {left, right}},
        {"over those due, in their place", {left, across, right}, all, true, {all}},
        {"across two, inside neither", {left, right}, across, true, {left, right, across}},
        {"nothing", {left}, Rect(5, 5, 5, 9), false, {left}},
    };
    for (const auto& c : cases) {
        // AddArea changes the list in place, so it works on a copy of the case's list.
        std::vector<TRect> areas = c.before;
        EXPECT_EQ(AddArea(areas, c.added), c.adds) << c.name;
        EXPECT_EQ(areas, c.after) << c.name;
    }
}

TEST(ColorToRgb, PlainColoursAreBgrAndSystemColoursComeFromTheHost) {
    // Plain colours hold blue, green and red from the high byte down: 0x123456 has red 0x56, green
    // 0x34 and blue 0x12, hence 0xFF563412.
    const struct {
        TColor color;
        std::uint32_t rgb;
    } cases[] = {
        {clBlack, 0xFF000000u},      {clWhite, 0xFFFFFFFFu},
        {0x0000FF, 0xFFFF0000u}, // red is the low byte
        {0x123456, 0xFF563412u},     {clWindow, 0xFFFFFFFFu},
        {clWindowText, 0xFF000000u}, {clBtnFace, 0xFFF0F0F0u},
    };
    for (const auto& c : cases)
        EXPECT_EQ(host::ColorToRgb(c.color), c.rgb) << std::hex << c.color;

    // Puts the index it was given into its answer, so the next check can read back that clBtnFace
    // asked for 15.
    host::SetSystemColorResolver([](int index) { return 0xFF000000u | std::uint32_t(index); });
    EXPECT_EQ(host::ColorToRgb(clBtnFace), 0xFF00000Fu);
    EXPECT_EQ(host::ColorToRgb(0x0000FF), 0xFFFF0000u) << "a plain colour went to the host";
    // The resolver is global, so it must be taken out again for the tests that follow; null brings
    // back the default colours.
    host::SetSystemColorResolver(nullptr);
    EXPECT_EQ(host::ColorToRgb(clBtnFace), 0xFFF0F0F0u);
}

} // namespace

namespace {

TEST_F(CanvasTest, StretchDrawMakesEveryPixelABlockAndClipsLikeDraw) {
    // k is the side of the block each stamp pixel becomes. In the third case the stamp's first
    // column lies wholly off the left edge and its first row shows 2 of 3 lines; in the last, only
    // 2 x 2 blocks are on the surface.
    const struct { int left, top, k; } cases[] = {{0, 0, 1}, {1, 2, 2}, {-3, -1, 3}, {6, 4, 2}};
    Stamp stamp;
    for (const auto& c : cases) {
        host::Surface s;
        s.Resize(10, 8, kBackground);
        TCanvas canvas(s);
        canvas.StretchDraw(Rect(c.left, c.top, c.left + 4 * c.k, c.top + 3 * c.k), &stamp.bitmap);
        int wrong = 0;
        for (int y = 0; y < s.Height(); ++y)
            for (int x = 0; x < s.Width(); ++x) {
                const int bx = x - c.left, by = y - c.top;
                const bool inside = bx >= 0 && bx < 4 * c.k && by >= 0 && by < 3 * c.k;
                // The division must wait for the inside test: it rounds towards zero, so bx = -1
                // would land on column 0.
                wrong += s.Pixel(x, y) != (inside ? Stamp::Rgb(bx / c.k, by / c.k) : kBackground);
            }
        EXPECT_EQ(wrong, 0) << c.left << ", " << c.top << " at " << c.k << "x";
    }
}

TEST_F(CanvasTest, FrameRectDrawsOnePixelAlongTheInsideOfTheRect) {
    host::Surface s;
    s.Resize(8, 6, kBackground);
    TCanvas canvas(s);
    canvas.Brush->Color = clBlack;
    // With right and bottom exclusive, the lines run along x = 1 and 5 and y = 1 and 4, and the
    // pixels between them keep the background.
    canvas.FrameRect(Rect(1, 1, 6, 5));
    canvas.FrameRect(Rect(7, 0, 7, 6)); // empty: nothing
    for (int y = 0; y < s.Height(); ++y)
        for (int x = 0; x < s.Width(); ++x) {
            const bool edge =
                x >= 1 && x <= 5 && y >= 1 && y <= 4 && (x == 1 || x == 5 || y == 1 || y == 4);
            EXPECT_EQ(s.Pixel(x, y), edge ? 0xFF000000u : kBackground) << x << ", " << y;
        }
}

// A surface that changes size keeps what the old size and the new one share
// and fills the rest, whether it grows, shrinks or comes back to a size it
// had (when it reuses its memory), at every width against every height.
TEST(SurfaceTest, AResizeKeepsWhatBothSizesShareAndFillsTheRest) {
    struct Step {
        int width, height;
    };
    // Some cases shrink and then grow again: pixels cut off by the smaller step must come back as
    // fill, not as what was drawn there before.
    const std::vector<std::vector<Step>> cases = {
        {{5, 4}, {9, 4}},           {{9, 4}, {5, 4}},
        {{6, 3}, {6, 7}},           {{6, 7}, {6, 3}},
        {{7, 5}, {3, 9}},           {{3, 9}, {7, 5}},
        {{8, 6}, {4, 3}, {8, 6}},   {{8, 6}, {2, 2}, {5, 9}},
        {{8, 6}, {0, 0}, {8, 6}},   {{40, 30}, {4, 3}, {40, 30}},
        {{1, 1}, {12, 1}, {1, 12}},
    };
    for (const std::vector<Step>& steps : cases) {
        host::Surface surface;
        // What each pixel should be: its own value where it was drawn,
        // the step's fill where it was uncovered.
        std::vector<std::vector<std::uint32_t>> model;
        std::uint32_t fill = 0xFF000000;
        for (const Step& step : steps) {
            // A fill of its own for each step shows up a leftover from an earlier one. Fills have
            // 0xFF in the top byte and drawn pixels have 0 there, so the two cannot be confused.
            ++fill;
            surface.Resize(step.width, step.height, fill);
            // Vector resizing follows the rule under test. Going from 2 x 2 to 5 x 9, rows 0 and 1
            // keep two values and gain three fills, and the seven new rows start empty and are all
            // fill.
            model.resize(step.height);
            for (std::vector<std::uint32_t>& row : model)
                row.resize(step.width, fill);
            for (int y = 0; y < step.height; ++y)
                for (int x = 0; x < step.width; ++x)
                    ASSERT_EQ(surface.Pixel(x, y), model[y][x])
                        << step.width << "x" << step.height << " at " << x << "," << y << " after "
                        << &step - steps.data() << " steps";
            // Every pixel drawn apart, for the next step to keep.
            for (int y = 0; y < step.height; ++y)
                for (int x = 0; x < step.width; ++x)
                    surface.Row(y)[x] = model[y][x] =
                        static_cast<std::uint32_t>((&step - steps.data()) << 16 | y << 8 | x);
        }
    }
}

} // namespace
