// On a screen scaled by two, every picture pixel becomes a crisp 2 x 2 block,
// and zoomed by k a crisp 2k x 2k one. This binary runs with QT_SCALE_FACTOR=2
// only, and fails without it.
#include "viewer_support.h"

namespace {

using test::ViewerTest;

TEST_F(ViewerTest, EveryPicturePixelBecomesACrispBlock) {
    Start({pair_cg});
    ShowWindow();
    const QImage shot = Client()->grab().toImage();
    ASSERT_EQ(shot.devicePixelRatio(), 2) << "the scale factor did not take effect";
    int wrong = 0;
    for (int y = 0; y < 80 * 2; ++y)
        for (int x = 0; x < 176 * 2; ++x)
            wrong += shot.pixel(x, y) != test::PictureRgb(x / 2, y / 2);
    EXPECT_EQ(wrong, 0);
}

// The offscreen screen's 800 x 600 pixels hold no window at 3x when scaled;
// this one is larger.
using LargeScreenTest = test::SizedScreenTest<2400, 1600>;

TEST_F(LargeScreenTest, ZoomedByThreeEveryPicturePixelIsSixBySixDevicePixels) {
    Start({pair_cg});
    ShowWindow();
    for (int i = 0; i < 2; ++i)
        QTest::keyClick(TopLevel(), Qt::Key_Plus);
    Settle();
    ASSERT_EQ(Form1->Zoom(), 3);
    const QImage shot = Client()->grab().toImage();
    ASSERT_EQ(shot.devicePixelRatio(), 2) << "the scale factor did not take effect";
    ASSERT_EQ(shot.size(), QSize(176 * 6, 80 * 6));
    int wrong = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            wrong += shot.pixel(x, y) != test::PictureRgb(x / 6, y / 6);
    EXPECT_EQ(wrong, 0);
}

} // namespace
