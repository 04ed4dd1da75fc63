// The main icon, decoded by the layer itself, against Qt's reading of the
// PNG rendition of the same design.
#include "vcl/icon.h"
#include "viewer_support.h"

#include <QIcon>
#include <QImage>

#include <string>

namespace {

TEST(Icon, DecodesTheMainIconExactlyAsItsPngShowsIt) {
    const auto ico = test::ReadFile(VAVAVA_SOURCE_DIR "/res/vavava.ico");
    const host::IconImage icon = host::DecodeIcon(ico);
    ASSERT_EQ(icon.width, 32);
    ASSERT_EQ(icon.height, 32);
    const QImage png =
        QImage(VAVAVA_SOURCE_DIR "/res/vavava.png").convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(png.size(), QSize(32, 32));
    int wrong = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const QRgb want = png.pixel(x, y);
            const std::uint32_t got = icon.argb[static_cast<std::size_t>(y) * 32 + x];
            // Transparent pixels may carry any colour.
            wrong += qAlpha(want) == 0 ? (got >> 24) != 0 : got != want;
        }
    EXPECT_EQ(wrong, 0);
}

// The theme icons are the pixel art enlarged by a whole factor: each source
// pixel a square block, nothing smoothed.
class ThemeIcon : public testing::TestWithParam<int> {};

TEST_P(ThemeIcon, IsThePixelArtInWholeBlocks) {
    const int size = GetParam();
    const QImage art =
        QImage(VAVAVA_SOURCE_DIR "/res/vavava.png").convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(art.size(), QSize(32, 32));
    const QString path = QString(VAVAVA_SOURCE_DIR "/res/icons/%1/org.vavava.vavava.png").arg(size);
    const QImage icon = QImage(path).convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(icon.size(), QSize(size, size)) << path.toStdString();
    int wrong = 0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            wrong += icon.pixel(x, y) != art.pixel(x * 32 / size, y * 32 / size);
    EXPECT_EQ(wrong, 0) << path.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Sizes, ThemeIcon, testing::Values(32, 64, 128, 256),
                         [](const auto& size) { return std::to_string(size.param); });

using test::ViewerTest;

TEST_F(ViewerTest, TheToolkitGetsTheMainIconAndTheVersion) {
    Start();
    EXPECT_EQ(QCoreApplication::applicationVersion(), QString("1.0.1.0"));
    EXPECT_EQ(QGuiApplication::desktopFileName(), QString("org.vavava.vavava"));
    EXPECT_FALSE(QApplication::windowIcon().isNull());
    EXPECT_EQ(QApplication::windowIcon().availableSizes().value(0), QSize(32, 32));
}

} // namespace
