/*
 * Keeps a bitmap's pixels in one zeroed or raw block, with rows padded to four bytes. The size and
 * format setters all go through reallocate, which replaces the block even when nothing differs, so
 * earlier ScanLine pointers and pixels are lost. A new bitmap is not pf8bit, so that format has to
 * be set before a size other than zero.
 */
#include "rtl/graphics.h"

#include <atomic>
#include <cstdint>
#include <new>

namespace {

std::atomic<bool> allocation_fails = false;

// GDI refuses bitmaps far below what would overflow a size computation; so do we.
constexpr std::uint64_t kMaxBitmapBytes = std::uint64_t{1} << 30;

[[noreturn]] void out_of_resources() {
    throw EOutOfResources("Not enough storage is available to process this command");
}

} // namespace

TBitmap::~TBitmap() { SetPalette(nullptr); }

void TBitmap::SetPixelFormat(TPixelFormat format) { reallocate(format, width_, height_); }

void TBitmap::SetPalette(HPALETTE palette) {
    // Setting the same handle again must not delete the palette the bitmap goes on using.
    if (palette == palette_)
        return;
    if (palette_ != nullptr)
        DeleteObject(palette_);
    palette_ = palette;
}

void TBitmap::SetWidth(int width) { reallocate(format_, width < 0 ? 0 : width, height_); }

void TBitmap::SetHeight(int height) { reallocate(format_, width_, height < 0 ? 0 : height); }

void TBitmap::SetSizeForOverwrite(int width, int height) {
    reallocate(format_, width < 0 ? 0 : width, height < 0 ? 0 : height, false);
}

void* TBitmap::ScanLine(int row) {
    return const_cast<void*>(static_cast<const TBitmap*>(this)->ScanLine(row));
}

const void* TBitmap::ScanLine(int row) const {
    if (row < 0 || row >= height_)
        throw EInvalidGraphicOperation("Scan line index out of range");
    return pixels_.get() + static_cast<std::size_t>(row) * stride();
}

// A width of 5 gives 8 bytes and a width of 8 stays 8; reallocate must round the same way.
std::size_t TBitmap::stride() const {
    // Rows are padded to whole 32-bit words, as in a device-independent bitmap.
    return (static_cast<std::size_t>(width_) + 3) & ~std::size_t{3};
}

void TBitmap::reallocate(TPixelFormat format, int width, int height, bool clear) {
    // A bitmap of another format may exist, but only an empty one.
    if (format != pf8bit && (width != 0 || height != 0))
        throw EInvalidGraphicOperation("Invalid pixel format");
    // In 64 bits the product of two int sizes cannot overflow before it is compared with the
    // limit; the setters have already turned negative sizes into 0.
    const auto row_bytes = (std::uint64_t(width) + 3) & ~std::uint64_t{3};
    if (allocation_fails || row_bytes * std::uint64_t(height) > kMaxBitmapBytes)
        out_of_resources();
    const auto bytes = static_cast<std::size_t>(row_bytes) * static_cast<std::size_t>(height);
    std::unique_ptr<BYTE[]> pixels;
    try {
        if (bytes != 0)
            pixels = clear ? std::make_unique<BYTE[]>(bytes)
                           : std::make_unique_for_overwrite<BYTE[]>(bytes);
    } catch (const std::bad_alloc&) {
        out_of_resources();
    }
    // Members change only from here on, so a call that threw leaves the old bitmap intact.
    pixels_ = std::move(pixels);
    format_ = format;
    width_ = width;
    height_ = height;
}

namespace host {

void SetBitmapAllocationFails(bool fails) { allocation_fails = fails; }

} // namespace host
