// PNG in and out, through libspng.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace cgcl {

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// An 8-bit indexed picture, rows top down.
struct IndexedImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> indices;
    std::vector<Rgb> palette;
};

// What a PNG decodes to: indices and palette for an indexed PNG, so that its
// order survives; 8-bit RGBA for every other kind.
struct DecodedPng {
    int width = 0;
    int height = 0;
    bool indexed = false;
    std::vector<std::uint8_t> indices;
    std::vector<Rgb> palette;
    std::vector<std::uint8_t> rgba;
};

// zlib's level for every PNG we write: see the README for what it costs.
inline constexpr int kCompressionLevel = 6;

// The PNG file's bytes, or nothing with error set. The level is zlib's.
std::optional<std::vector<unsigned char>> EncodePng(const IndexedImage& image, std::string& error,
                                                    int level = kCompressionLevel);

// An 8-bit RGB PNG, unfiltered, made a row at a time, top down, so that a picture of any
// height is never held whole: the file's bytes go to the sink as the
// compressor gives them.
class RgbPngWriter {
public:
    // False when the bytes could not be put where they go; the writer then
    // stops with that error.
    using Sink = std::function<bool(std::span<const unsigned char> bytes, std::string& error)>;

    RgbPngWriter();
    ~RgbPngWriter();
    RgbPngWriter(const RgbPngWriter&) = delete;
    RgbPngWriter& operator=(const RgbPngWriter&) = delete;

    // Writes the header. PNG holds up to 2^31 - 1 pixels each way.
    bool Start(std::uint32_t width, std::uint32_t height, Sink sink, std::string& error,
               int level = kCompressionLevel);
    // One row of width x 3 bytes; after the last, the file is complete.
    bool AddRow(std::span<const std::uint8_t> rgb, std::string& error);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Decodes a PNG of exactly width x height pixels (any colour type, bit depth
// and interlacing); any other size is refused before its pixels are read.
std::optional<DecodedPng> DecodePng(std::span<const unsigned char> png, int width, int height,
                                    std::string& error);

} // namespace cgcl
