#include "image/CorvaleColors.h"

#include "rtl/sys_utils.h"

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

std::istream& operator>>(std::istream& s, CorvaleColors& colors) {
    int i = 0;
    for (; i < 256; ++i) {
        char high = 0;
        char low = 0;
        if (!s.get(high))
            break;
        if (!s.get(low))
            break;
        const unsigned w =
            static_cast<unsigned char>(high) * 256u + static_cast<unsigned char>(low);
        PALETTEENTRY& e = colors.palPalEntry[i];
        e.peRed = static_cast<BYTE>((w & 0x1F) << 3);
        e.peGreen = static_cast<BYTE>(((w >> 5) & 0x1F) << 3);
        e.peBlue = static_cast<BYTE>(((w >> 10) & 0x1F) << 3);
    }
    for (; i < 256; ++i) {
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
