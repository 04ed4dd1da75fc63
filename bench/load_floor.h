// The least work any loader must do for one picture pair: open and read both
// files, turn the colours into palette entries and lay the pixel rows out
// left to right; and a scratch pair to load. The load benchmarks of each
// system hold the loader to it.
#pragma once

#include "image/CorvaleWzCgCl.h"
#include "pair_writer.h"
#include "temp_dir.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace load_floor {

inline constexpr int kWidth = 176;
inline constexpr int kHeight = 80;
inline constexpr std::size_t kPixelBytes = kWidth * kHeight;
inline constexpr std::size_t kColourBytes = 512;

// Every index and every colour channel differ between neighbours, so that a
// wrong row order or a swapped channel shows up in the check below.
inline BYTE PixelAt(int x, int y) { return static_cast<BYTE>(x * 3 + y * 7); }

inline unsigned ColourWord(unsigned n) {
    return ((n * 7) & 0x1F) | (((n * 3 + 1) & 0x1F) << 5) | (((31 - n) & 0x1F) << 10) |
           ((n & 1) << 15);
}

class ScratchPair {
public:
    ScratchPair() {
        std::vector<unsigned> words;
        for (unsigned n = 0; n < 256; ++n)
            words.push_back(ColourWord(n));
        pairfile::WritePair(dir_ / "pic", PixelAt, words);
    }

    std::string cg() const { return dir_ / "pic.cg"; }
    std::string cl() const { return dir_ / "pic.cl"; }

private:
    test::TempDir dir_{"vavava-bench-"};
};

// Reads the whole file into buf, which must be exactly as large as the file,
// with the system's own calls (load_floor_posix.cpp, load_floor_win32.cpp).
bool ReadWhole(const char* path, unsigned char* buf, std::size_t size);

struct FloorResult {
    std::array<PALETTEENTRY, 256> palette;
    std::array<BYTE, kPixelBytes> pixels; // top row first, left to right
};

inline bool LoadFloor(const std::string& cl, const std::string& cg, FloorResult& out) {
    std::array<unsigned char, kColourBytes> colour_file;
    std::array<unsigned char, kPixelBytes> pixel_file;
    if (!ReadWhole(cl.c_str(), colour_file.data(), colour_file.size()) ||
        !ReadWhole(cg.c_str(), pixel_file.data(), pixel_file.size()))
        return false;
    for (std::size_t i = 0; i < 256; ++i) {
        const unsigned w = colour_file[2 * i] * 256u + colour_file[2 * i + 1];
        out.palette[i] = {static_cast<BYTE>((w & 0x1F) << 3),
                          static_cast<BYTE>(((w >> 5) & 0x1F) << 3),
                          static_cast<BYTE>(((w >> 10) & 0x1F) << 3), 0};
    }
    // Eight bytes at a time: a byte loop costs more than both reads together,
    // and a floor that slow would flatter the loader. Swapping the bytes of a
    // word loaded and stored through memcpy mirrors them whatever the byte
    // order of the machine.
    static_assert(kWidth % 8 == 0);
    for (int y = 0; y < kHeight; ++y) {
        const unsigned char* src = pixel_file.data() + y * kWidth;
        BYTE* dst = out.pixels.data() + y * kWidth + kWidth;
        for (int x = 0; x < kWidth; x += 8) {
            std::uint64_t w;
            std::memcpy(&w, src + x, 8);
            w = __builtin_bswap64(w);
            dst -= 8;
            std::memcpy(dst, &w, 8);
        }
    }
    return true;
}

// Both sides must produce the same picture, or the comparison means nothing.
inline void CheckBothAgree(const ScratchPair& pair) {
    FloorResult floor{};
    if (!LoadFloor(pair.cl(), pair.cg(), floor))
        throw std::runtime_error("the floor could not read the pair");
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (floor.pixels[static_cast<std::size_t>(y * kWidth + x)] != PixelAt(x, y))
                throw std::runtime_error("the floor reversed the rows wrongly");

    CorvaleWzCgCl picture{AnsiString(pair.cg())};
    if (!picture.IsValid())
        throw std::runtime_error("the loader found the pair invalid");
    const TBitmap* bitmap = picture.GetBitmap();
    if (bitmap->Width() != kWidth || bitmap->Height() != kHeight)
        throw std::runtime_error("the loader's bitmap has the wrong size");
    for (int y = 0; y < kHeight; ++y)
        if (std::memcmp(bitmap->ScanLine(y), floor.pixels.data() + y * kWidth, kWidth) != 0)
            throw std::runtime_error("loader and floor disagree on row " + std::to_string(y));
    std::array<PALETTEENTRY, 256> palette{};
    if (GetPaletteEntries(bitmap->Palette(), 0, 256, palette.data()) != 256)
        throw std::runtime_error("the loader's bitmap has no full palette");
    for (std::size_t i = 0; i < 256; ++i) {
        const PALETTEENTRY& a = palette[i];
        const PALETTEENTRY& b = floor.palette[i];
        if (a.peRed != b.peRed || a.peGreen != b.peGreen || a.peBlue != b.peBlue)
            throw std::runtime_error("loader and floor disagree on colour " + std::to_string(i));
    }
}

} // namespace load_floor
