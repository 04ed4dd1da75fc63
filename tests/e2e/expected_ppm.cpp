// e2e_expected PAIR OUT.ppm
// Writes the 176 x 80 picture that PAIR defines as a binary PPM, computed by
// the image model the viewer draws from, so that a screenshot of the viewer
// can be compared with it pixel by pixel.
#include "image/CorvaleWzCgCl.h"
#include "rtl/sys_utils.h"
#include "win/gdi.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <vector>

int main(int argc, char** argv) {
    // The model's destructors report themselves in console programs; that
    // noise has no place in the test's output.
    IsConsole = false;
    if (argc != 3) {
        std::cerr << "usage: e2e_expected PAIR OUT.ppm\n";
        return 2;
    }
    const CorvaleWzCgCl picture{AnsiString(argv[1])};
    if (!picture.IsValid()) {
        std::cerr << "e2e_expected: " << argv[1] << " forms no valid pair\n";
        return 1;
    }
    const TBitmap* bitmap = picture.GetBitmap();
    PALETTEENTRY entries[256] = {};
    if (GetPaletteEntries(bitmap->Palette(), 0, 256, entries) != 256) {
        std::cerr << "e2e_expected: the picture's palette does not hold 256 colours\n";
        return 1;
    }
    const int width = picture.Width();
    const int height = picture.Height();
    if (bitmap->Width() != width || bitmap->Height() != height) {
        std::cerr << "e2e_expected: bitmap is " << bitmap->Width() << "x" << bitmap->Height()
                  << "\n";
        return 1;
    }

    std::vector<unsigned char> rgb;
    rgb.reserve(static_cast<std::size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        const auto* row = static_cast<const unsigned char*>(bitmap->ScanLine(y));
        for (int x = 0; x < width; ++x) {
            const PALETTEENTRY& e = entries[row[x]];
            rgb.push_back(e.peRed);
            rgb.push_back(e.peGreen);
            rgb.push_back(e.peBlue);
        }
    }

    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out << "P6\n" << width << " " << height << "\n255\n";
    out.write(reinterpret_cast<const char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
    out.close();
    if (!out) {
        std::cerr << "e2e_expected: cannot write " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
