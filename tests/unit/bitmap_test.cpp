#include "rtl/graphics.h"

#include "test_support.h"

namespace {

LOGPALETTE* OneEntry(std::vector<unsigned char>& storage) {
    storage.assign(sizeof(LOGPALETTE), 0);
    auto* lp = reinterpret_cast<LOGPALETTE*>(storage.data());
    lp->palVersion = 0x300;
    lp->palNumEntries = 1;
    return lp;
}

using BitmapTest = test::GdiBalanceTest;

TEST_F(BitmapTest, OwnsItsPaletteAndReleasesItOnce) {
    std::vector<unsigned char> storage;
    const LOGPALETTE* lp = OneEntry(storage);
    {
        TBitmap bitmap;
        HPALETTE first = CreatePalette(lp);
        bitmap.SetPalette(first);
        bitmap.SetPalette(first); // the same object again is no replacement
        EXPECT_EQ(host::LiveGdiObjects(), gdi_before_ + 1);
        bitmap.SetPalette(CreatePalette(lp));
        EXPECT_EQ(host::LiveGdiObjects(), gdi_before_ + 1);
        EXPECT_EQ(DeleteObject(first), FALSE) << "the replaced palette was not released";
    }
    // TearDown checks that the destructor released the second one.
}

TEST_F(BitmapTest, EightBitRowsAreTopDownAndWordAligned) {
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf8bit);
    EXPECT_EQ(bitmap.Width(), 0);
    EXPECT_EQ(bitmap.Height(), 0);
    bitmap.SetWidth(5);
    bitmap.SetHeight(3);
    EXPECT_EQ(bitmap.PixelFormat(), pf8bit);
    auto* row0 = static_cast<BYTE*>(bitmap.ScanLine(0));
    auto* row1 = static_cast<BYTE*>(bitmap.ScanLine(1));
    EXPECT_EQ(row1 - row0, 8);
    row0[4] = 7;
    EXPECT_EQ(static_cast<const BYTE*>(std::as_const(bitmap).ScanLine(0))[4], 7);
    EXPECT_THROW(bitmap.ScanLine(3), EInvalidGraphicOperation);
    EXPECT_THROW(bitmap.ScanLine(-1), EInvalidGraphicOperation);
}

TEST_F(BitmapTest, FailingAllocationRaisesOutOfResources) {
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf8bit);
    host::SetBitmapAllocationFails(true);
    EXPECT_THROW(bitmap.SetWidth(176), EOutOfResources);
    host::SetBitmapAllocationFails(false);
    EXPECT_EQ(bitmap.Width(), 0);
    try {
        bitmap.SetWidth(1 << 30);
        bitmap.SetHeight(1 << 30);
        FAIL() << "a 2^60-byte bitmap was allocated";
    } catch (const Exception& e) {
        EXPECT_NE(dynamic_cast<const EOutOfResources*>(&e), nullptr);
    }
}

TEST_F(BitmapTest, PaletteCallsCopyAndRejectBadRecords) {
    std::vector<unsigned char> storage;
    LOGPALETTE* lp = OneEntry(storage);
    lp->palPalEntry[0] = {10, 20, 30, 0};
    HPALETTE palette = CreatePalette(lp);
    lp->palPalEntry[0].peRed = 99; // the object holds a copy
    PALETTEENTRY out[2] = {};
    EXPECT_EQ(GetPaletteEntries(palette, 0, 2, out), 1u);
    EXPECT_EQ(out[0].peRed, 10);
    EXPECT_EQ(out[0].peBlue, 30);
    EXPECT_EQ(DeleteObject(palette), TRUE);
    EXPECT_EQ(DeleteObject(palette), FALSE);
    EXPECT_EQ(GetPaletteEntries(palette, 0, 1, out), 0u);

    lp->palVersion = 0x200;
    EXPECT_EQ(CreatePalette(lp), nullptr);
    lp->palVersion = 0x300;
    lp->palNumEntries = 0;
    EXPECT_EQ(CreatePalette(lp), nullptr);
    EXPECT_EQ(DeleteObject(nullptr), FALSE);
}

} // namespace
