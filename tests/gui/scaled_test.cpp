// On a scaled screen every picture pixel becomes a square block of whole
// device pixels, the same for all: at factor k and scale r, max(1, round(k r))
// of them (2 at 1x and 1.5, 3 at 2x and 1.5), where Qt alone would make
// columns of 1 and 2 in turn. This binary runs with QT_SCALE_FACTOR set (2,
// 1.25, 1.5, 1.75) only, and fails without it.
#include "viewer_support.h"

#include <QScreen>

#include <cmath>

namespace {

constexpr int kW = pairfile::kWidth;
constexpr int kH = pairfile::kHeight;

double Scale() { return qEnvironmentVariable("QT_SCALE_FACTOR").toDouble(); }

int BlockAt(int k) { return std::max(1, static_cast<int>(std::lround(k * Scale()))); }

// The offscreen screen's 800 x 600 pixels hold little when scaled; this one
// holds 4x at every scale.
class ScaledTest : public test::ScreenTest {
protected:
    ScaledTest() : ScreenTest(2400, 1600) {}
    static void Key(Qt::Key key) {
        QTest::keyClick(TopLevel(), key);
        Settle();
    }

    // The client area as the screen shows it, in device pixels.
    static QImage Shot() {
        QImage shot = Client()->grab().toImage();
        EXPECT_EQ(shot.devicePixelRatio(), Scale()) << "the scale factor did not take effect";
        return shot;
    }

    // Device pixels of shot that differ from the picture in blocks of b with its
    // top-left corner at (left, top), and from colour around it.
    static int BlockMismatches(const QImage& shot, int b, int left, int top, std::uint32_t colour) {
        std::vector<std::uint32_t> picture;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                picture.push_back(test::PictureRgb(x, y));
        int wrong = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const bool inside = x >= left && y >= top && x < left + kW * b && y < top + kH * b;
                wrong += shot.pixel(x, y) !=
                         (inside ? picture[(y - top) / b * kW + (x - left) / b] : colour);
            }
        return wrong;
    }
};

TEST_F(ScaledTest, AtEveryFactorEveryPicturePixelIsABlockOfEqualWholeDevicePixels) {
    ASSERT_GT(Scale(), 1) << "run with QT_SCALE_FACTOR";
    Start({pair_cg});
    ShowWindow();
    for (int k = 1; k <= 4; ++k) {
        if (k > 1)
            Key(Qt::Key_Plus);
        ASSERT_EQ(Form1->View().Zoom(), k);
        const QImage shot = Shot();
        const int b = BlockAt(k);
        EXPECT_GE(shot.width(), kW * b) << k << "x: the window shows the whole picture";
        EXPECT_GE(shot.height(), kH * b) << k << "x: the window shows the whole picture";
        EXPECT_EQ(BlockMismatches(shot, b, 0, 0, window_colour), 0) << k << "x, blocks of " << b;
    }
}

TEST_F(ScaledTest, FullScreenShowsTheLargestFactorWhoseBlocksFitInDevicePixels) {
    Start({pair_cg});
    ShowWindow();
    Key(Qt::Key_F);
    const QSize screen = TopLevel()->screen()->geometry().size() * Scale();
    for (int i = 0; i < 100 && TopLevel()->size() != TopLevel()->screen()->geometry().size(); ++i)
        Settle();
    int k = 16;
    while (kW * BlockAt(k) > screen.width() || kH * BlockAt(k) > screen.height())
        --k;
    EXPECT_EQ(Form1->View().Zoom(), k);
    const QImage shot = Shot();
    ASSERT_EQ(shot.size(), screen);
    const int b = BlockAt(k);
    EXPECT_EQ(BlockMismatches(shot, b, (screen.width() - kW * b) / 2,
                              (screen.height() - kH * b) / 2, window_colour),
              0)
        << "centred at " << k << "x in blocks of " << b;
}

} // namespace

namespace {

TEST_F(ScaledTest, GalleryTilesAreBlocksOfWholeDevicePixelsToo) {
    ASSERT_GT(Scale(), 1) << "run with QT_SCALE_FACTOR";
    Start({pair_cg});
    ShowWindow();
    Key(Qt::Key_G);
    ASSERT_TRUE(Form1->GalleryView().Shown());
    for (int k = 1; k <= 2; ++k) {
        if (k > 1)
            Key(Qt::Key_Plus);
        const int b = BlockAt(k);
        const TRect tile = Form1->GalleryView().CurrentLayout().Tile(0);
        ASSERT_EQ(tile.Width(), kW * b) << k << "x";
        const QImage shot = Shot();
        int wrong = 0;
        for (int y = tile.Top; y < tile.Bottom; ++y)
            for (int x = tile.Left; x < tile.Right; ++x)
                wrong +=
                    shot.pixel(x, y) != test::PictureRgb((x - tile.Left) / b, (y - tile.Top) / b);
        EXPECT_EQ(wrong, 0) << k << "x, blocks of " << b;
    }
}

} // namespace
