/*
 * Decodes an icon held in memory into rows of ARGB pixels. DecodeIcon checks the file header,
 * walks the 16-byte directory entries and keeps the largest image that decode_bitmap can read.
 * What decode_bitmap rejects comes back as an empty image, whose area of 0 never replaces the best
 * so far. Both read little-endian values through Bytes, whose u8, u16 and u32 check nothing, so
 * has() must cover an offset first.
 */
#include "vcl/icon.h"

#include <cstddef>

namespace host {

namespace {

class Bytes {
public:
    explicit Bytes(std::span<const unsigned char> data) : data_(data) {}
    // Subtracts instead of testing offset + n, which could wrap round for huge values; the first
    // test keeps the subtraction from going below zero.
    bool has(std::size_t offset, std::size_t n) const {
        return offset <= data_.size() && n <= data_.size() - offset;
    }
    unsigned u8(std::size_t offset) const { return data_[offset]; }
    unsigned u16(std::size_t offset) const { return u8(offset) | u8(offset + 1) << 8; }
    std::uint32_t u32(std::size_t offset) const {
        return u16(offset) | std::uint32_t(u16(offset + 2)) << 16;
    }

private:
    std::span<const unsigned char> data_;
};

IconImage decode_bitmap(const Bytes& b, std::size_t at, std::size_t size) {
    if (!b.has(at, 40) || b.u32(at) < 40)
        return {};
    const auto width = static_cast<std::int32_t>(b.u32(at + 4));
    // The header's height counts the colour bitmap and the mask together.
    const auto height = static_cast<std::int32_t>(b.u32(at + 8)) / 2;
    const unsigned bits = b.u16(at + 14);
    if (width <= 0 || width > 256 || height <= 0 || height > 256 || b.u32(at + 16) != 0)
        return {};
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
        return {};
    // A count of 0, or one larger than the depth allows, means the full palette: 16 colours at 4
    // bits.
    std::size_t colours = bits <= 8 ? b.u32(at + 32) : 0;
    if (bits <= 8 && (colours == 0 || colours > (1u << bits)))
        colours = std::size_t{1} << bits;
    const std::size_t palette = at + b.u32(at);
    const std::size_t pixels = palette + colours * 4;
    // Rows are padded to whole 32-bit words: 17 pixels of 24 bits are 408 bits, so 13 words or 52
    // bytes.
    const std::size_t stride = (static_cast<std::size_t>(width) * bits + 31) / 32 * 4;
    const std::size_t mask_stride = (static_cast<std::size_t>(width) + 31) / 32 * 4;
    const std::size_t mask = pixels + stride * height;
    const std::size_t end = mask + (bits == 32 ? 0 : mask_stride * height);
    // The loops below read pixels, palette and mask without further checks and rely on this one.
    // 32-bit images carry their own alpha, so no mask is demanded of them.
    if (end > at + size || !b.has(palette, end - palette))
        return {};

    IconImage image{width, height,
                    std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height)};
    for (int y = 0; y < height; ++y) {
        // Bitmap rows are stored bottom up.
        const std::size_t row = pixels + stride * static_cast<std::size_t>(height - 1 - y);
        const std::size_t mask_row = mask + mask_stride * static_cast<std::size_t>(height - 1 - y);
        for (int x = 0; x < width; ++x) {
            std::uint32_t argb;
            if (bits <= 8) {
                const std::size_t bit = static_cast<std::size_t>(x) * bits;
                // The leftmost pixel sits in the highest bits: at 4 bits, x = 3 starts at bit 12,
                // so byte 1 is shifted by 0 and its low half taken.
                const unsigned index =
                    b.u8(row + bit / 8) >> (8 - bits - bit % 8) & ((1u << bits) - 1);
                if (index >= colours)
                    return {};
                argb = 0xFF000000u | b.u32(palette + index * 4);
            } else {
                const std::size_t p = row + static_cast<std::size_t>(x) * (bits / 8);
                argb = bits == 32 ? b.u32(p)
                                  : 0xFF000000u | b.u8(p + 2) << 16 | b.u8(p + 1) << 8 | b.u8(p);
            }
            if (bits != 32 && (b.u8(mask_row + static_cast<std::size_t>(x) / 8) >> (7 - x % 8) & 1))
                argb = 0; // transparent
            image.argb[static_cast<std::size_t>(y) * width + x] = argb;
        }
    }
    return image;
}

} // namespace

IconImage DecodeIcon(std::span<const unsigned char> ico) {
    const Bytes b(ico);
    if (!b.has(0, 6) || b.u16(0) != 0 || b.u16(2) != 1)
        return {};
    const unsigned count = b.u16(4);
    IconImage best;
    for (unsigned i = 0; i < count; ++i) {
        const std::size_t entry = 6 + std::size_t{16} * i;
        // A directory cut short ends the walk but keeps the best image found so far.
        if (!b.has(entry, 16))
            break;
        IconImage image = decode_bitmap(b, b.u32(entry + 12), b.u32(entry + 8));
        if (image.width * image.height > best.width * best.height)
            best = std::move(image);
    }
    return best;
}

} // namespace host
