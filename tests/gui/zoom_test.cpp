// Zoom, full screen and copying on Qt's offscreen platform: the keys and the
// wheel as Qt delivers them, and the pixels the client area shows at each
// factor, read back from the widget.
#include "viewer_support.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QScreen>
#include <QWheelEvent>

namespace {

using test::ViewerTest;
constexpr int kW = pairfile::kWidth;
constexpr int kH = pairfile::kHeight;

class ZoomTest : public ViewerTest {
protected:
    static QImage Shot() { return Client()->grab().toImage(); }

    // Pixels of shot that differ from the picture at factor k with its
    // top-left corner at (left, top), and from colour around it.
    static int Mismatches(const QImage& shot, int k, int left, int top, std::uint32_t colour) {
        int wrong = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const bool inside = x >= left && y >= top && x < left + kW * k && y < top + kH * k;
                wrong += shot.pixel(x, y) !=
                         (inside ? test::PictureRgb((x - left) / k, (y - top) / k) : colour);
            }
        return wrong;
    }

    static int NotOf(const QImage& shot, std::uint32_t colour) {
        return Mismatches(shot, 1, shot.width(), 0, colour); // no picture inside
    }

    static void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(TopLevel(), key, modifiers);
        Settle();
    }

    // To the window itself: Qt passes a wheel event on to the parent only
    // when the window system sent it.
    static void Wheel(int delta, Qt::KeyboardModifiers modifiers) {
        const QPointF at(10, 40);
        QWheelEvent event(at, TopLevel()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          modifiers, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(TopLevel(), &event);
        Settle();
    }

    // Waits up to two seconds for the window to be full screen, or not.
    static bool BecomesFullScreen(bool full_screen) {
        for (int i = 0; i < 100; ++i) {
            const QSize screen = TopLevel()->screen()->geometry().size();
            if (TopLevel()->isFullScreen() == full_screen &&
                (TopLevel()->size() == screen) == full_screen)
                return true;
            Settle();
        }
        return false;
    }
};

TEST_F(ZoomTest, KeysAndTheWheelZoomSoThatEveryPixelIsAnExactBlock) {
    Start({pair_cg});
    ShowWindow();
    const QSize at_1x = TopLevel()->size();
    const struct {
        const char* what;
        std::function<void()> act;
        int zoom;
    } steps[] = {
        {"=", [] { Key(Qt::Key_Equal); }, 2},
        {"+", [] { Key(Qt::Key_Plus, Qt::ShiftModifier); }, 3},
        {"-", [] { Key(Qt::Key_Minus); }, 2},
        {"keypad +", [] { Key(Qt::Key_Plus, Qt::KeypadModifier); }, 3},
        {"keypad -", [] { Key(Qt::Key_Minus, Qt::KeypadModifier); }, 2},
        {"Ctrl and the wheel up", [] { Wheel(120, Qt::ControlModifier); }, 3},
        {"the wheel alone", [] { Wheel(120, Qt::NoModifier); }, 3},
        {"Ctrl and the wheel down", [] { Wheel(-120, Qt::ControlModifier); }, 2},
        {"0", [] { Key(Qt::Key_0); }, 1},
    };
    for (const auto& step : steps) {
        step.act();
        ASSERT_EQ(Form1->View().Zoom(), step.zoom) << step.what;
        const QImage shot = Shot();
        if (step.zoom > 1) {
            EXPECT_EQ(shot.size(), QSize(kW * step.zoom, kH * step.zoom)) << step.what;
        } else {
            EXPECT_EQ(TopLevel()->size(), at_1x) << step.what;
        }
        EXPECT_EQ(Mismatches(shot, step.zoom, 0, 0, window_colour), 0) << step.what;
    }
    // The surface is the same as at first: painting at 1x is what it was.
    EXPECT_EQ(PictureMismatches(), 0);
    EXPECT_EQ(BackgroundMismatches(window_colour, true), 0);
}

