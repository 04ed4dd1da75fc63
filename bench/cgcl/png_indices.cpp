// Whether PNGs keep each pair's stored indices and its whole palette in
// order, or only the same colours.
//
//   cgcl_png_indices PAIR_DIR PNG_DIR
//
// Prints "pictures=N same_rgb=A same_indices=B mean_palette=C", A counting
// PNGs whose pixels show the pair's colours, B those that also keep every
// index and all 256 entries, C the mean number of palette entries.
#include "loaded_pairs.h"
#include "cgcl/png_file.h"

#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

std::vector<unsigned char> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error(path + ": cannot be read");
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s PAIR_DIR PNG_DIR\n", argv[0]);
        return 2;
    }
    try {
        const auto pairs = bench::LoadPairs(argv[1]);
        std::size_t same_rgb = 0, same_indices = 0, entries = 0;
        for (const auto& pair : pairs) {
            const std::string path = std::string(argv[2]) + "/" + pair.base + ".png";
            std::string error;
            const auto png =
                cgcl::DecodePng(ReadAll(path), pair.image.width, pair.image.height, error);
            if (!png)
                throw std::runtime_error(path + ": " + error);
            if (!png->indexed)
                continue;
            entries += png->palette.size();
            bool rgb = true;
            for (std::size_t i = 0; i < png->indices.size() && rgb; ++i)
                rgb = png->palette[png->indices[i]] == pair.image.palette[pair.image.indices[i]];
            same_rgb += rgb;
            same_indices +=
                rgb && png->indices == pair.image.indices && png->palette == pair.image.palette;
        }
        std::printf("pictures=%zu same_rgb=%zu same_indices=%zu mean_palette=%.1f\n", pairs.size(),
                    same_rgb, same_indices, static_cast<double>(entries) / pairs.size());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
        return 1;
    }
    return 0;
}
