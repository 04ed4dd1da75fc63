// The PNG reader on any bytes, in memory, many times faster than the whole
// import through files: it refuses with a reason or gives a well-formed
// picture, and an indexed one comes back index for index and colour for
// colour when written out as cgcl export writes it and read again.
#include "png_fuzz.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<unsigned char> bytes(data, data + size);
    fuzz::FixPngCrcs(bytes);
    const auto png = fuzz::DecodeChecked(bytes);
    if (!png || !png->indexed)
        return 0;

    cgcl::IndexedImage image;
    image.width = png->width;
    image.height = png->height;
    image.indices = png->indices;
    image.palette = png->palette;
    std::string error;
    const auto written = cgcl::EncodePng(image, error);
    FUZZ_CHECK(written.has_value());
    const auto again = fuzz::DecodeChecked(*written);
    FUZZ_CHECK(again.has_value() && again->indexed);
    FUZZ_CHECK(again->indices == png->indices);
    FUZZ_CHECK(again->palette == png->palette);
    return 0;
}
