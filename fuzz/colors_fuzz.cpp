// The colour reader on any bytes: every word read lands in its entry, the
// entries after the bytes are black, nothing past 512 bytes is taken, the
// stream comes back good, and the record owns exactly one palette object.
#include "fuzz_support.h"
#include "image/CorvaleColors.h"
#include "rtl/sys_utils.h"
#include "win/gdi_host.h"

#include <algorithm>
#include <array>
#include <sstream>
#include <string>

namespace {

PALETTEENTRY entry_of_word(unsigned w) {
    return {static_cast<BYTE>((w & 0x1F) << 3), static_cast<BYTE>((w >> 5 & 0x1F) << 3),
            static_cast<BYTE>((w >> 10 & 0x1F) << 3), 0};
}

bool same(const PALETTEENTRY& a, const PALETTEENTRY& b) {
    return a.peRed == b.peRed && a.peGreen == b.peGreen && a.peBlue == b.peBlue &&
           a.peFlags == b.peFlags;
}

void check(const CorvaleColors& colors, const std::string& bytes) {
    FUZZ_CHECK(colors.palVersion == 0x300);
    FUZZ_CHECK(colors.palNumEntries == 256);
    const std::size_t words = std::min<std::size_t>(bytes.size() / 2, 256);
    for (std::size_t i = 0; i < 256; ++i) {
        const PALETTEENTRY expected =
            i < words ? entry_of_word(static_cast<unsigned char>(bytes[2 * i]) * 256u +
                                      static_cast<unsigned char>(bytes[2 * i + 1]))
                      : PALETTEENTRY{0, 0, 0, 0};
        FUZZ_CHECK(same(colors.palPalEntry[i], expected));
    }
    std::array<PALETTEENTRY, 256> object{};
    FUZZ_CHECK(GetPaletteEntries(colors.hPalette, 0, 256, object.data()) == 256);
    for (std::size_t i = 0; i < 256; ++i)
        FUZZ_CHECK(same(object[i], colors.palPalEntry[i]));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    IsConsole = false;
    const int gdi_before = host::LiveGdiObjects();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    {
        // Either grey ramp first: the reader must overwrite whatever is there.
        CorvaleColors colors(size % 2 == 0);
        FUZZ_CHECK(host::LiveGdiObjects() == gdi_before + 1);
        for (int pass = 0; pass < 2; ++pass) {
            // A second read into the same record frees the first palette.
            std::istringstream s(bytes);
            s >> colors;
            FUZZ_CHECK(s.good());
            check(colors, bytes);
            FUZZ_CHECK(host::LiveGdiObjects() == gdi_before + 1);
            // Exactly 512 bytes are taken when there are more.
            if (size > 512)
                FUZZ_CHECK(s.get() == static_cast<unsigned char>(bytes[512]));
        }
    }
    FUZZ_CHECK(host::LiveGdiObjects() == gdi_before);
    return 0;
}