TEST_F(ZoomTest, AUserResizeWhileZoomedShowsTheWindowColourBeyondThePicture) {
    Start({pair_cg});
    ShowWindow();
    Key(Qt::Key_Plus);
    Key(Qt::Key_Plus);
    TopLevel()->resize(TopLevel()->width() + 31, TopLevel()->height() + 17);
    Settle();
    const QImage shot = Shot();
    EXPECT_EQ(shot.width(), kW * 3 + 31);
    EXPECT_EQ(Mismatches(shot, 3, 0, 0, window_colour), 0);
}

TEST_F(ZoomTest, AFailedLoadWhileZoomedFillsTheClientArea) {
    Start({pair_cg});
    ShowWindow();
    Key(Qt::Key_Plus);
    Key(Qt::Key_Plus);
    EXPECT_FALSE(Form1->LoadImage(dir / "none.cg"));
    Settle();
    const QImage shot = Shot();
    EXPECT_EQ(shot.size(), QSize(kW * 3, kH * 3));
    EXPECT_EQ(NotOf(shot, button_face), 0);
}

TEST_F(ZoomTest, FullScreenCentresThePictureAtTheLargestFactorThatFits) {
    Start({pair_cg});
    ShowWindow();
    Key(Qt::Key_Plus);
    const QRect windowed = TopLevel()->geometry();
    Key(Qt::Key_F);
    ASSERT_TRUE(BecomesFullScreen(true));
    const QSize screen = TopLevel()->screen()->geometry().size();
    const int k = std::min(screen.width() / kW, screen.height() / kH);
    ASSERT_GT(k, 2);
    EXPECT_EQ(Form1->View().Zoom(), k);
    // All of the window, as a user sees it: the menu bar hides.
    const QImage shot = TopLevel()->grab().toImage();
    EXPECT_EQ(shot.size(), screen);
    EXPECT_EQ(Mismatches(shot, k, (screen.width() - kW * k) / 2, (screen.height() - kH * k) / 2,
                         window_colour),
              0);

    Key(Qt::Key_Minus);
    EXPECT_EQ(Mismatches(Shot(), k - 1, (screen.width() - kW * (k - 1)) / 2,
                         (screen.height() - kH * (k - 1)) / 2, window_colour),
              0)
        << "zoomed by hand";

    Key(Qt::Key_Escape);
    ASSERT_TRUE(BecomesFullScreen(false));
    EXPECT_EQ(TopLevel()->geometry(), windowed);
    EXPECT_EQ(Form1->View().Zoom(), 2);
    EXPECT_EQ(Mismatches(Shot(), 2, 0, 0, window_colour), 0);

    Key(Qt::Key_F11);
    ASSERT_TRUE(BecomesFullScreen(true));
    EXPECT_EQ(Form1->View().Zoom(), k) << "each time at the largest factor";
    Key(Qt::Key_F11);
    ASSERT_TRUE(BecomesFullScreen(false));
    EXPECT_EQ(TopLevel()->geometry(), windowed);
}

TEST_F(ZoomTest, CtrlCPutsThePictureOnTheClipboardAt1x) {
    Start({pair_cg});
    ShowWindow();
    Key(Qt::Key_Plus);
    QGuiApplication::clipboard()->clear();
    Key(Qt::Key_C, Qt::ControlModifier);
    const QImage image = QGuiApplication::clipboard()->image();
    ASSERT_EQ(image.size(), QSize(kW, kH));
    EXPECT_EQ(Mismatches(image, 1, 0, 0, 0), 0);
}

// A window keeps its designed place where it fits the screen, and otherwise
// opens as near it as fits, cut to a screen smaller than itself.
using test::SmallScreenTest;

TEST_F(SmallScreenTest, TheMainWindowOpensOnTheScreen) {
    Start({pair_cg});
    ShowWindow();
    const QRect screen = TopLevel()->screen()->availableGeometry();
    ASSERT_EQ(screen.size(), QSize(320, 200));
    const QRect frame = TopLevel()->frameGeometry();
    EXPECT_EQ(TopLevel()->size(), QSize(237, 141));
    // As near 192, 101 as fits, frame and all.
    EXPECT_EQ(frame.bottomRight(), screen.bottomRight());
    EXPECT_EQ(PictureMismatches(), 0);
}

} // namespace
