// The main icon, decoded by the layer itself, against Qt's reading of the
// PNG rendition of the same design.
#include "vcl/icon.h"
#include "viewer_support.h"

#include <QIcon>
#include <QImage>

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

using test::ViewerTest;

TEST_F(ViewerTest, TheToolkitGetsTheMainIconAndTheVersion) {
    Start();
    EXPECT_EQ(QCoreApplication::applicationVersion(), QString("1.0.1.0"));
    EXPECT_FALSE(QApplication::windowIcon().isNull());
    EXPECT_EQ(QApplication::windowIcon().availableSizes().value(0), QSize(32, 32));
}

} // namespace
