// On a screen scaled by two, every picture pixel becomes a crisp 2 x 2 block.
// This binary runs with QT_SCALE_FACTOR=2 only, and fails without it.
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

} // namespace
