// Device-independent bitmaps of the class library, backed by plain memory.
#pragma once

#include "rtl/sys_utils.h"
#include "win/gdi.h"

#include <cstddef>
#include <memory>

enum TPixelFormat {
    pfDevice,
    pf1bit,
    pf4bit,
    pf8bit,
    pf15bit,
    pf16bit,
    pf24bit,
    pf32bit,
    pfCustom
};

class TBitmap {
public:
    TBitmap() = default;
    ~TBitmap();
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    TPixelFormat PixelFormat() const { return format_; }
    // Only pf8bit holds pixels here: one palette index per byte.
    void SetPixelFormat(TPixelFormat format);

    HPALETTE Palette() const { return palette_; }
    // The bitmap owns the palette object from here on and deletes it when it
    // is freed or given another one.
    void SetPalette(HPALETTE palette);

    int Width() const { return width_; }
    int Height() const { return height_; }
    // A new size clears every pixel.
    void SetWidth(int width);
    void SetHeight(int height);
    // Both at once, and the pixels are left as they come from memory: for a
    // caller that writes every one of them next and would pay twice otherwise.
    void SetSizeForOverwrite(int width, int height);

    // The bytes of one row; row 0 is the top row, the pixel of column x is
    // byte x.
    void* ScanLine(int row);
    const void* ScanLine(int row) const;

private:
    void reallocate(TPixelFormat format, int width, int height, bool clear = true);
    std::size_t stride() const;

    TPixelFormat format_ = pfDevice;
    HPALETTE palette_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    std::unique_ptr<BYTE[]> pixels_;
};

namespace host {

// Test hook: while set, every change of a bitmap's size or format raises
// EOutOfResources, as Windows does when GDI memory runs out.
void SetBitmapAllocationFails(bool fails);

} // namespace host
