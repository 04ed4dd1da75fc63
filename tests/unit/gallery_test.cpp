// The gallery on our in-memory backend: where its tiles are, which keys move
// the selection where, what its tiles show pixel for pixel, the cache that
// bounds them, and how the main form goes into it and out again.
#include "app/gallery.h"
#include "app/gallery_layout.h"
#include "app/keys.h"
#include "app/prefix_sort.h"
#include "app/tile_cache.h"
#include "main_form_support.h"
#include "rtl/natural_order.h"
#include "win/messages.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using host::Key;
using keys::Command;
// The literal coordinates in the layout tests assume a picture of 176 by 80. With a gap of 8 that
// makes a column pitch of 184, which together with the row pitch of 100 gives numbers such as 192,
// 108 and 744. A change to the picture's size breaks those literals, while the tests written with
// kW, kH and kRow follow it.
constexpr int kW = pairfile::kWidth;
constexpr int kH = pairfile::kHeight;

TEST(GalleryLayoutTest, ColumnsRowsAndTheTileAtAPoint) {
    // A name line of 12 and a gap of 8: a row is 100 pixels at 1x.
    const gallery::Metrics m{1, 8, 12};
    // Columns are as many as fit after the left gap, (width - 8) / 184, and at least one: 736 /
    // 184 is 4, while 735 / 184 falls to 3. Rows round up, so 3 pairs in one column make 3 rows.
    // The height is one gap plus a pitch for each row, so an empty grid is still 8 high. In the
    // last grid the block doubles the tile but neither the gap nor the name line.
    const struct {
        int width, count, block, columns, rows, content_height;
    } grids[] = {
        {744, 12, 1, 4, 3, 308}, // 8 + 4 x (176 + 8)
        {743, 12, 1, 3, 4, 408}, // a pixel less: one column fewer
        {100, 3, 1, 1, 3, 308},  // narrower than a tile: still one column
        {744, 0, 1, 4, 0, 8},    // no pairs
        {744, 5, 2, 2, 3, 8 + 3 * (160 + 12 + 8)},
    };
    for (const auto& g : grids) {
        const gallery::Layout layout(g.width, g.count, {g.block, m.gap, m.name_height});
        EXPECT_EQ(layout.Columns(), g.columns) << g.width << " x" << g.block;
        EXPECT_EQ(layout.Rows(), g.rows) << g.width << " x" << g.block;
        EXPECT_EQ(layout.ContentHeight(), g.content_height) << g.width << " x" << g.block;
    }
    // Tile 5 is in the second row and second column of four, so it starts at 8 + 184 = 192 and 8 +
    // 100 = 108. Its name begins right at the tile's foot, 108 + 80 = 188, and ends 12 lower.
    const gallery::Layout layout(744, 10, m);
    EXPECT_EQ(layout.Tile(0), Rect(8, 8, 8 + kW, 8 + kH));
    EXPECT_EQ(layout.Tile(5), Rect(192, 108, 192 + kW, 108 + kH));
    EXPECT_EQ(layout.Name(5), Rect(192, 188, 192 + kW, 200));
    // Right and bottom edges are exclusive: tile 0 covers x from 8 to 183. The name line counts as
    // part of its tile, so y = 99 still hits tile 0, while 100 is the gap below. The point 376,
    // 208 would be index 10, but the ten tiles end at index 9.
    const struct {
        int x, y;
        std::optional<int> index;
    } points[] = {
        {8, 8, 0},
        {7, 8, std::nullopt},
        {183, 8, 0},
        {184, 8, std::nullopt},
        {192, 20, 1},
        {20, 99, 0},
        {20, 100, std::nullopt},
        {20, 108, 4},
        {743, 8, std::nullopt},
        {200, 208, 9},
        {376, 208, std::nullopt}, // beyond the last
        {20, 308, std::nullopt},
    };
    for (const auto& p : points)
        EXPECT_EQ(layout.IndexAt(p.x, p.y), p.index) << p.x << ", " << p.y;
}

TEST(GalleryLayoutTest, ThePositionThatShowsATileMovesAsLittleAsItMust) {
    const gallery::Layout layout(744, 40, {1, 8, 12});
    // Scrolling down puts the row's foot and gap at the bottom of the view: tile 4's row ends at
    // 208, and 208 - 150 = 58. Scrolling up puts the gap above the tile at the top. A view of 50
    // can't hold a row of 100, so the top wins: 108 - 8 = 100. For tile 39 the content ends at
    // 1008, and 1008 - 308 = 700.
    const struct {
        int index, position, view_height, expected;
    } cases[] = {
        {0, 0, 150, 0},    // in view already
        {4, 0, 150, 58},   // the second row, its foot and gap at the bottom
        {8, 0, 150, 158},  // the third
        {0, 158, 150, 0},  // back up: its gap at the top
        {5, 58, 150, 58},  // in view already
        {4, 0, 50, 100},   // a view lower than a row shows the tile's top
        {39, 0, 308, 700}, // the last row of ten
    };
    for (const auto& c : cases)
        EXPECT_EQ(layout.PositionShowing(c.index, c.position, c.view_height), c.expected)
            << c.index << " from " << c.position;
    // A screen holds (308 - 8) / 100 = 3 rows, and never fewer than one, so that a page step
    // always moves.
    EXPECT_EQ(layout.RowsPerScreen(308), 3);
    EXPECT_EQ(layout.RowsPerScreen(50), 1);
    // At position 150 the first row, which ends with its name at 100, is gone, so the tiles start
    // at 4. The view ends at 300, within the third row and before the fourth at 308. EndShown is
    // one past the last index, hence 12.
    EXPECT_EQ(layout.FirstShown(150), 4);
    EXPECT_EQ(layout.EndShown(150, 150), 12);
}

