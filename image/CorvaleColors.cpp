#include "image/CorvaleColors.h"

#include "rtl/sys_utils.h"

#include <algorithm>
#include <iostream>

CorvaleColors::CorvaleColors(bool ascending) {
    palVersion = 0x300;
    palNumEntries = 256;
    for (int i = 0; i < 256; ++i) {
        const auto g = static_cast<BYTE>(ascending ? i : 255 - i);
        palPalEntry[i] = {g, g, g, 0};
    }
    hPalette = CreatePalette(AsLogPalette());
}

CorvaleColors::~CorvaleColors() {
    if (hPalette != nullptr)
        DeleteObject(hPalette);
    hPalette = nullptr;
    if (IsConsole)
        std::cerr << "CorvaleColors destroyed" << std::endl;
}

namespace {

// Marks s bad as the library's own reads do when its buffer throws: the
// exception goes on only where s.exceptions() asks for badbit. Call it only
// from a handler.
void SetBadFromHandler(std::istream& s) {
    if ((s.exceptions() & std::ios::badbit) == 0) {
        s.setstate(std::ios::badbit);
        return;
    }
    try {
        s.setstate(std::ios::badbit);
    } catch (const std::ios::failure&) {
    }
    throw;
}

// Reads up to size bytes with the outcome of as many s.get() calls: every
// byte that needs the buffer to fetch more goes through get(), which applies
// the stream's own rules for its end, a failure and exceptions; what the
// buffer holds already is copied in one go. got counts the bytes read even
// when an exception leaves.
void ReadBytes(std::istream& s, char* bytes, std::size_t size, std::size_t& got) {
    while (got < size && s.get(bytes[got])) {
        ++got;
        if (got == size)
            break;
        std::streambuf* in = s.rdbuf();
        try {
            const std::streamsize held = in->in_avail();
            if (held > 0)
                got += static_cast<std::size_t>(in->sgetn(
                    bytes + got, std::min(held, static_cast<std::streamsize>(size - got))));
        } catch (...) {
            SetBadFromHandler(s);
            s.setstate(std::ios::failbit);
            break;
        }
    }
}

void SetEntries(CorvaleColors& colors, const char* bytes, std::size_t words) {
    for (std::size_t i = 0; i < words; ++i) {
        const unsigned w = static_cast<unsigned char>(bytes[2 * i]) * 256u +
                           static_cast<unsigned char>(bytes[2 * i + 1]);
        PALETTEENTRY& e = colors.palPalEntry[i];
        e.peRed = static_cast<BYTE>((w & 0x1F) << 3);
        e.peGreen = static_cast<BYTE>(((w >> 5) & 0x1F) << 3);
        e.peBlue = static_cast<BYTE>(((w >> 10) & 0x1F) << 3);
    }
}

} // namespace

std::istream& operator>>(std::istream& s, CorvaleColors& colors) {
    char bytes[512];
    std::size_t got = 0;
    try {
        ReadBytes(s, bytes, sizeof bytes, got);
    } catch (...) {
        // Whatever the stream's exceptions let through leaves the words read
        // before it in place, as reading word by word would.
        SetEntries(colors, bytes, got / 2);
        throw;
    }
    const std::size_t words = got / 2;
    SetEntries(colors, bytes, words);
    for (std::size_t i = words; i < 256; ++i) {
        PALETTEENTRY& e = colors.palPalEntry[i];
        e.peRed = e.peGreen = e.peBlue = 0;
    }
    if (colors.hPalette != nullptr)
        DeleteObject(colors.hPalette);
    colors.hPalette = CreatePalette(colors.AsLogPalette());
    if (s.eof())
        s.clear();
    return s;
}
