/*
 * Checks a bitmap's palette ownership, row layout and refused sizes, and the palette calls beneath
 * it. All tests run in a fixture that compares the live GDI object count before and after, so a
 * palette left behind fails a test that has no expectation for it. Failing allocation is switched
 * on through global state in host; a test that sets it must clear it again, because the fixture's
 * TearDown resets only the palette switch.
 */
#include "rtl/graphics.h"

#include "test_support.h"

namespace {

// The record lives inside storage, so the pointer holds only until storage is resized or
// destroyed. LOGPALETTE itself has room for one entry, which starts out black.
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
        // The count would be the same had the new palette been dropped instead; FALSE for the old
        // handle shows which of the two was released.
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
    // Five one-byte pixels round up to the next multiple of four, 8. The positive difference means
    // row 1 follows row 0 in memory.
    EXPECT_EQ(row1 - row0, 8);
    row0[4] = 7;
    EXPECT_EQ(static_cast<const BYTE*>(std::as_const(bitmap).ScanLine(0))[4], 7);
    // At height 3 the valid rows are 0 to 2, so 3 is the first one past the end.
    EXPECT_THROW(bitmap.ScanLine(3), EInvalidGraphicOperation);
    EXPECT_THROW(bitmap.ScanLine(-1), EInvalidGraphicOperation);
}

TEST_F(BitmapTest, FailingAllocationRaisesOutOfResources) {
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf8bit);
    host::SetBitmapAllocationFails(true);
    EXPECT_THROW(bitmap.SetWidth(176), EOutOfResources);
    // EXPECT_THROW does not leave the test when it fails, so this reset is reached either way.
    host::SetBitmapAllocationFails(false);
    EXPECT_EQ(bitmap.Width(), 0);
    try {
        // The product 2^60 is a multiple of 2^32, so a size worked out in 32 bits would wrap to 0
        // and seem to fit. Either of the two calls may be the one that refuses.
        bitmap.SetWidth(1 << 30);
        bitmap.SetHeight(1 << 30);
        FAIL() << "a 2^60-byte bitmap was allocated";
    } catch (const Exception& e) {
        EXPECT_NE(dynamic_cast<const EOutOfResources*>(&e), nullptr);
    }
}