TEST(GalleryLayoutTest, NamesThatDoNotFitLoseTheirMiddle) {
    // One unit a character, the ellipsis too.
    const auto width_of = [](const std::string& text) {
        // Counts characters and not bytes: a UTF-8 continuation byte has the form 10xxxxxx and is
        // skipped, so a character of three bytes is one unit wide.
        int n = 0;
        for (const char c : text)
            n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        return n;
    };
    // The ellipsis takes its own width first and the rest is split between both ends, the front
    // getting the odd character: a width of 4 leaves 3, two in front and one behind. The last case
    // shows that the cuts fall between characters and not inside their bytes. Text that fits comes
    // back unchanged, the empty one too.
    const struct {
        std::string text;
        int width;
        std::string shown;
    } cases[] = {
        {"abcdef", 6, "abcdef"},
        {"abcdef", 5, "ab\u2026ef"},
        {"abcdef", 4, "ab\u2026f"},
        {"abcdef", 1, "\u2026"},
        {"", 0, ""},
        {"\u65e5\u672c\u8a9e\u306e\u540d\u524d", 4, "\u65e5\u672c\u2026\u524d"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(gallery::ShortenedInTheMiddle(c.text, c.width, width_of), c.shown)
            << c.text << " in " << c.width;
}

TEST(GalleryKeysTest, TheGalleryTakesItsOwnKeysAndThoseOfBoth) {
    const TShiftState none, ctrl{ssCtrl};
    // The same key can mean different things in the two places: Enter opens the gallery from the
    // picture and a tile from the gallery. Some keys have a command in just one of them, so the
    // cases with nullopt matter as much as the others: they keep a key from leaking into the other
    // place or from ignoring Ctrl.
    const struct {
        const char* name;
        WORD key;
        TShiftState shift;
        keys::Where where;
        std::optional<Command> command;
    } cases[] = {
        {"Enter in the picture", VK_RETURN, none, keys::Where::Picture, Command::ShowGallery},
        {"g in the picture", 'G', none, keys::Where::Picture, Command::ShowGallery},
        {"Up in the picture", VK_UP, none, keys::Where::Picture, std::nullopt},
        {"Right", VK_RIGHT, none, keys::Where::Gallery, Command::TileRight},
        {"Down", VK_DOWN, none, keys::Where::Gallery, Command::TileDown},
        {"Page Down", VK_NEXT, none, keys::Where::Gallery, Command::ScreenDown},
        {"Enter", VK_RETURN, none, keys::Where::Gallery, Command::OpenTile},
        {"g", 'G', none, keys::Where::Gallery, Command::OpenTile},
        {"Escape", VK_ESCAPE, none, keys::Where::Gallery, Command::LeaveGallery},
        {"+", VK_OEM_PLUS, TShiftState{ssShift}, keys::Where::Gallery, Command::TilesLarger},
        {"0", '0', none, keys::Where::Gallery, Command::TilesActualSize},
        {"r", 'R', none, keys::Where::Gallery, Command::ReadFolder},
        {"f, as in the picture", 'F', none, keys::Where::Gallery, Command::ToggleFullScreen},
        {"Ctrl+C, as in the picture", 'C', ctrl, keys::Where::Gallery, Command::Copy},
        {"Space steps only pictures", VK_SPACE, none, keys::Where::Gallery, std::nullopt},
        {"Ctrl+Right", VK_RIGHT, ctrl, keys::Where::Gallery, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(keys::CommandOf(c.key, c.shift, c.where), c.command) << c.name;
}

// Gives pair n a pattern of diagonal steps, four by four pixels a step, with values from 0 to 63.
// Each pair is moved on by three: the corner of pair 1 has index 3, that of pair 2 has 6. A tile
// that shows its neighbour's picture therefore fails the pixel comparisons.
int IndexOf(int n, int x, int y) { return (x / 4 + y / 4 + 3 * n) % 64; }

// The 64 colour words shared by the written pairs, built on the first call. Each has three fields
// of five bits; for n = 1 they are 5, 3 and 30. Just the low five bits of n count, so entry n + 32
// repeats entry n.
const std::vector<unsigned>& Words() {
    static const std::vector<unsigned> words = [] {
        std::vector<unsigned> w;
        for (unsigned n = 0; n < 64; ++n)
            w.push_back((n * 5 & 0x1F) | (n * 3 & 0x1F) << 5 | (31 - (n & 0x1F)) << 10);
        return w;
    }();
    return words;
}

// The colour expected on the screen for a pixel of pair n: the index from IndexOf looked up in
// Words, the same two sources the files are written from.
std::uint32_t RgbOf(int n, int x, int y) { return test::RgbOfWord(Words()[IndexOf(n, x, y)]); }

using TileCacheTest = test::GdiBalanceTest;

TEST_F(TileCacheTest, TheLeastRecentlyUsedGoFirstOnceTheLimitIsReached) {
    test::TempDir dir;
    test::WritePair(
        dir / "a", [](int, int) { return 1; }, Words());
    // Put takes a unique_ptr, so every call needs an object of its own.
    const auto picture = [&] { return std::make_unique<CorvaleWzCgCl>(AnsiString(dir / "a.cg")); };
    // Stands for the cost of every tile in this test: the names are equally long and the picture
    // is the same, so a limit of 3 * one holds exactly three.
    const std::size_t one = gallery::TileCache::CostOf("t0", *picture());
    EXPECT_GT(one, std::size_t{kW} * kH);
    gallery::TileCache cache(3 * one);
    for (const char* name : {"t0", "t1", "t2"})
        cache.Put(name, picture());
    EXPECT_EQ(cache.Count(), 3u);
    EXPECT_NE(cache.Find("t0"), nullptr); // t1 is now the least recently used
    cache.Put("t3", picture());
    EXPECT_EQ(cache.Count(), 3u);
    EXPECT_LE(cache.Bytes(), cache.Limit());
    EXPECT_EQ(cache.Find("t1"), nullptr);
    for (const char* name : {"t0", "t2", "t3"})
        EXPECT_NE(cache.Find(name), nullptr) << name;
    // Put again in place of itself: counted once.
    cache.Put("t3", picture());
    EXPECT_EQ(cache.Count(), 3u);
    EXPECT_EQ(cache.Bytes(), 3 * one);
    // One tile larger than the limit is still kept: it is the one in view.
    gallery::TileCache tiny(1);
    EXPECT_NE(tiny.Put("t0", picture()), nullptr);
    EXPECT_EQ(tiny.Count(), 1u);
    // The limit of one byte has no room for two, so the newer tile pushes the older one out and
    // the count stays at one.
    tiny.Put("t1", picture());
    EXPECT_EQ(tiny.Count(), 1u);
    EXPECT_EQ(tiny.Find("t0"), nullptr);
}

TEST(TileStampsTest, AKeptTileIsVouchedForWhileItsFilesAreAsTheyWere) {
    constexpr std::int64_t kSecond = 1000000000;
    // Times are counted in nanoseconds. Both files were last touched five seconds before the read,
    // outside the margin of two seconds, so a case that fails does so because of the one thing it
    // changes.
    constexpr std::int64_t kRead = 1000 * kSecond;
    const host::FileStamp cg{{1, 10}, 14080, kRead - 5 * kSecond, kRead - 5 * kSecond};
    const host::FileStamp cl{{1, 11}, 512, kRead - 5 * kSecond, kRead - 5 * kSecond};
    const gallery::TileStamps read{{cg, cl}, kRead};
    // Builds the stamps of a later look at the same files, with one of them changed: file 0 is the
    // pixel file, 1 the colour file. The look is a minute after the read, which shows that the
    // time of looking alone doesn't spoil a match.
    const auto with = [&](int file, const std::function<void(host::FileStamp&)>& change) {
        gallery::TileStamps now{{cg, cl}, kRead + 60 * kSecond};
        change(*now.files[file]);
        return now;
    };
    // StillHold needs both files present with the same identity, size and times, and also a last
    // write well before the read. With the read one second after the write, even equal stamps
    // prove nothing. That margin concerns the modification time alone: a status time equal to the
    // moment of the read still holds, as long as it is the same in both.
    const struct {
        const char* name;
        gallery::TileStamps read, now;
        bool holds;
    } cases[] = {
        {"as they were", read, with(0, [](auto&) {}), true},
        {"pixel file longer", read, with(0, [](auto& f) { f.size += 1; }), false},
        {"pixel file written since", read, with(0, [](auto& f) { f.modified += 1; }), false},
        {"colour file written since", read, with(1, [](auto& f) { f.modified += kSecond; }), false},
        {"colour file's status changed", read, with(1, [](auto& f) { f.changed += 1; }), false},
        {"another file under the name", read, with(0, [](auto& f) { f.identity.file = 99; }),
         false},
        {"a file gone", read,
         [&] {
             gallery::TileStamps now = read;
             // An empty optional stands for a file that wasn't there to be stamped.
             now.files[1].reset();
             return now;
         }(),
         false},
        // Written within the last two seconds before the read: a write
        // after it could have left the same times.
        {"written just before the read", {{cg, cl}, cg.modified + kSecond}, read, false},
        {"only its status time recent",
         {{cg,
           [&] {
               host::FileStamp f = cl;
               f.changed = kRead;
               return f;
           }()},
          kRead},
         [&] {
             gallery::TileStamps now = read;
             now.files[1]->changed = kRead;
             return now;
         }(),
         true},
        {"no stamps at all", {}, {}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.read.StillHold(c.now), c.holds) << c.name;
    // A name the cache doesn't hold has no stamps, and the caller gets null and not an empty
    // record.
    gallery::TileCache cache;
    EXPECT_EQ(cache.StampsOf("a"), nullptr);
}

// The client area the window has with one picture in it, before the gallery makes it grow and
// again after leaving.
constexpr int kClientW = 237;
constexpr int kClientH = 141 - host::HeadlessWindow::kMenuBarHeight;
// The fixed font's line of 8 and 2 above and below: a row of 100 at 1x.
constexpr int kRow = kH + 12 + 8;

// Drives the main form as a user would, through keys, mouse and file events on the headless
// window, and then reads the gallery's state and the pixels on the screen. A test writes its pairs
// first and then calls Start, which opens the given one. Index and pair number differ by one as
// long as the names start at p1.
class GalleryTest : public test::MainFormTest {
protected:
    // Pairs p1 .. p{count}; p4 has a pixel file of the wrong size.
    void Write(int count) {
        for (int n = 1; n <= count; ++n)
            test::WritePair(
                dir / ("p" + std::to_string(n)), [n](int x, int y) { return IndexOf(n, x, y); },
                Words());
        // Comes after the loop because it replaces the pixel file written there. The colour file
        // stays as it was, so the pair is still listed but can't be loaded.
        if (count >= 4)
            test::WriteFile(dir / "p4.cg", std::vector<unsigned char>(100, 1));
    }
    // Hides the base Start to show the form as well, and lets the events run so that the window
    // has its size and first paint before a test looks at it.
    void Start(const std::string& arg) {
        MainFormTest::Start(arg);
        Form1->Show();
        toolkit->ProcessEvents();
    }
    host::HeadlessWindow& Window() const { return WindowOf(Form1); }
    Gallery& View() const { return Form1->GalleryView(); }
    // Handles the events after the key, so the effects are there when it returns. A test that
    // wants several keys waiting together must call PressKey on the window itself.
    void Press(Key key, bool ctrl = false, bool shift = false) {
        Window().PressKey({key, ctrl, shift, false});
        toolkit->ProcessEvents();
    }
    // Letters and digits are their own key codes, so letters are given in upper case.
    void Press(char key) { Press(static_cast<Key>(key)); }
    std::pair<int, int> Client() const { return {Window().ClientWidth(), Window().ClientHeight()}; }
    std::string Path(int n) const { return dir / ("p" + std::to_string(n) + ".cg"); }
    // The pixels of tile index (the picture of pair n) on the screen that
    // differ from the picture at block.
    int TileMismatches(int index, int n, int block) const {
        // The layout has its tiles in the coordinates of the whole grid, so the scroll position is
        // taken off before reading the screen. Dividing by block leads back from screen to
        // picture: at block 2 the columns 20 and 21 of the tile both show pixel 10. Zero means the
        // tile is right to the last pixel.
        const TRect tile = Offset(View().CurrentLayout().Tile(index));
        const host::Surface& screen = Window().Screen();
        int wrong = 0;
        for (int y = tile.Top; y < tile.Bottom; ++y)
            for (int x = tile.Left; x < tile.Right; ++x)
                wrong +=
                    screen.Pixel(x, y) != RgbOf(n, (x - tile.Left) / block, (y - tile.Top) / block);
        return wrong;
    }
    TRect Offset(const TRect& r) const {
        const int p = View().Position();
        return Rect(r.Left, r.Top - p, r.Right, r.Bottom - p);
    }
};

// Fourteen pairs in four columns need four rows, one more than the window grows to show, so this
// also covers the scroll bar's coming and going.
TEST_F(GalleryTest, EnteringSelectsThePairShownGrowsTheWindowAndLeavingGivesItBack) {
    Write(14);
    Start(Path(6));
    ASSERT_EQ(Client(), std::make_pair(kClientW, kClientH));
    Press('G');
    ASSERT_TRUE(View().Shown());
    EXPECT_EQ(View().Names().size(), 14u);
    // Byte order would put p10 right after p1; by number it comes tenth, and so p6 is at index 5.
    EXPECT_EQ(View().Names()[9], "p10.cg"); // as a file manager orders them
    EXPECT_EQ(View().Selection(), 5);
    EXPECT_EQ(Form1->Caption(), "vavaVA - " + Path(6));
    // Four tiles by three, the scroll bar beside them.
    EXPECT_EQ(Client(), std::make_pair(8 + 4 * (kW + 8), 8 + 3 * kRow));
    EXPECT_EQ(View().CurrentLayout().Columns(), 4);
    // The range is the height of the whole grid, 408, and the page is the part in view, 308. After
    // leaving, a range of 0 means there is no bar.
    EXPECT_EQ(Window().VerticalScrollBar().range, 8 + 4 * kRow);
    EXPECT_EQ(Window().VerticalScrollBar().page, 8 + 3 * kRow);
    Press(Key::Escape);
    EXPECT_FALSE(View().Shown());
    EXPECT_EQ(Client(), std::make_pair(kClientW, kClientH));
    EXPECT_EQ(Window().VerticalScrollBar().range, 0);
    EXPECT_EQ(Form1->Caption(), "vavaVA - " + Path(6));
    // The picture is back at the corner.
    EXPECT_EQ(Window().Screen().Pixel(0, 0), RgbOf(6, 0, 0));
    EXPECT_EQ(Window().Screen().Pixel(kW - 1, kH - 1), RgbOf(6, kW - 1, kH - 1));
}

TEST_F(GalleryTest, WhereTheKeysMoveTheSelection) {
    Write(14);
    Start(Path(6)); // index 5: the second row's second tile, of four columns
    // The rows are 0 to 3, 4 to 7, 8 to 11, and 12 and 13. Up and Down keep the column: 5, 9, 13.
    // A page is three rows, or 12 tiles: from 5 that would be 17, so it stops at the last, while
    // from 13 it leads back to 1. A move that has no row to go to leaves the selection alone.
    const struct {
        const char* name;
        std::vector<Key> keys;
        int selection;
    } cases[] = {
        {"Right", {Key::Right}, 6},
        {"Left", {Key::Left}, 4},
        {"Down", {Key::Down}, 9},
        {"Up", {Key::Up}, 1},
        {"Up at the top row stays", {Key::Up, Key::Up}, 1},
        {"Down, then Down onto a short row", {Key::Down, Key::Down}, 13},
        {"Down from the last row stays", {Key::End, Key::Down}, 13},
        {"Home", {Key::Home}, 0},
        {"End", {Key::End}, 13},
        {"Left from the first stays", {Key::Home, Key::Left}, 0},
        {"Right from the last stays", {Key::End, Key::Right}, 13},
        {"Page Down: three rows, or the last", {Key::PageDown}, 13},
        {"Page Up from the last: three rows up", {Key::End, Key::PageUp}, 1},
        {"Page Up at the top row stays in its column", {Key::Right, Key::Up, Key::PageUp}, 2},
    };
    for (const auto& c : cases) {
        // Escape goes back to p6 whatever was selected, so each case starts again from index 5.
        Press('G');
        ASSERT_EQ(View().Selection(), 5) << c.name;
        for (const Key key : c.keys)
            Press(key);
        EXPECT_EQ(View().Selection(), c.selection) << c.name;
        // The caption follows the selection while the grid is shown, not just the picture that was
        // opened.
        EXPECT_EQ(Form1->Caption(), "vavaVA - " + Path(c.selection + 1)) << c.name;
        Press(Key::Escape);
    }
}

TEST_F(GalleryTest, EnterAClickAndADoubleClickOpenOrSelect) {
    Write(14);
    Start(Path(6));
    Press('G');
    Press(Key::Right);
    Press(Key::Return);
    EXPECT_FALSE(View().Shown());
    EXPECT_EQ(Form1->Caption(), "vavaVA - " + Path(7));
    EXPECT_EQ(Window().Screen().Pixel(3, 3), RgbOf(7, 3, 3));
    // Coming back selects the pair shown, stepped to meanwhile.
    Press(Key::Right);
    Press('G');
    EXPECT_EQ(View().Selection(), 7);
    // Nothing has been scrolled, as index 7 is in the second row and in view, so the layout's
    // coordinates can be clicked as they are.
    const TRect third = View().CurrentLayout().Tile(2);
    Window().Click(third.Left + 5, third.Top + 5);
    toolkit->ProcessEvents();
    EXPECT_EQ(View().Selection(), 2);
    EXPECT_TRUE(View().Shown());
    // A click in a gap selects nothing.
    Window().Click(2, 2);
    toolkit->ProcessEvents();
    EXPECT_EQ(View().Selection(), 2);
    // One below the tile's foot is inside its name line, which belongs to the tile for clicks too.
    const TRect tenth = View().CurrentLayout().Tile(9);
    Window().DoubleClick(tenth.Left + 1, tenth.Bottom + 1); // on its name
    toolkit->ProcessEvents();
    EXPECT_FALSE(View().Shown());
    EXPECT_EQ(Form1->Caption(), "vavaVA - " + Path(10));
}

TEST_F(GalleryTest, TilesShowThePicturesPixelForPixelAtEveryFactor) {
    Write(6);
    Start(Path(1));
    Press('G');
    // Index 3 is left out: it is p4, which has no picture to compare.
    for (int index : {0, 1, 2, 4})
        EXPECT_EQ(TileMismatches(index, index + 1, 1), 0) << "tile " << index;
    Press(Key::Plus, false, true); // '+'
    ASSERT_EQ(View().Factor(), 2);
    // The factor enlarges the tile but not the gap, which stays at 8.
    EXPECT_EQ(View().CurrentLayout().Tile(0), Rect(8, 8, 8 + 2 * kW, 8 + 2 * kH));
    for (int index : {0, 1})
        EXPECT_EQ(TileMismatches(index, index + 1, 2), 0) << "tile " << index << " at 2x";
    // The factor stays while the viewer runs.
    Press(Key::Escape);
    Press('G');
    EXPECT_EQ(View().Factor(), 2);
    Press('0');
    EXPECT_EQ(View().Factor(), 1);
    // More presses than there are factors, so the last ones show that it stops at the maximum.
    for (int i = 0; i < 10; ++i)
        Press(Key::Plus, false, true);
    EXPECT_EQ(View().Factor(), Gallery::kMaxFactor);
}

TEST_F(GalleryTest, OnAScreenOfTwoDevicePixelsAPixelIsABlockOfTwo) {
    // Must come before Start, so that the window is built for this screen. Unlike the tiles' own
    // factor, the pixel ratio scales the gap too: 16 and not 8.
    toolkit->SetDevicePixelRatio(2);
    Write(3);
    Start(Path(1));
    Press('G');
    EXPECT_EQ(View().CurrentLayout().Tile(0), Rect(16, 16, 16 + 2 * kW, 16 + 2 * kH));
    EXPECT_EQ(TileMismatches(0, 1, 2), 0);
    EXPECT_EQ(TileMismatches(1, 2, 2), 0);
}

TEST_F(GalleryTest, ThePairThatDoesNotLoadIsAnOutlineWithItsShortReason) {
    Write(6);
    Start(Path(1));
    Press('G');
    const TRect tile = View().CurrentLayout().Tile(3); // p4
    const host::Surface& screen = Window().Screen();
    const std::uint32_t text = host::ColorToRgb(clWindowText);
    const std::uint32_t face = host::ColorToRgb(Form1->Color);
    // What the reason must look like: drawn alone in the form's font, centred.
    host::Surface expected;
    expected.Resize(tile.Width(), tile.Height(), face);
    TCanvas canvas(expected);
    *canvas.Font = Form1->Font;
    canvas.Brush->Color = clWindowText;
    canvas.FrameRect(Rect(0, 0, tile.Width(), tile.Height()));
    const host::Size extent = canvas.TextExtent("wrong size");
    canvas.TextOut((tile.Width() - extent.width) / 2, (tile.Height() - extent.height) / 2,
                   "wrong size");
    int wrong = 0, lit = 0;
    for (int y = 0; y < tile.Height(); ++y)
        for (int x = 0; x < tile.Width(); ++x) {
            wrong += screen.Pixel(tile.Left + x, tile.Top + y) != expected.Pixel(x, y);
            lit += expected.Pixel(x, y) == text;
        }
    EXPECT_EQ(wrong, 0);
    // The frame alone lights 2 * (176 + 80) - 4 = 508 pixels, so more than 512 proves that the
    // expected image has text in it and that the comparison isn't between two bare outlines.
    EXPECT_GT(lit, 2 * (tile.Width() + tile.Height()));
}

TEST_F(GalleryTest, TheSelectionIsAFrameInTheHighlightColourOutsideTheTile) {
    Write(3);
    Start(Path(2));
    Press('G');
    const host::Surface& screen = Window().Screen();
    const std::uint32_t highlight = host::ColorToRgb(clHighlight);
    const std::uint32_t face = host::ColorToRgb(Form1->Color);
    const TRect tile = View().CurrentLayout().Tile(1);
    // The frame goes around the tile and its name together and is two pixels wide. Right and
    // Bottom are exclusive, so the frame starts at Right itself but at Left - 1.
    const int bottom = tile.Bottom + 12; // below its name
    const struct {
        int x, y;
        std::uint32_t colour;
    } pixels[] = {
        {tile.Left - 1, tile.Top - 1, highlight}, {tile.Left - 2, tile.Top + 40, highlight},
        {tile.Right, tile.Top + 40, highlight},   {tile.Right + 1, tile.Top, highlight},
        {tile.Left + 9, bottom, highlight},       {tile.Left + 9, bottom + 1, highlight},
        {tile.Left - 3, tile.Top + 40, face},     {tile.Left + 9, bottom + 2, face},
        {tile.Left - 3, tile.Top - 3, face},
    };
    for (const auto& p : pixels)
        EXPECT_EQ(screen.Pixel(p.x, p.y), p.colour) << p.x << ", " << p.y;
    // The tile before is not framed.
    const TRect first = View().CurrentLayout().Tile(0);
    EXPECT_EQ(screen.Pixel(first.Left - 1, first.Top + 40), face);
    // The surface is held by reference, so the same reads now see the new paint: the frame has
    // gone to the first tile and the second has its plain surroundings back.
    Press(Key::Left);
    EXPECT_EQ(screen.Pixel(first.Left - 1, first.Top + 40), highlight);
    EXPECT_EQ(screen.Pixel(tile.Left - 1, tile.Top + 40), face);
}

TEST_F(GalleryTest, TheGridComesUpWholeAndTilesAreDecodedOnlyOnceInViewAndAfterKeys) {
    Write(40);
    Start(Path(1));
    // The paint that shows the grid draws its tiles: one paint, no names
    // first.
    int paints = Window().Paints();
    Press('G');
    EXPECT_EQ(Window().Paints(), paints + 1);
    const gallery::Layout layout = View().CurrentLayout();
    const int screen = layout.EndShown(0, Form1->ClientHeight());
    // The count takes in p4, so a pair that failed to load is kept as an entry as well.
    EXPECT_EQ(View().Cache().Count(), static_cast<std::size_t>(screen));
    for (int i = 0; i < screen; ++i) {
        if (i + 1 == 4)
            continue; // p4's is an outline
        EXPECT_EQ(TileMismatches(i, i + 1, 1), 0) << "tile " << i;
    }
    Press(Key::Escape);

    // The presses come together: after the grid's first screen, tiles wait
    // until they have been taken, and those passed over are never decoded.
    Window().PressKey({static_cast<Key>('G'), false, false, false});
    for (int i = 0; i < 3; ++i)
        Window().PressKey({Key::PageDown, false, false, false});
    // Taken after the keys are queued and before they are handled, so that it counts the paints of
    // this burst alone: four presses and one more make five.
    paints = Window().Paints();
    toolkit->ProcessEvents();
    ASSERT_TRUE(View().Shown());
    EXPECT_EQ(View().Selection(), 36);
    // Three rows and the one the view cuts: the tiles of the last screen, and
    // the first screen's from the paint that showed the grid.
    const int first = layout.FirstShown(View().Position());
    const int end = layout.EndShown(View().Position(), Form1->ClientHeight());
    EXPECT_EQ(end, 40);
    EXPECT_EQ(View().Cache().Count(), static_cast<std::size_t>(screen + end - first));
    EXPECT_EQ(TileMismatches(36, 37, 1), 0);
    // One paint a press, and one for the last screen's tiles.
    EXPECT_EQ(Window().Paints(), paints + 5);
    Press(Key::Home);
    // The first screen's tiles are still in the cache, so going back adds no entry.
    EXPECT_EQ(View().Cache().Count(), static_cast<std::size_t>(screen + end - first));
    EXPECT_EQ(TileMismatches(0, 1, 1), 0);
}

TEST_F(GalleryTest, TheWheelAndTheScrollBarScrollAndTheSelectionStaysInView) {
    Write(40);
    Start(Path(1));
    Press('G');
    // A turn of -120 is one notch towards the user and scrolls down by one row.
    Window().TurnWheel(-120, false);
    toolkit->ProcessEvents();
    EXPECT_EQ(View().Position(), kRow);
    EXPECT_EQ(Window().VerticalScrollBar().position, kRow);
    // A selection scrolled out of view goes to the nearest row shown whole and keeps its column.
    // Going down it enters from the top, 0 to 4; going back up, below, it enters from the bottom.
    EXPECT_EQ(View().Selection(), 4); // the first row went out of view
    EXPECT_EQ(Form1->Caption(), "vavaVA - " + Path(5));
    EXPECT_EQ(TileMismatches(4, 5, 1), 0);
    Window().DragScrollBar(5 * kRow);
    toolkit->ProcessEvents();
    EXPECT_EQ(View().Position(), 5 * kRow);
    EXPECT_EQ(View().Selection(), 20);
    // Past the end: as far as the bar goes.
    Window().DragScrollBar(100000);
    toolkit->ProcessEvents();
    // The lowest position is the grid's height less the view's, so the last row ends at the bottom
    // of the window.
    EXPECT_EQ(View().Position(), 8 + 10 * kRow - Form1->ClientHeight());
    // Twelve rows up is further than there is to go, so the position stops at 0 and doesn't turn
    // negative.
    Window().TurnWheel(12 * 120, false);
    toolkit->ProcessEvents();
    EXPECT_EQ(View().Position(), 0);
    EXPECT_EQ(View().Selection(), 4 * 2); // the third row, the lowest shown whole
}

TEST_F(GalleryTest, AResizeReflowsTheGridAndKeepsTheSelectionInView) {
    Write(14);
    Start(Path(14));
    Press('G');
    EXPECT_EQ(View().Selection(), 13);
    // Resize takes the outer size, so the scroll bar and the menu bar are added to leave room for
    // exactly two columns and one row.
    Window().Resize(2 * (kW + 8) + 8 + host::HeadlessWindow::kScrollBarWidth,
                    kRow + 8 + host::HeadlessWindow::kMenuBarHeight);
    toolkit->ProcessEvents();
    EXPECT_EQ(View().CurrentLayout().Columns(), 2);
    // The last, alone in the seventh row, in view.
    EXPECT_EQ(View().Position(), 6 * kRow);
    EXPECT_EQ(TileMismatches(13, 14, 1), 0);
}

TEST_F(GalleryTest, ADropOrOpenLeavesTheGalleryAndRReadsTheFolderAgain) {
    Write(5);
    Start(Path(1));
    Press('G');
    test::WritePair(
        dir / "p6", [](int x, int y) { return IndexOf(6, x, y); }, Words());
    // No change has been reported to the toolkit yet, so the list still has the old names until R
    // reads the folder.
    EXPECT_EQ(View().Names().size(), 5u);
    Press('R');
    EXPECT_EQ(View().Names().size(), 6u);
    EXPECT_EQ(View().Selection(), 0);
    Window().Drop({Path(3)});
    toolkit->ProcessEvents();
    EXPECT_FALSE(View().Shown());
    EXPECT_EQ(Form1->Caption(), "vavaVA - " + Path(3));
    Press('G');
    // The answer has to be there before the key, because the dialog is opened while the press is
    // handled.
    toolkit->AnswerOpenDialog(Path(2));
    Press(static_cast<Key>('O'), true);
    EXPECT_FALSE(View().Shown());
    EXPECT_EQ(Form1->Caption(), "vavaVA - " + Path(2));
}

TEST_F(GalleryTest, TheGridFollowsTheFolderWhileItIsShown) {
    Write(5);
    Start(Path(1));
    Press('G');
    const std::vector<std::string> watched = toolkit->WatchedFiles();
    // The folder's names, and the files of the tiles in view.
    EXPECT_NE(std::find(watched.begin(), watched.end(), dir / ""), watched.end());
    EXPECT_NE(std::find(watched.begin(), watched.end(), dir / "p2.cl"), watched.end());
    // A pair added: there once the files have been left alone.
    test::WritePair(
        dir / "p0", [](int x, int y) { return IndexOf(0, x, y); }, Words());
    // A change takes three steps here: the toolkit is told of it, the quiet time passes, and the
    // events run. Without the second the grid would still be waiting for the files to settle.
    toolkit->ChangeFiles({dir / ""});
    toolkit->PassTime(host::kFileQuietMilliseconds);
    toolkit->ProcessEvents();
    ASSERT_EQ(View().Names().size(), 6u);
    EXPECT_EQ(View().Names()[0], "p0.cg");
    // The selection stays with the pair and not with the index: p0 sorts first and moves p1 from 0
    // to 1.
    EXPECT_EQ(View().Selection(), 1); // still p1
    EXPECT_EQ(TileMismatches(0, 0, 1), 0);
    // A pair rewritten in place: drawn again.
    test::WritePair(
        dir / "p2", [](int x, int y) { return IndexOf(9, x, y); }, Words());
    toolkit->ChangeFiles({dir / "p2.cg"});
    toolkit->PassTime(host::kFileQuietMilliseconds);
    toolkit->ProcessEvents();
    // With p0 in front, index 2 is p2, which now has the pattern of pair 9. A tile kept from
    // before the rewrite would still show pattern 2.
    EXPECT_EQ(TileMismatches(2, 9, 1), 0);
    // A pair removed.
    std::filesystem::remove(dir / "p0.cg");
    toolkit->ChangeFiles({dir / ""});
    toolkit->PassTime(host::kFileQuietMilliseconds);
    toolkit->ProcessEvents();
    EXPECT_EQ(View().Names().size(), 5u);
    EXPECT_EQ(View().Selection(), 0);
    // Left, the gallery watches nothing of its own.
    Press(Key::Escape);
    const std::vector<std::string> after = toolkit->WatchedFiles();
    EXPECT_EQ(std::find(after.begin(), after.end(), dir / ""), after.end());
}

TEST_F(GalleryTest, APairRewrittenWhileOutOfViewShowsAsItIsWhenItComesBack) {
    Write(40);
    // Written long ago, so that the stamps of the tiles kept vouch for them.
    const auto long_ago = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    // This sets the modification time, the one that has to lie well before a read for the stamps
    // to hold.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        std::filesystem::last_write_time(entry.path(), long_ago);
    // Entry i is now the word i + 3, around the end. The corner of p3 has index 9 and so gets word
    // 12, which is the corner colour of pair 4.
    std::vector<unsigned> rotated(Words().begin() + 3, Words().end());
    rotated.insert(rotated.end(), Words().begin(), Words().begin() + 3);
    const struct {
        const char* name;
        int n;
        std::function<void()> rewrite;
        int shows; // the pair whose pixels the tile has then
        bool read_again;
    } cases[] = {
        {"its pixel file", 2,
         [&] {
             pairfile::WriteBytes(dir / "p2.cg", pairfile::PixelBytes([](int x, int y) {
                                      return IndexOf(9, x, y);
                                  }));
         },
         9, true},
        // Colours moved by three are those of the next pair.
        {"its colour file", 3,
         [&] { pairfile::WriteBytes(dir / "p3.cl", pairfile::ColourBytes(rotated)); }, 4, true},
        {"nothing", 6, [] {}, 6, false},
    };
    Start(Path(1));
    Press('G');
    // The time each tile was read, kept to tell a tile read again from one taken out of the cache,
    // which the pixels alone can't show for the unchanged pair.
    std::vector<std::int64_t> read_at;
    for (const auto& c : cases) {
        ASSERT_EQ(TileMismatches(c.n - 1, c.n, 1), 0) << c.name;
        read_at.push_back(View().Cache().StampsOf("p" + std::to_string(c.n) + ".cg")->taken);
    }
    Press(Key::End);
    // The three pairs are at indices 1, 2 and 5, so they must be out of view, and their files no
    // longer watched, before they are rewritten.
    ASSERT_GT(View().CurrentLayout().FirstShown(View().Position()), 12);
    for (const auto& c : cases)
        c.rewrite();
    // Nothing tells of writes to files no longer watched.
    toolkit->PassTime(host::kFileQuietMilliseconds);
    Press(Key::Home);
    ASSERT_EQ(View().Names().size(), 40u);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        const std::string name = "p" + std::to_string(c.n) + ".cg";
        EXPECT_EQ(TileMismatches(c.n - 1, c.shows, 1), 0) << c.name;
        ASSERT_NE(View().Cache().StampsOf(name), nullptr) << c.name;
        // A new time means the files were read again. For p6 it has to be the old one: its stamps
        // still hold, so the kept tile is used.
        EXPECT_EQ(View().Cache().StampsOf(name)->taken != read_at[i], c.read_again) << c.name;
    }
}

TEST_F(GalleryTest, FullScreenShowsTheGridOnTheWholeScreenAndBack) {
    Write(14);
    Start(Path(1));
    Press('G');
    const auto windowed = Client();
    Press('F');
    ASSERT_TRUE(Window().FullScreen());
    EXPECT_TRUE(View().Shown());
    // 1024 less the scroll bar: five columns.
    EXPECT_EQ(View().CurrentLayout().Columns(), 5);
    EXPECT_EQ(TileMismatches(4, 5, 1), 0);
    Press(static_cast<Key>(static_cast<int>(Key::F1) + 10)); // F11
    EXPECT_FALSE(Window().FullScreen());
    EXPECT_EQ(Client(), windowed);
    EXPECT_EQ(View().CurrentLayout().Columns(), 4);
}

TEST_F(GalleryTest, AZoomedPictureComesBackAtItsFactorInItsWindow) {
    Write(3);
    Start(Path(2));
    Press(Key::Plus, false, true);
    // The picture's zoom and the tiles' factor are separate values: entering the gallery must
    // neither take over the zoom nor lose it.
    ASSERT_EQ(Form1->View().Zoom(), 2);
    const auto zoomed = Client();
    Press('G');
    // The tiles keep their own factor; the surface is the window's pixels.
    EXPECT_EQ(View().Factor(), 1);
    EXPECT_EQ(TileMismatches(0, 1, 1), 0);
    Press(Key::Escape);
    EXPECT_EQ(Form1->View().Zoom(), 2);
    EXPECT_EQ(Client(), zoomed);
    const host::Surface& screen = Window().Screen();
    // At a zoom of 2, picture pixel 10, 7 covers columns 20 and 21 and rows 14 and 15; this reads
    // the far corner of that block.
    EXPECT_EQ(screen.Pixel(2 * 10 + 1, 2 * 7 + 1), RgbOf(2, 10, 7));
    EXPECT_EQ(screen.Pixel(2 * kW - 1, 2 * kH - 1), RgbOf(2, kW - 1, kH - 1));
}

// The second folder's names all have sort keys, which are ordered by their
// first eight bytes before the rest: ties there, and numbers past them,
// still go as stepping does.
TEST_F(GalleryTest, TheGridListsThePairsInTheOrderStepsGo) {
    // The first folder mixes letter case, leading zeros and bytes above 0x7F. Picture_9 and
    // picture_9 in the second are two pairs only where the file system tells case apart.
    const std::vector<std::vector<std::string>> folders = {
        {"b", "a10", "A9", "\xE3\x81\x82", "a9z", "_x", "\xE6\x97\xA5", "a09", "Z1", "\xFF"},
        {"picture_10", "Picture_9", "picture_9", "picture_09", "picture_9b", "pic2", "pic10", "p",
         "picture_1a", "PICTURE_1", "picturf", "a_000000001"},
    };
    Start("");
    for (const std::vector<std::string>& bases : folders) {
        test::TempDir folder;
        for (const std::string& base : bases)
            test::WritePair(
                folder / base, [](int, int) { return 1; }, Words());
        // Shows the folder directly, with no name to select, since the form was started without a
        // picture.
        Form1->GalleryView().Show(folder / "", "");
        std::vector<std::string> expected;
        for (const std::string& base : bases)
            expected.push_back(base + ".cg");
        // The expected order comes from NaturalLess on the full names, extension included, so the
        // gallery's faster sort is held to the plain comparison.
        std::sort(expected.begin(), expected.end(), [](const std::string& a, const std::string& b) {
            return host::NaturalLess(a, b);
        });
        EXPECT_EQ(View().Names(), expected) << bases.front();
    }
}

// Checks SortByPrefix against std::stable_sort. The prefixes differ in the highest, middle and
// lowest bytes, so a byte left out or taken in the wrong order shows up, and the values around
// 0x8000000000000000 would expose a signed comparison.
TEST(PrefixSortTest, OrdersByEveryByteOfThePrefixAndKeepsTiesInTheirOrder) {
    struct Item {
        std::uint64_t prefix;
        int order;
    };
    const std::vector<std::vector<std::uint64_t>> cases = {
        {},
        {7},
        {3, 3, 3},
        {0x0100000000000000, 0xFF, 0x0000000100000000, 0x01, 0x0100000000000000, 0},
        {0xFFFFFFFFFFFFFFFF, 0x8000000000000000, 0x7FFFFFFFFFFFFFFF, 0x00FF00FF00FF00FF,
         0xFF00FF00FF00FF00, 0x7FFFFFFFFFFFFFFF},
        {0x7061000000000001, 0x7061000000000000, 0x7060FFFFFFFFFFFF, 0x7061000000000001},
    };
    for (const std::vector<std::uint64_t>& prefixes : cases) {
        std::vector<Item> items;
        // The size before the push is the item's place in the input. Comparing it afterwards shows
        // whether equal prefixes kept their order, which the prefixes alone can't.
        for (const std::uint64_t prefix : prefixes)
            items.push_back({prefix, static_cast<int>(items.size())});
        std::vector<Item> expected = items;
        std::stable_sort(expected.begin(), expected.end(),
                         [](const Item& a, const Item& b) { return a.prefix < b.prefix; });
        prefix_sort::SortByPrefix(items);
        ASSERT_EQ(items.size(), expected.size());
        for (std::size_t i = 0; i < items.size(); ++i) {
            EXPECT_EQ(items[i].prefix, expected[i].prefix) << testing::PrintToString(prefixes);
            EXPECT_EQ(items[i].order, expected[i].order) << testing::PrintToString(prefixes);
        }
    }
}

TEST_F(GalleryTest, CtrlCCopiesTheSelectedPicture) {
    Write(3);
    Start(Path(1));
    Press('G');
    Press(Key::Right);
    Press(static_cast<Key>('C'), true);
    ASSERT_EQ(toolkit->ClipboardImages().size(), 1u);
    const host::Surface& copied = toolkit->ClipboardImages().back();
    // The copy has the picture's own size, without the name or the selection frame around the
    // tile.
    ASSERT_EQ(copied.Width(), kW);
    EXPECT_EQ(copied.Pixel(10, 20), RgbOf(2, 10, 20));
}

TEST_F(GalleryTest, WithNoPictureTheGalleryShowsTheWorkingFolder) {
    Write(3);
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir / "");
    Start("");
    Press(Key::Return);
    // Put back before the first ASSERT, which would leave the test at once on failure and keep the
    // whole process in the temporary folder.
    std::filesystem::current_path(before);
    ASSERT_TRUE(View().Shown());
    EXPECT_EQ(View().Names().size(), 3u);
    EXPECT_EQ(View().Selection(), 0);
    // Without a picture opened by path, the caption has the bare name and no folder before it.
    EXPECT_EQ(Form1->Caption(), "vavaVA - p1.cg");
}

} // namespace
