#include "cgcl/png_file.h"

#include <spng.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <memory>

namespace cgcl {

namespace {

struct ContextDeleter {
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};
using Context = std::unique_ptr<spng_ctx, ContextDeleter>;

std::string message(int code) { return spng_strerror(code); }

// What went wrong with a file, in the words a user needs.
std::string decode_message(int code) {
    if (code == SPNG_EOF || code == SPNG_IO_EOF)
        return "the PNG file is cut short";
    return std::string("not a valid PNG file: ") + spng_strerror(code);
}

std::uint32_t be32(const unsigned char* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

bool is_letter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The PNG without the ancillary chunks a decode that applies no
// transparency, gamma or metadata never looks at, or nothing when it has
// none. libspng keeps every text chunk it reads, zTXt inflated, and refuses
// the file once they pass its limits; left out, such chunks are never read.
// What libspng must judge stays: the first chunk (IHDR or a reason to
// refuse), critical chunks, tRNS, chunks with malformed names, and all from
// a chunk that does not fit on. What stays keeps its CRC, which libspng
// checks as before.
std::optional<std::vector<unsigned char>> without_unused_chunks(std::span<const unsigned char> png,
                                                                std::size_t start) {
    struct Range {
        std::size_t begin, end;
    };
    std::vector<Range> left_out;
    for (std::size_t pos = start; pos + 12 <= png.size();) {
        const std::uint32_t length = be32(&png[pos]);
        if (length > png.size() - pos - 12)
            break;
        const unsigned char* type = &png[pos + 4];
        const std::size_t end = pos + 12 + length;
        const bool well_formed = std::all_of(type, type + 4, is_letter) && type[2] <= 'Z';
        const bool ancillary = type[0] >= 'a';
        if (pos != start && well_formed && ancillary && !std::equal(type, type + 4, "tRNS"))
            left_out.push_back({pos, end});
        if (std::equal(type, type + 4, "IEND"))
            break;
        pos = end;
    }
    if (left_out.empty())
        return std::nullopt;
    std::vector<unsigned char> kept;
    kept.reserve(png.size());
    std::size_t from = 0;
    for (const Range& r : left_out) {
        kept.insert(kept.end(), png.begin() + from, png.begin() + r.begin);
        from = r.end;
    }
    kept.insert(kept.end(), png.begin() + from, png.end());
    return kept;
}

} // namespace

std::optional<std::vector<unsigned char>> EncodePng(const IndexedImage& image, std::string& error,
                                                    int level) {
    Context ctx(spng_ctx_new(SPNG_CTX_ENCODER));
    if (ctx == nullptr) {
        error = "out of memory";
        return std::nullopt;
    }
    spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
    spng_set_option(ctx.get(), SPNG_IMG_COMPRESSION_LEVEL, level);
    // Filters help photographs, not palette indices; the PNG standard
    // itself advises none for indexed pictures.
    spng_set_option(ctx.get(), SPNG_FILTER_CHOICE, SPNG_DISABLE_FILTERING);

    spng_ihdr ihdr{};
    ihdr.width = static_cast<std::uint32_t>(image.width);
    ihdr.height = static_cast<std::uint32_t>(image.height);
    ihdr.bit_depth = 8;
    ihdr.color_type = SPNG_COLOR_TYPE_INDEXED;
    spng_plte plte{};
    plte.n_entries = static_cast<std::uint32_t>(image.palette.size());
    for (std::size_t i = 0; i < image.palette.size() && i < 256; ++i)
        plte.entries[i] = {image.palette[i].r, image.palette[i].g, image.palette[i].b, 0};

    int rc = spng_set_ihdr(ctx.get(), &ihdr);
    if (rc == 0)
        rc = spng_set_plte(ctx.get(), &plte);
    if (rc == 0)
        rc = spng_encode_image(ctx.get(), image.indices.data(), image.indices.size(), SPNG_FMT_PNG,
                               SPNG_ENCODE_FINALIZE);
    if (rc != 0) {
        error = message(rc);
        return std::nullopt;
    }
    std::size_t size = 0;
    void* buffer = spng_get_png_buffer(ctx.get(), &size, &rc);
    if (buffer == nullptr) {
        error = message(rc);
        return std::nullopt;
    }
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    std::vector<unsigned char> png(bytes, bytes + size);
    std::free(buffer);
    return png;
}

struct RgbPngWriter::State {
    Context ctx;
    Sink sink;
    std::string sink_error; // why the sink refused, once it has
    std::uint32_t rows_left = 0;

    static int write(spng_ctx*, void* user, void* bytes, std::size_t length) {
        auto* state = static_cast<State*>(user);
        const std::span<const unsigned char> span(static_cast<const unsigned char*>(bytes), length);
        return state->sink(span, state->sink_error) ? 0 : SPNG_IO_ERROR;
    }

