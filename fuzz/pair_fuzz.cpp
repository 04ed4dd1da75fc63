// The pair loader on any pixel and colour bytes. The input is
//
//   flags (1 byte), colour length L (2 bytes, high first), L colour bytes,
//   and the pixel bytes: the rest
//
// flags bit 0 leaves the colour file out, bit 1 the pixel file; bits 2-3
// choose the name the pair is opened by. A pair is valid exactly when both
// files are there and the pixel file has 14080 bytes; then every pixel and
// colour is the one the files hold. No GDI object outlives the loader.
#include "fuzz_support.h"
#include "image/CorvaleWzCgCl.h"
#include "rtl/sys_utils.h"
#include "win/gdi_host.h"

#include <array>
#include <filesystem>
#include <string>

namespace {

constexpr int kWidth = CorvaleWzCgCl::Width();
constexpr int kHeight = CorvaleWzCgCl::Height();

void check_picture(const CorvaleWzCgCl& pair, std::string_view colours, std::string_view pixels) {
    const TBitmap* bitmap = pair.GetBitmap();
    FUZZ_CHECK(bitmap != nullptr);
    FUZZ_CHECK(bitmap->Width() == kWidth && bitmap->Height() == kHeight);
    for (int y = 0; y < kHeight; ++y) {
        const auto* row = static_cast<const unsigned char*>(bitmap->ScanLine(y));
        // Each row is stored from its right edge.
        for (int x = 0; x < kWidth; ++x)
            FUZZ_CHECK(row[x] ==
                       static_cast<unsigned char>(
                           pixels[static_cast<std::size_t>(y * kWidth + kWidth - 1 - x)]));
    }
    std::array<PALETTEENTRY, 256> entries{};
    FUZZ_CHECK(GetPaletteEntries(bitmap->Palette(), 0, 256, entries.data()) == 256);
    for (std::size_t i = 0; i < 256; ++i) {
        unsigned w = 0;
        if (2 * i + 1 < colours.size())
            w = static_cast<unsigned char>(colours[2 * i]) * 256u +
                static_cast<unsigned char>(colours[2 * i + 1]);
        FUZZ_CHECK(entries[i].peRed == (w & 0x1F) << 3);
        FUZZ_CHECK(entries[i].peGreen == (w >> 5 & 0x1F) << 3);
        FUZZ_CHECK(entries[i].peBlue == (w >> 10 & 0x1F) << 3);
        FUZZ_CHECK(entries[i].peFlags == 0);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    IsConsole = false;
    fuzz::Input input(data, size);
    const unsigned flags = input.Byte();
    const std::string_view colours = input.Take(input.Word());
    const std::string_view pixels = input.Rest();
    const bool have_colours = (flags & 1) == 0;
    const bool have_pixels = (flags & 2) == 0;

    const std::filesystem::path& dir = fuzz::ScratchDir();
    const std::filesystem::path cl = dir / "x.cl";
    const std::filesystem::path cg = dir / "x.cg";
    std::filesystem::remove(cl);
    std::filesystem::remove(cg);
    if (have_colours)
        fuzz::WriteFile(cl, colours);
    if (have_pixels)
        fuzz::WriteFile(cg, pixels);
    static const char* const kNames[] = {"x.cg", "x.cl", "x", "x.png"};
    const std::string name = (dir / kNames[flags >> 2 & 3]).string();

    const int gdi_before = host::LiveGdiObjects();
    {
        const CorvaleWzCgCl pair{AnsiString(name)};
        const bool expected =
            have_colours && have_pixels && pixels.size() == std::size_t{kWidth} * kHeight;
        FUZZ_CHECK(pair.IsValid() == expected);
        if (expected)
            check_picture(pair, colours, pixels);
    }
    FUZZ_CHECK(host::LiveGdiObjects() == gdi_before);
    return 0;
}
