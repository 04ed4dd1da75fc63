// Writes COUNT picture pairs of our own, each unlike the others and busy
// enough that compressing it is real work, and beside each its palette as a
// 256x1 PNG, the colour table ImageMagick's -clut takes.
//
//   cgcl_make_pairs DIR COUNT   (writes DIR/pairs/pNNNN.cg, .cl and
//                                DIR/palettes/pNNNN.png)
#include "pair_writer.h"
#include "cgcl/png_file.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Indices = std::vector<std::uint8_t>; // row-major, left to right

// A few kinds of picture, so that no single case of the compressor decides
// the figures: noise, dithered gradients, tiles with flecks, plasma, flat
// art, stripes.
Indices MakePicture(std::mt19937& rng, int kind) {
    const int w = pairfile::kWidth, h = pairfile::kHeight;
    Indices px(static_cast<std::size_t>(w) * h);
    auto at = [&](int x, int y) -> std::uint8_t& {
        return px[static_cast<std::size_t>(y) * w + x];
    };
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    switch (kind) {
    case 0: { // noise over a span of 8 to 256 colours
        const int base = byte(rng), span = 8 << (rng() % 6);
        for (auto& p : px)
            p = static_cast<std::uint8_t>(base + byte(rng) % span);
        break;
    }
    case 1: { // gradient, dithered by noise
        const double ax = unit(rng) * 3, ay = unit(rng) * 5, spread = unit(rng) * 6;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                at(x, y) = static_cast<std::uint8_t>(
                    static_cast<int>(ax * x + ay * y + (unit(rng) - 0.5) * spread) & 0xff);
        break;
    }
    case 2: { // tiles of a few colours, some pixels flecked
        const int tile = 4 << (rng() % 3);
        const double flecks = unit(rng) * 0.15;
        for (int ty = 0; ty < h; ty += tile)
            for (int tx = 0; tx < w; tx += tile) {
                const int base = byte(rng);
                for (int y = ty; y < std::min(h, ty + tile); ++y)
                    for (int x = tx; x < std::min(w, tx + tile); ++x)
                        at(x, y) = static_cast<std::uint8_t>(
                            unit(rng) < flecks ? byte(rng) : base + ((x ^ y) & 3));
            }
        break;
    }
    case 3: { // plasma: sums of waves, quantised
        const double f1 = 0.02 + unit(rng) * 0.2, f2 = 0.02 + unit(rng) * 0.2,
                     f3 = 0.01 + unit(rng) * 0.1, phase = unit(rng) * 6.3;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const double v = std::sin(x * f1 + phase) + std::sin(y * f2) +
                                 std::sin((x + y) * f3) + std::sin(std::hypot(x - 88, y - 40) * f1);
                at(x, y) = static_cast<std::uint8_t>(
                    static_cast<int>((v + 4) * 32 + unit(rng) * 1.5) & 0xff);
            }
        break;
    }
    case 4: { // flat art: filled shapes with outlines on a dithered ground
        const int ground = byte(rng);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                at(x, y) = static_cast<std::uint8_t>(ground + ((x + y) & 1));
        for (int shapes = 6 + static_cast<int>(rng() % 20); shapes > 0; --shapes) {
            const int cx = static_cast<int>(rng() % w), cy = static_cast<int>(rng() % h);
            const int r = 3 + static_cast<int>(rng() % 30), fill = byte(rng), edge = byte(rng);
            const bool round = rng() % 2 == 0;
            for (int y = std::max(0, cy - r); y < std::min(h, cy + r); ++y)
                for (int x = std::max(0, cx - r); x < std::min(w, cx + r); ++x) {
                    const int d = round ? (x - cx) * (x - cx) + (y - cy) * (y - cy) : 0;
                    if (round && d > r * r)
                        continue;
                    const bool rim = round ? d > (r - 2) * (r - 2)
                                           : x < cx - r + 2 || x >= cx + r - 2 || y < cy - r + 2 ||
                                                 y >= cy + r - 2;
                    at(x, y) = static_cast<std::uint8_t>(rim ? edge : fill);
                }
        }
        break;
    }
    default: { // stripes with a noisy edge
        const int period = 2 + static_cast<int>(rng() % 14);
        for (int y = 0; y < h; ++y) {
            const int shift = static_cast<int>(rng() % 3);
            for (int x = 0; x < w; ++x)
                at(x, y) = static_cast<std::uint8_t>(((x + shift + y / 2) / period) * 37 +
                                                     (rng() % 5 == 0 ? byte(rng) : 0));
        }
        break;
    }
    }
    return px;
}

// 256 colour words: random ones, or a ramp with noise, as the game's own mix
// of photographs and flat art would give.
std::vector<unsigned> MakeColours(std::mt19937& rng) {
    std::vector<unsigned> words(256);
    const bool ramp = rng() % 2 == 0;
    for (unsigned n = 0; n < 256; ++n) {
        if (ramp) {
            const unsigned r = (n >> 3) & 31, g = (n * 5 + rng() % 3) & 31,
                           b = (31 - (n >> 3) + rng() % 2) & 31;
            words[n] = r | g << 5 | b << 10;
        } else {
            words[n] = rng() & 0x7fff;
        }
    }
    return words;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s DIR COUNT\n", argv[0]);
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    const int count = std::atoi(argv[2]);
    if (count < 1 || count > 99999) {
        std::fprintf(stderr, "%s: COUNT must be 1 to 99999\n", argv[0]);
        return 2;
    }
    try {
        std::filesystem::create_directories(dir / "pairs");
        std::filesystem::create_directories(dir / "palettes");
        for (int i = 0; i < count; ++i) {
            std::mt19937 rng(static_cast<unsigned>(i) * 2654435761u + 12345u);
            const Indices px = MakePicture(rng, i % 6);
            const std::vector<unsigned> words = MakeColours(rng);
            char name[16];
            std::snprintf(name, sizeof name, "p%04d", i);
            pairfile::WritePair((dir / "pairs" / name).string(),
                                [&](int x, int y) {
                                    return px[static_cast<std::size_t>(y) * pairfile::kWidth + x];
                                },
                                words);

            // Index i of the palette picture is colour i, as the viewer shows it.
            cgcl::IndexedImage palette{256, 1, {}, {}};
            for (unsigned n = 0; n < 256; ++n) {
                palette.indices.push_back(static_cast<std::uint8_t>(n));
                const std::uint32_t rgb = pairfile::ShownRgb(words[n]);
                palette.palette.push_back({static_cast<std::uint8_t>(rgb >> 16),
                                           static_cast<std::uint8_t>(rgb >> 8),
                                           static_cast<std::uint8_t>(rgb)});
            }
            std::string error;
            const auto png = cgcl::EncodePng(palette, error);
            if (!png)
                throw std::runtime_error("palette PNG: " + error);
            pairfile::WriteBytes((dir / "palettes" / (std::string(name) + ".png")).string(), *png);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
        return 1;
    }
    return 0;
}