    std::string error_of(int code) const { return sink_error.empty() ? message(code) : sink_error; }
};

RgbPngWriter::RgbPngWriter() = default;
RgbPngWriter::~RgbPngWriter() = default;

bool RgbPngWriter::Start(std::uint32_t width, std::uint32_t height, Sink sink, std::string& error,
                         int level) {
    state_ = std::make_unique<State>();
    state_->ctx.reset(spng_ctx_new(SPNG_CTX_ENCODER));
    if (state_->ctx == nullptr) {
        error = "out of memory";
        return false;
    }
    state_->sink = std::move(sink);
    state_->rows_left = height;
    spng_ctx* ctx = state_->ctx.get();
    spng_set_option(ctx, SPNG_IMG_COMPRESSION_LEVEL, level);
    // Pictures of few colours repeat whole pixels, which deflate finds as
    // they are and filters hide: unfiltered, a sheet of pairs is a quarter
    // smaller and compressed in 40 % of the time.
    spng_set_option(ctx, SPNG_FILTER_CHOICE, SPNG_DISABLE_FILTERING);
    spng_ihdr ihdr{};
    ihdr.width = width;
    ihdr.height = height;
    ihdr.bit_depth = 8;
    ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR;
    int rc = spng_set_png_stream(ctx, &State::write, state_.get());
    if (rc == 0)
        rc = spng_set_ihdr(ctx, &ihdr);
    if (rc == 0)
        rc = spng_encode_image(ctx, nullptr, 0, SPNG_FMT_PNG,
                               SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE);
    if (rc != 0) {
        error = state_->error_of(rc);
        return false;
    }
    return true;
}

bool RgbPngWriter::AddRow(std::span<const std::uint8_t> rgb, std::string& error) {
    if (state_ == nullptr || state_->rows_left == 0) {
        error = "no row is wanted";
        return false;
    }
    // The last row finishes the file, and libspng says so with SPNG_EOI.
    const int rc = spng_encode_row(state_->ctx.get(), rgb.data(), rgb.size());
    --state_->rows_left;
    if (rc != 0 && !(rc == SPNG_EOI && state_->rows_left == 0)) {
        error = state_->error_of(rc);
        state_->rows_left = 0;
        return false;
    }
    return true;
}

std::optional<DecodedPng> DecodePng(std::span<const unsigned char> png, int width, int height,
                                    std::string& error) {
    static constexpr unsigned char kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (png.size() < sizeof kSignature ||
        !std::equal(std::begin(kSignature), std::end(kSignature), png.begin())) {
        error = "not a PNG file";
        return std::nullopt;
    }
    const auto filtered = without_unused_chunks(png, sizeof kSignature);
    if (filtered)
        png = *filtered;
    Context ctx(spng_ctx_new(0));
    if (ctx == nullptr) {
        error = "out of memory";
        return std::nullopt;
    }
    // What ancillary chunks are left (tRNS, at most 256 bytes, and the
    // malformed) must still not make us hold much.
    spng_set_chunk_limits(ctx.get(), 1 << 20, 1 << 22);
    int rc = spng_set_png_buffer(ctx.get(), png.data(), png.size());
    spng_ihdr ihdr{};
    if (rc == 0)
        rc = spng_get_ihdr(ctx.get(), &ihdr);
    if (rc != 0) {
        error = decode_message(rc);
        return std::nullopt;
    }
    // Checked before decoding, so no size a file claims is ever allocated.
    if (ihdr.width != static_cast<std::uint32_t>(width) ||
        ihdr.height != static_cast<std::uint32_t>(height)) {
        error = "the picture is " + std::to_string(ihdr.width) + " x " +
                std::to_string(ihdr.height) + " pixels where " + std::to_string(width) + " x " +
                std::to_string(height) + " are needed";
        return std::nullopt;
    }
    DecodedPng out;
    out.width = static_cast<int>(ihdr.width);
    out.height = static_cast<int>(ihdr.height);
    out.indexed = ihdr.color_type == SPNG_COLOR_TYPE_INDEXED;

    const int format = out.indexed ? SPNG_FMT_PNG : SPNG_FMT_RGBA8;
    std::size_t size = 0;
    rc = spng_decoded_image_size(ctx.get(), format, &size);
    std::vector<std::uint8_t> pixels(rc == 0 ? size : 0);
    if (rc == 0)
        rc = spng_decode_image(ctx.get(), pixels.data(), pixels.size(), format, 0);
    if (rc != 0) {
        error = decode_message(rc);
        return std::nullopt;
    }
    if (!out.indexed) {
        out.rgba = std::move(pixels);
        return out;
    }

    spng_plte plte{};
    rc = spng_get_plte(ctx.get(), &plte);
    if (rc != 0) {
        error = decode_message(rc);
        return std::nullopt;
    }
    for (std::uint32_t i = 0; i < plte.n_entries; ++i)
        out.palette.push_back({plte.entries[i].red, plte.entries[i].green, plte.entries[i].blue});
    // Rows of indices of 1, 2, 4 or 8 bits, packed from the high bits down.
    const unsigned depth = ihdr.bit_depth;
    const std::size_t stride = (static_cast<std::size_t>(out.width) * depth + 7) / 8;
    out.indices.resize(static_cast<std::size_t>(out.width) * out.height);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            const std::size_t bit = static_cast<std::size_t>(x) * depth;
            const unsigned index =
                pixels[y * stride + bit / 8] >> (8 - depth - bit % 8) & ((1u << depth) - 1);
            if (index >= out.palette.size()) {
                error = "a pixel's index is beyond the palette";
                return std::nullopt;
            }
            out.indices[static_cast<std::size_t>(y) * out.width + x] =
                static_cast<std::uint8_t>(index);
        }
    return out;
}

} // namespace cgcl