// The loader's way to size a bitmap it fills at once: the rules of SetWidth
// and SetHeight, in one step; what fails leaves the bitmap as it was.
TEST_F(BitmapTest, SizingForOverwriteKeepsTheRulesOfSizing) {
    enum Outcome { kSized, kInvalidFormat, kOutOfResources };
    // The expected size is the one after the call, whether it succeeded or not. A stride of 0
    // means the distance between rows is not checked.
    struct Case {
        const char* name;
        TPixelFormat format;
        int width, height;
        Outcome outcome;
        int expect_width, expect_height;
        std::ptrdiff_t stride = 0;
        bool allocation_fails = false;
    };
    const Case cases[] = {
        {"a picture's size", pf8bit, 176, 80, kSized, 176, 80, 176},
        {"rows padded to words", pf8bit, 5, 3, kSized, 5, 3, 8},
        {"one row", pf8bit, 7, 1, kSized, 7, 1},
        {"negative sizes are empty", pf8bit, -4, -1, kSized, 0, 0},
        {"another format, empty", pf24bit, 0, 0, kSized, 0, 0},
        {"another format", pf24bit, 4, 4, kInvalidFormat, 0, 0},
        {"no memory", pf8bit, 176, 80, kOutOfResources, 3, 2, 0, true},
        {"2^60 bytes", pf8bit, 1 << 30, 1 << 30, kOutOfResources, 3, 2},
    };
    for (const Case& c : cases) {
        TBitmap bitmap;
        bitmap.SetPixelFormat(c.format);
        // Other formats start at 0 x 0, which is why the refused pf24bit case expects that size
        // and not 3 x 2.
        if (c.format == pf8bit) {
            // A small picture before, which a failure must leave in place.
            bitmap.SetWidth(3);
            bitmap.SetHeight(2);
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 3; ++x)
                    static_cast<BYTE*>(bitmap.ScanLine(y))[x] = static_cast<BYTE>(10 * y + x);
        }
        // Set only after the small picture has its memory, so that the call under test is the one
        // that fails.
        host::SetBitmapAllocationFails(c.allocation_fails);
        Outcome outcome = kSized;
        try {
            bitmap.SetSizeForOverwrite(c.width, c.height);
        } catch (const EOutOfResources&) {
            outcome = kOutOfResources;
        } catch (const EInvalidGraphicOperation&) {
            outcome = kInvalidFormat;
        }
        // Cleared before the ASSERTs below, which can leave the test early.
        host::SetBitmapAllocationFails(false);
        EXPECT_EQ(outcome, c.outcome) << c.name;
        EXPECT_EQ(bitmap.PixelFormat(), c.format) << c.name;
        EXPECT_EQ(bitmap.Width(), c.expect_width) << c.name;
        EXPECT_EQ(bitmap.Height(), c.expect_height) << c.name;
        EXPECT_THROW(bitmap.ScanLine(bitmap.Height()), EInvalidGraphicOperation) << c.name;
        if (outcome != kSized) {
            for (int y = 0; y < bitmap.Height(); ++y)
                for (int x = 0; x < bitmap.Width(); ++x)
                    ASSERT_EQ(static_cast<const BYTE*>(bitmap.ScanLine(y))[x], 10 * y + x)
                        << c.name;
            continue;
        }
        if (c.stride != 0) {
            EXPECT_EQ(static_cast<BYTE*>(bitmap.ScanLine(1)) -
                          static_cast<BYTE*>(bitmap.ScanLine(0)),
                      c.stride)
                << c.name;
        }
        // Every pixel can be written and reads back (the sanitizer build
        // catches rows that run past the memory).
        for (int y = 0; y < bitmap.Height(); ++y)
            for (int x = 0; x < bitmap.Width(); ++x)
                static_cast<BYTE*>(bitmap.ScanLine(y))[x] = static_cast<BYTE>(x ^ y);
        // A second pass, after all writes are done, also finds rows that overlap: a later row
        // would have overwritten an earlier one.
        for (int y = 0; y < bitmap.Height(); ++y)
            for (int x = 0; x < bitmap.Width(); ++x)
                ASSERT_EQ(static_cast<const BYTE*>(bitmap.ScanLine(y))[x], (x ^ y) & 0xFF)
                    << c.name;
    }
}

TEST_F(BitmapTest, PaletteCallsCopyAndRejectBadRecords) {
    std::vector<unsigned char> storage;
    LOGPALETTE* lp = OneEntry(storage);
    lp->palPalEntry[0] = {10, 20, 30, 0};
    HPALETTE palette = CreatePalette(lp);
    lp->palPalEntry[0].peRed = 99; // the object holds a copy
    PALETTEENTRY out[2] = {};
    // Two entries are asked for, but the palette has one, so one is copied and counted.
    EXPECT_EQ(GetPaletteEntries(palette, 0, 2, out), 1u);
    EXPECT_EQ(out[0].peRed, 10);
    EXPECT_EQ(out[0].peBlue, 30);
    EXPECT_EQ(DeleteObject(palette), TRUE);
    EXPECT_EQ(DeleteObject(palette), FALSE);
    EXPECT_EQ(GetPaletteEntries(palette, 0, 1, out), 0u);

    lp->palVersion = 0x200;
    EXPECT_EQ(CreatePalette(lp), nullptr);
    // The version is put right again first, so the refusal below has the entry count as its one
    // cause.
    lp->palVersion = 0x300;
    lp->palNumEntries = 0;
    EXPECT_EQ(CreatePalette(lp), nullptr);
    EXPECT_EQ(DeleteObject(nullptr), FALSE);
}

} // namespace
