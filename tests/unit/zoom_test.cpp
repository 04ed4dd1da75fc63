// Zoom, full screen and copying of the main form on our in-memory backend:
// which keys and wheel turns reach which factor, the window's size at each,
// and what the form asks its window to show.
#include "main_form_support.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

namespace {

using host::Key;
// The numbers written out further down rest on a picture of 176 x 80 pixels: at a factor of 5 it
// covers 880 x 400, and at 16 it covers 2816 x 1280.
constexpr int kW = pairfile::kWidth;
constexpr int kH = pairfile::kHeight;
constexpr int kBar = host::HeadlessWindow::kMenuBarHeight;
// Form1's window at 1x, as its resource gives it: 237 x 141 with the menu bar.
constexpr int kClientW = 237;
// The form's height counts the menu bar and the client area does not, so with a bar of 20 this is
// 121.
constexpr int kClientH = 141 - kBar;
// Counts on the function keys having consecutive values in Key.
constexpr Key kF11 = static_cast<Key>(static_cast<int>(Key::F1) + 10);

// The remainder keeps each index within the 256 colours of Words(). A step of one pixel changes
// the index by 5 across or 11 down, so neighbours always differ and a picture drawn one pixel off
// does not match.
int IndexAt(int x, int y) { return (x * 5 + y * 11) % 256; }

// Built on the first call and shared from then on, since PictureRgb() looks a word up for every
// pixel compared.
const std::vector<unsigned>& Words() {
    static const std::vector<unsigned> words = [] {
        std::vector<unsigned> w;
        // Three fields of five bits. The lowest gives n modulo 32, as 7 is odd, and the highest
        // gives n / 8, so no two of the 256 words are equal. For n = 9 the fields are 31, 27 and
        // 1, which makes 0x77F.
        for (unsigned n = 0; n < 256; ++n)
            w.push_back((n * 7 & 0x1F) | (n * 3 & 0x1F) << 5 | (n >> 3) << 10);
        return w;
    }();
    return words;
}

// Holds what the zoom tests share: a picture "p" whose every pixel can be computed, input that is
// fully processed before a test looks at the result, and the expected sizes and colours.
class ZoomTest : public test::MainFormTest {
protected:
    void SetUp() override {
        MainFormTest::SetUp();
        test::WritePair(dir / "p", IndexAt, Words());
    }
    // Started and shown.
    void Start(std::string arg) {
        // The qualified name reaches the base's Start, which this one hides. A test that starts
        // the form again in a loop first deletes Form1 and sets it to null.
        MainFormTest::Start(std::move(arg));
        Form1->Show();
        toolkit->ProcessEvents();
    }
    host::HeadlessWindow& Window() const { return WindowOf(Form1); }
    void Press(Key key, bool ctrl = false, bool shift = false) {
        // Events are processed before returning, so that the checks after a key see the window as
        // the key leaves it, with its new size and contents.
        Window().PressKey({key, ctrl, shift, false});
        toolkit->ProcessEvents();
    }
    // Letters and digits have their character's value as Key, letters in upper case. Key takes no
    // implicit conversion from char, so this overload is what allows Press('F').
    void Press(char key) { Press(static_cast<Key>(key)); }
    void Wheel(int delta, bool ctrl) {
        // A delta of 120 is one notch, positive to zoom in. Smaller deltas are passed on as they
        // are.
        Window().TurnWheel(delta, ctrl);
        toolkit->ProcessEvents();
    }
    // The client area in the window's own pixels.
    std::pair<int, int> Client() const { return {Window().ClientWidth(), Window().ClientHeight()}; }
    // The client area that shows the whole picture at factor k, never less than at 1x.
    static std::pair<int, int> ClientAt(int k) {
        // The two sides are limited separately. At 1x the picture is smaller than the form, which
        // gives 237 x 121; at 2x it is larger both ways, which gives 352 x 160.
        return {std::max(kClientW, kW * k), std::max(kClientH, kH * k)};
    }
    // How many pixels of the window's screen differ from colour_at.
    int ScreenMismatches(const std::function<std::uint32_t(int, int)>& colour_at) const {
        // The screen is counted in device pixels, so colour_at gets device coordinates, which
        // differ from those of Client() when the ratio is not 1. Every pixel is visited,
        // background included, so 0 means that the whole client area is as expected.
        const host::Surface& screen = Window().Screen();
        int wrong = 0;
        for (int y = 0; y < screen.Height(); ++y)
            for (int x = 0; x < screen.Width(); ++x)
                wrong += screen.Pixel(x, y) != colour_at(x, y);
        return wrong;
    }
    static std::uint32_t PictureRgb(int x, int y) {
        // Takes picture coordinates, so callers divide by the block size first and keep x and y
        // inside kW x kH.
        return test::RgbOfWord(Words()[IndexAt(x, y)]);
    }
};

TEST_F(ZoomTest, KeysZoomByWholeFactorsAndTheWindowShowsTheWholePicture) {
    Start(dir / "p.cg");
    ASSERT_EQ(Client(), ClientAt(1));
    // One form takes all the presses in turn, so each row starts from the factor the row before it
    // left.
    const struct {
        Key key;
        bool ctrl;
        bool shift;
        int zoom;
    } presses[] = {
        {Key::Plus, false, false, 2},        // '='
        {Key::Plus, false, true, 3},         // '+'
        {Key::NumpadPlus, false, false, 4},  //
        {Key::Minus, false, false, 3},       //
        {Key::NumpadMinus, false, false, 2}, //
        {Key::Plus, true, false, 2},         // Ctrl: not ours
        {static_cast<Key>('0'), false, false, 1},
        {Key::Minus, false, false, 1}, // no factor below 1
        {Key::NumpadPlus, false, false, 2},
        {static_cast<Key>('0'), false, false, 1},
    };
    for (const auto& p : presses) {
        Press(p.key, p.ctrl, p.shift);
        EXPECT_EQ(Form1->View().Zoom(), p.zoom) << "key " << static_cast<int>(p.key);
        EXPECT_EQ(Client(), ClientAt(p.zoom)) << "key " << static_cast<int>(p.key);
        // Rounded up, so that a pixel cut off at the edge would still have its place on the
        // surface. At 2x this is (352 + 1) / 2 = 176, the picture's width, and at 1x it is 237.
        EXPECT_EQ(Form1->ClientWidth(), (Client().first + p.zoom - 1) / p.zoom)
            << "the surface holds the client area at 1x";
    }
    // The last press went back to 1x, so the size is that of the resource again, with the menu
    // still attached.
    EXPECT_EQ(Form1->Width(), 237);
    EXPECT_EQ(Form1->Height(), 141);
    EXPECT_EQ(Form1->Menu(), Form1->MainMenu1);
}

TEST_F(ZoomTest, TheFactorStopsAtSixteenOrWhereTheWindowWouldLeaveTheScreen) {
    // The width allows available width / 176 and the height (available height - 20) / 80, both
    // rounded down, and the smaller one counts. The panel leaves 1000 pixels, so 5 rather than the
    // 6 that 1100 would give. The large screen has room for 22 by width and 37 by height, so there
    // the limit of 16 decides.
    const struct {
        const char* screen;
        int width, height;
        TRect available;
        int max_zoom;
    } rows[] = {
        {"1024 x 768", 1024, 768, Rect(0, 0, 1024, 768), 5},
        {"a panel on the left", 1100, 768, Rect(100, 0, 1100, 768), 5},
        {"no panel", 1100, 768, Rect(0, 0, 1100, 768), 6},
        {"low, with the menu bar", 3000, 490, Rect(0, 0, 3000, 490), 5}, // (490 - 20) / 80
        {"large", 4000, 3000, Rect(0, 0, 4000, 3000), 16},
    };
    for (const auto& row : rows) {
        // Set before the form starts, so that its window opens on this row's screen.
        toolkit->SetScreen(row.width, row.height, row.available);
        Start(dir / "p.cg");
        // Fifteen presses lead from 1 to 16; the others check that the factor stays at its limit.
        for (int i = 0; i < 20; ++i)
            Press(Key::Plus);
        EXPECT_EQ(Form1->View().Zoom(), row.max_zoom) << row.screen;
        EXPECT_EQ(Client(), ClientAt(row.max_zoom)) << row.screen;
        const host::HeadlessWindow& w = Window();
        // A window that grows must also stay in place: with the panel, its left edge may not go
        // below 100.
        EXPECT_GE(w.Left(), row.available.Left) << row.screen;
        EXPECT_GE(w.Top(), row.available.Top) << row.screen;
        EXPECT_LE(w.Left() + w.Width(), row.available.Right) << row.screen;
        EXPECT_LE(w.Top() + w.Height(), row.available.Bottom) << row.screen;
        delete Form1;
        Form1 = nullptr;
    }
}

TEST_F(ZoomTest, BackAt1xTheWindowHasItsSizeAt1xWhateverHappenedBetween) {
    Start(dir / "p.cg");
    Press(Key::Plus);
    Press(Key::Plus);
    // Neither the 528 x 240 of 3x nor any other size the form chooses itself, so the checks below
    // can tell whether it lingers. The resize alone leaves the factor at 3.
    Window().Resize(700, 300); // the user, while zoomed
    toolkit->ProcessEvents();
    EXPECT_EQ(Form1->View().Zoom(), 3);
    Press(Key::Plus);
    EXPECT_EQ(Client(), ClientAt(4)) << "a new factor sizes the window anew";
    Press('0');
    EXPECT_EQ(Form1->Width(), 237);
    EXPECT_EQ(Form1->Height(), 141);
    EXPECT_EQ(Form1->ClientWidth(), kClientW);
    EXPECT_EQ(Window().View(), host::SurfaceView{}) << "1x shows the surface as it is";
    // The picture lies in the top left corner, 176 x 80 of a client area of 237 x 121, with the
    // window colour to its right and below it.
    EXPECT_EQ(ScreenMismatches([&](int x, int y) {
                  return x < kW && y < kH ? PictureRgb(x, y) : host::ColorToRgb(clWindow);
              }),
              0);
}

TEST_F(ZoomTest, CtrlWithTheWheelZoomsOneFactorPerNotch) {
    Start(dir / "p.cg");
    // The turns follow one another on one form. Three turns of 40 make one notch, so only the
    // third changes the factor. The turn of -600 would lead below 1 and stops there, and what goes
    // past the limit is not kept: after another -120, a single 120 is enough to reach 2.
    const struct {
        int delta;
        bool ctrl;
        int zoom;
    } turns[] = {
        {120, true, 2},  {240, true, 4},  {-120, true, 3}, {120, false, 3}, // no Ctrl: no zoom
        {40, true, 3},   {40, true, 3},   {40, true, 4},                    // a fine wheel adds up
        {-600, true, 1}, {-120, true, 1}, {120, true, 2},
    };
    for (const auto& t : turns) {
        Wheel(t.delta, t.ctrl);
        EXPECT_EQ(Form1->View().Zoom(), t.zoom)
            << "delta " << t.delta << (t.ctrl ? " with Ctrl" : "");
        EXPECT_EQ(Client(), ClientAt(t.zoom)) << "delta " << t.delta;
    }
}

TEST_F(ZoomTest, FullScreenCentresThePictureAtTheLargestFactorThatFits) {
    // The available area is lower than the screen, so a full screen that used only that area would
    // give a client height of 730 and not 768.
    toolkit->SetScreen(1024, 768, Rect(0, 0, 1024, 730));
    Start(dir / "p.cg");
    Press(Key::Plus);
    const host::HeadlessWindow& w = Window();
    // Taken at 2x before full screen, to check that the window later returns to this very place
    // and size.
    const TRect windowed = Rect(w.Left(), w.Top(), w.Left() + w.Width(), w.Top() + w.Height());
    // The view expected at factor k. At 5 the picture covers 880 x 400 and starts at (72, 184); at
    // 4 it covers 704 x 320 and starts at (160, 224).
    const auto centred = [](int k) {
        host::SurfaceView view;
        view.block = k;
        view.part = Rect(0, 0, kW, kH);
        view.left = (1024 - kW * k) / 2;
        view.top = (768 - kH * k) / 2;
        view.background = host::ColorToRgb(clWindow);
        return view;
    };

    Press('F');
    EXPECT_TRUE(Form1->FullScreen());
    EXPECT_TRUE(w.FullScreen());
    EXPECT_EQ(Client(), std::make_pair(1024, 768)) << "the menu bar hides";
    EXPECT_EQ(Form1->View().Zoom(), 5);
    EXPECT_EQ(w.View(), centred(5));
    Press(Key::Minus);
    EXPECT_EQ(w.View(), centred(4)) << "zoomed by hand";
    // The failed load comes between so that the factor has to survive having no picture, as well
    // as the load that follows.
    EXPECT_FALSE(Form1->LoadImage(dir / "none.cg"));
    EXPECT_TRUE(Form1->LoadImage(dir / "p.cg"));
    EXPECT_EQ(w.View(), centred(4)) << "a factor chosen by hand stays";
    Press(Key::Plus);
    Press(Key::Plus);
    EXPECT_EQ(Form1->View().Zoom(), 5) << "no larger than the screen";
    EXPECT_EQ(Client(), std::make_pair(1024, 768));

    // Starts in full screen. Escape only leaves it, so the second Escape changes nothing, while
    // F11 and F switch both ways. Each return to the window brings back the factor of 2 it had
    // before, not the 5 used in full screen.
    const struct {
        Key key;
        bool full_screen;
    } presses[] = {
        {Key::Escape, false}, {Key::Escape, false},          {kF11, true},
        {kF11, false},        {static_cast<Key>('F'), true}, {static_cast<Key>('F'), false},
    };
    for (const auto& p : presses) {
        Press(p.key);
        EXPECT_EQ(Form1->FullScreen(), p.full_screen) << "key " << static_cast<int>(p.key);
        EXPECT_EQ(w.FullScreen(), p.full_screen) << "key " << static_cast<int>(p.key);
        EXPECT_EQ(Form1->View().Zoom(), p.full_screen ? 5 : 2) << "key " << static_cast<int>(p.key);
        if (!p.full_screen) {
            EXPECT_EQ(Rect(w.Left(), w.Top(), w.Left() + w.Width(), w.Top() + w.Height()),
                      windowed);
            EXPECT_EQ(Client(), ClientAt(2));
        }
    }
}

TEST_F(ZoomTest, AFailedLoadWhileZoomedFillsTheWholeClientArea) {
    const std::uint32_t face = host::ColorToRgb(clBtnFace);
    for (const bool full_screen : {false, true}) {
        Start(dir / "p.cg");
        Press(Key::Plus);
        Press(Key::Plus);
        if (full_screen)
            Press('F');
        // The load is expected to fail because no pair named "none" was written. What remains of
        // the zoomed picture must go, also in the margins around it in full screen.
        EXPECT_FALSE(Form1->LoadImage(dir / "none.cg"));
        toolkit->ProcessEvents();
        EXPECT_EQ(ScreenMismatches([&](int, int) { return face; }), 0)
            << (full_screen ? "in full screen" : "in a window");
        // A valid picture comes back at the same factor.
        EXPECT_TRUE(Form1->LoadImage(dir / "p.cg"));
        toolkit->ProcessEvents();
        // Read from the form, as it depends on the case: 3 in the window and 5 in full screen,
        // where F fitted it.
        const int k = Form1->View().Zoom();
        const host::SurfaceView& view = Window().View();
        EXPECT_EQ(ScreenMismatches([&](int x, int y) {
                      // Division rounds towards zero, so a pixel just left of the picture would
                      // get column 0 as well: with view.left at 72 and k at 5, x = 71 gives -1 / 5
                      // = 0. Hence the test of x and y against the view's corner beside that of px
                      // and py.
                      const int px = (x - view.left) / k, py = (y - view.top) / k;
                      if (x >= view.left && y >= view.top && px < kW && py < kH)
                          return PictureRgb(px, py);
                      return full_screen ? host::ColorToRgb(clWindow) : face;
                  }),
                  0)
            << (full_screen ? "in full screen" : "in a window");
        delete Form1;
        Form1 = nullptr;
    }
}

// Without a picture there is nothing to fit a factor to: the keys and the
// wheel leave it, and the fill of the failed load, as they are. A picture that
// comes later is shown at that factor, no larger than fits, in a window that
// shows all of it, as a zoom by hand would show it.
TEST_F(ZoomTest, WithoutAPictureTheFactorStaysAndAPictureThatComesIsShownWhole) {
    const std::uint32_t face = host::ColorToRgb(clBtnFace);
    const auto presses = [](int n, Key key) { return std::vector<Key>(n, key); };
    // At 5x on a screen of 800 x 600 only 800 / 176 = 4 fits when the picture returns. In full
    // screen from 1x the factor is fitted and becomes 5, while the 4 chosen by hand stays although
    // 5 would fit.
    const struct {
        const char* name;
        int before;       // the factor with the picture, before it goes
        bool full_screen; // 'f' once it has gone
        std::vector<Key> keys;
        int zoom;     // once it has come back
        TRect screen; // the screen's available area meanwhile
    } rows[] = {
        {"three +", 1, false, presses(3, Key::Plus), 1, Rect(0, 0, 1024, 768)},
        {"twenty + at 2x", 2, false, presses(20, Key::Plus), 2, Rect(0, 0, 1024, 768)},
        {"- and 0 at 3x", 3, false, {Key::Minus, static_cast<Key>('0')}, 3, Rect(0, 0, 1024, 768)},
        {"at 5x, the screen smaller meanwhile", 5, false, {}, 4, Rect(0, 0, 800, 600)},
        {"full screen, twenty +", 1, true, presses(20, Key::Plus), 5, Rect(0, 0, 1024, 768)},
        {"full screen at 4x by hand", 4, true, presses(20, Key::NumpadPlus), 4,
         Rect(0, 0, 1024, 768)},
    };
    for (const auto& row : rows) {
        toolkit->SetScreen(1024, 768, Rect(0, 0, 1024, 768));
        Start(dir / "p.cg");
        for (int k = 1; k < row.before; ++k)
            Press(Key::Plus);
        // F goes to the largest factor, 5, and Minus then steps down to the row's. This needs the
        // picture, so it happens before the file is moved away.
        if (row.full_screen && row.before > 1) {
            Press('F');
            while (Form1->View().Zoom() > row.before)
                Press(Key::Minus);
        }
        // With its file renamed, the reload by R fails and leaves the form without a picture,
        // still knowing which name to load when the file is back.
        std::filesystem::rename(dir / "p.cg", dir / "p.gone");
        Press('R');
        // Changed only once the picture is gone, so that the smaller screen takes effect when the
        // picture returns.
        toolkit->SetScreen(row.screen.Right, row.screen.Bottom, row.screen);
        if (row.full_screen && row.before == 1)
            Press('F');
        const int kept = Form1->View().Zoom();
        const auto client = Client();
        // An object of its own and not a reference to the window's screen, which would be compared
        // with itself below.
        const host::Surface shown = Window().Screen();
        for (const Key key : row.keys)
            Press(key);
        Wheel(240, true);
        EXPECT_EQ(Form1->View().Zoom(), kept) << row.name;
        EXPECT_EQ(Client(), client) << row.name;
        EXPECT_EQ(ScreenMismatches([&](int x, int y) { return shown.Pixel(x, y); }), 0) << row.name;

        std::filesystem::rename(dir / "p.gone", dir / "p.cg");
        Press('R');
        EXPECT_EQ(Form1->View().Zoom(), row.zoom) << row.name;
        const host::SurfaceView& view = Window().View();
        if (!row.full_screen) {
            EXPECT_EQ(Client(), ClientAt(row.zoom)) << row.name;
        }
        EXPECT_EQ(ScreenMismatches([&](int x, int y) {
                      // The device pixel ratio is 1 here, so a block is as many pixels wide as the
                      // factor and the factor can serve as the divisor.
                      const int px = (x - view.left) / row.zoom, py = (y - view.top) / row.zoom;
                      if (x >= view.left && y >= view.top && px < kW && py < kH)
                          return PictureRgb(px, py);
                      // In a window, the fill of the failed load stays around the returned
                      // picture. It shows at 1x, where the picture covers only 176 x 80 of 237 x
                      // 121.
                      return row.full_screen ? host::ColorToRgb(clWindow) : face;
                  }),
                  0)
            << row.name;
        delete Form1;
        Form1 = nullptr;
    }
}

TEST_F(ZoomTest, APictureThatComesBackAfterTheWindowWasMadeSmallerIsShownWhole) {
    Start(dir / "p.cg");
    Press(Key::Plus);
    Press(Key::Plus);
    // Smaller than the 528 x 240 the picture needs at 3x. Loading a picture after a failed load
    // sizes the window anew, even though the factor is the same as before.
    Window().Resize(300, 150);
    toolkit->ProcessEvents();
    EXPECT_FALSE(Form1->LoadImage(dir / "none.cg"));
    EXPECT_TRUE(Form1->LoadImage(dir / "p.cg"));
    toolkit->ProcessEvents();
    EXPECT_EQ(Form1->View().Zoom(), 3);
    EXPECT_EQ(Client(), ClientAt(3));
    Press('0');
    EXPECT_EQ(Client(), ClientAt(1)) << "back at 1x, the size at 1x";
}

// On a scaled screen the blocks are whole device pixels, the same for every
// picture pixel, and what fits is counted in device pixels: at 150 % a
// factor of 5 takes blocks of 8, 1408 device pixels across.
TEST_F(ZoomTest, OnAScaledScreenBlocksAreWholeDevicePixelsAndTheFactorsThatFitAreCountedInThem) {
    // A block is factor times ratio, rounded to the nearest whole number with halves upwards: 1.25
    // gives 1, 1.5 gives 2, 7.5 gives 8 and 8.75 gives 9. A factor fits while 176 blocks are no
    // wider than the available width times the ratio. At 175 % a sixth step would take blocks of
    // 11, which is 1936 against 1792.
    const struct {
        const char* name;
        double ratio;
        TRect available; // in window pixels
        int max_zoom;
        int block_at_1x, block_at_max;
        // In window pixels: one device pixel to spare at a fractional ratio,
        // as window managers may round the window down.
        std::pair<int, int> client_at_max;
    } rows[] = {
        {"100 %", 1, Rect(0, 0, 1024, 768), 5, 1, 5, {880, 400}},
        {"150 %", 1.5, Rect(0, 0, 1024, 768), 5, 2, 8, {940, 428}}, // 1409 / 1.5, 641 / 1.5
        {"150 %, 900 wide", 1.5, Rect(0, 0, 900, 768), 4, 2, 6, {705, 321}},  // 5x: 1408 > 1350
        {"125 %, 850 wide", 1.25, Rect(0, 0, 850, 768), 5, 1, 6, {846, 385}}, // 5x: 1056 <= 1063
        {"175 %", 1.75, Rect(0, 0, 1024, 768), 5, 2, 9, {906, 412}},          // 6x: 1936 > 1792
        {"200 %", 2, Rect(0, 0, 1024, 768), 5, 2, 10, {880, 400}},
    };
    for (const auto& row : rows) {
        const char* name = row.name;
        // Screen and ratio are set before the start, so that the block at 1x is already the scaled
        // one. The right and bottom edges serve as the size, as each area begins at 0, 0.
        toolkit->SetScreen(row.available.Right, row.available.Bottom, row.available);
        toolkit->SetDevicePixelRatio(row.ratio);
        Start(dir / "p.cg");
        // Expects the picture from the top left corner in blocks of b, and the window colour
        // beyond it. At 150 % and 5x the screen is 1410 wide and the picture 1408, so two columns
        // of background remain.
        const auto blocks_of = [&](int b) {
            return ScreenMismatches([&](int x, int y) {
                return x < kW * b && y < kH * b ? PictureRgb(x / b, y / b)
                                                : host::ColorToRgb(clWindow);
            });
        };
        EXPECT_EQ(Window().View().block, row.block_at_1x) << name;
        EXPECT_EQ(blocks_of(row.block_at_1x), 0) << name << ", 1x";
        for (int i = 0; i < 20; ++i)
            Press(Key::Plus);
        EXPECT_EQ(Form1->View().Zoom(), row.max_zoom) << name;
        EXPECT_EQ(Window().View().block, row.block_at_max) << name;
        EXPECT_EQ(Client(), row.client_at_max) << name;
        // The ratio can leave half a pixel, which rounds up: 705 x 1.5 = 1057.5 becomes 1058.
        EXPECT_EQ(Window().Screen().Width(),
                  static_cast<int>(std::lround(row.client_at_max.first * row.ratio)))
            << name << ": the screen in device pixels";
        EXPECT_EQ(blocks_of(row.block_at_max), 0) << name << ", " << row.max_zoom << "x";
        delete Form1;
        Form1 = nullptr;
    }
}

TEST_F(ZoomTest, TheFactorStaysWhileSteppingThroughAFolder) {
    // A second pair in the folder with other indices, which follows "p" in order, so that Right
    // leads to it and Left back.
    test::WritePair(
        dir / "q", [](int x, int y) { return (x + y) % 7; }, Words());
    Start(dir / "p.cg");
    Press(Key::Plus);
    Press(Key::Plus);
    Press(Key::Right);
    EXPECT_EQ(Window().Caption(), AnsiString("vavaVA - " + dir / "q.cg"));
    EXPECT_EQ(Form1->View().Zoom(), 3);
    EXPECT_EQ(Client(), ClientAt(3));
    Press('F');
    Press(Key::Left);
    EXPECT_EQ(Window().Caption(), AnsiString("vavaVA - " + dir / "p.cg"));
    // F fitted the factor to the screen, and the step to the other picture keeps it along with
    // full screen.
    EXPECT_EQ(Form1->View().Zoom(), 5);
    EXPECT_TRUE(Form1->FullScreen());
}

TEST_F(ZoomTest, CtrlCCopiesThePictureAt1x) {
    Start(dir / "p.cg");
    Press(Key::Plus);
    Press(Key::Plus);
    Press(static_cast<Key>('C'), true);
    // Must hold before the first image is used below, hence an assertion that ends the test.
    ASSERT_EQ(toolkit->ClipboardImages().size(), 1u);
    // Zoomed to 3x the window shows 528 x 240, but the image has the picture's own size, with one
    // pixel for each of its pixels.
    const host::Surface& image = toolkit->ClipboardImages()[0];
    ASSERT_EQ(image.Width(), kW);
    ASSERT_EQ(image.Height(), kH);
    int wrong = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            wrong += image.Pixel(x, y) != PictureRgb(x, y);
    EXPECT_EQ(wrong, 0);

    Press(static_cast<Key>('C')); // no Ctrl: not a copy
    EXPECT_FALSE(Form1->LoadImage(dir / "none.cg"));
    Press(static_cast<Key>('C'), true); // no picture: the clipboard keeps what it has
    EXPECT_EQ(toolkit->ClipboardImages().size(), 1u);
}

// Where a view shows a surface area, and which surface pixels a client area needs.
TEST(SurfaceViewTest, MapsBetweenSurfaceAndClientArea) {
    // A view with a block of 3 and no part set shows the surface from the top left corner of the
    // client area.
    host::SurfaceView zoomed;
    zoomed.block = 3;
    host::SurfaceView centred = zoomed;
    // Shows only this part of the surface, 20 x 20 pixels, as 60 x 60 client pixels starting at
    // (100, 50).
    centred.part = Rect(10, 5, 30, 25);
    centred.left = 100;
    centred.top = 50;
    const host::Size surface{40, 30};
    const struct {
        const char* name;
        // The default views in the rows are temporaries. Bound in the braces of an aggregate, they
        // live as long as rows does.
        const host::SurfaceView& view;
        TRect area;   // of the surface
        TRect client; // where it shows
        TRect needed; // the surface area that covers client
    } rows[] = {
        {"1x", host::SurfaceView{}, Rect(2, 3, 7, 9), Rect(2, 3, 7, 9), Rect(2, 3, 7, 9)},
        {"1x, cut at the edge", host::SurfaceView{}, Rect(35, 25, 60, 60), Rect(35, 25, 40, 30),
         Rect(35, 25, 40, 30)},
        {"3x", zoomed, Rect(2, 3, 7, 9), Rect(6, 9, 21, 27), Rect(2, 3, 7, 9)},
        {"3x, outside", zoomed, Rect(45, 0, 50, 5), TRect{}, TRect{}},
        {"centred", centred, Rect(10, 5, 11, 6), Rect(100, 50, 103, 53), Rect(10, 5, 11, 6)},
        {"centred, cut to the part", centred, Rect(0, 0, 12, 40), Rect(100, 50, 106, 110),
         Rect(10, 5, 12, 25)},
        {"centred, outside the part", centred, Rect(0, 0, 10, 5), TRect{}, TRect{}},
    };
    for (const auto& row : rows) {
        // The area is first cut to the surface and to the part, then moved and scaled. In
        // "centred, cut to the part" (0, 0, 12, 40) becomes (10, 5, 12, 25), which is 2 x 20
        // pixels and so 6 x 60 from (100, 50). Nothing left gives an empty TRect.
        EXPECT_EQ(host::ClientAreaOf(row.view, surface, row.area), row.client) << row.name;
        // The way back starts from the client area and so gives the cut area, not the one asked
        // for.
        EXPECT_EQ(host::SurfaceAreaOf(row.view, surface, row.client), row.needed) << row.name;
    }
    // Part of a block needs the whole of its pixel; background needs none.
    EXPECT_EQ(host::SurfaceAreaOf(zoomed, surface, Rect(4, 4, 5, 8)), Rect(1, 1, 2, 3));
    // Only the client pixel at (100, 50) lies on the picture, and it needs the part's first pixel,
    // (10, 5).
    EXPECT_EQ(host::SurfaceAreaOf(centred, surface, Rect(0, 0, 101, 51)), Rect(10, 5, 11, 6));
    // Right and bottom edges are exclusive, so this area ends just before the picture begins.
    EXPECT_EQ(host::SurfaceAreaOf(centred, surface, Rect(0, 0, 100, 50)), TRect{});
}

} // namespace
