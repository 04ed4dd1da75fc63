// The gallery in the Qt window, on the offscreen platform: the tiles as the
// window shows them, pixel for pixel, at 1x and 2x, and the scroll bar beside.
#include "viewer_support.h"

#include <QScrollBar>

namespace {

constexpr int kW = pairfile::kWidth;
constexpr int kH = pairfile::kHeight;

class GalleryShellTest : public test::ViewerTest {
protected:
    static void Key(Qt::Key key) {
        QTest::keyClick(TopLevel(), key);
        Settle();
    }
    // Pixels of the client area's grab that differ from the picture of
    // tile index (pair n) in blocks of b.
    static int TileMismatches(const QImage& shot, int index, int b,
                              const std::function<std::uint32_t(int, int)>& picture) {
        const TRect tile = Form1->GalleryView().CurrentLayout().Tile(index);
        int wrong = 0;
        for (int y = tile.Top; y < tile.Bottom; ++y)
            for (int x = tile.Left; x < tile.Right; ++x)
                wrong += shot.pixel(x, y) != picture((x - tile.Left) / b, (y - tile.Top) / b);
        return wrong;
    }
};

TEST_F(GalleryShellTest, TheWindowShowsTheTilesPixelForPixelAt1xAnd2x) {
    // A second pair, its picture upside down.
    test::WritePair(
        dir / "q", [](int x, int y) { return test::PixelIndex(x, kH - 1 - y); }, test::PairWords());
    const auto flipped = [](int x, int y) { return test::PictureRgb(x, kH - 1 - y); };
    Start({pair_cg});
    ShowWindow();
    Key(Qt::Key_Return);
    ASSERT_TRUE(Form1->GalleryView().Shown());
    ASSERT_EQ(Form1->GalleryView().Names().size(), 2u);
    const auto* bar = TopLevel()->findChild<QScrollBar*>();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    // Four tiles across where the screen has room.
    EXPECT_GE(Client()->width(), 8 + 4 * (kW + 8));
    for (int k = 1; k <= 2; ++k) {
        if (k > 1)
            Key(Qt::Key_Plus);
        ASSERT_EQ(Form1->GalleryView().Factor(), k);
        Settle();
        const QImage shot = Client()->grab().toImage();
        EXPECT_EQ(TileMismatches(shot, 0, k, test::PictureRgb), 0) << k << "x";
        EXPECT_EQ(TileMismatches(shot, 1, k, flipped), 0) << k << "x";
    }
    Key(Qt::Key_Escape);
    EXPECT_FALSE(Form1->GalleryView().Shown());
    for (const QScrollBar* left : TopLevel()->findChildren<QScrollBar*>())
        EXPECT_FALSE(left->isVisible()) << "the scroll bar stays with the gallery";
    EXPECT_EQ(PictureMismatches(), 0);
}

} // namespace
