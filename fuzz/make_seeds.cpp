// Writes the seed corpus of every fuzz target into a folder (fuzz/corpus):
//
//   fuzz_seeds DIR
//
// Every seed is made here from pictures and names of our own: pairs in the
// fuzz targets' input layouts, PNGs of each colour type, the main form's
// resource, a few uri lists and drops, and desktop settings.
#include "cgcl/png_file.h"
#include "desktop_settings_writer.h"

#include <spng.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// 176 x 80 makes the 14080 pixel bytes a valid pair needs, and divides evenly into the 11 x 10
// blocks of index_at.
constexpr int kWidth = 176;
constexpr int kHeight = 80;

using Bytes = std::string;

// Makes the folders as needed and replaces an older seed of the same name. A failure ends the
// program with status 1, so callers have nothing to check.
void write(const fs::path& dir, const std::string& target, const std::string& name,
           const Bytes& bytes) {
    fs::create_directories(dir / target);
    std::ofstream out(dir / target / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // The flush pushes buffered bytes out while the result can still be tested. A stream that
    // failed to open is caught here too, since it stays in its failed state.
    if (!out.flush()) {
        std::fprintf(stderr, "fuzz_seeds: cannot write %s/%s\n", target.c_str(), name.c_str());
        std::exit(1);
    }
}

// High byte first, the order in which fuzz::Input::Word reads: 300 is 0x012C and becomes 01 2C.
// Only the low 16 bits are kept.
Bytes word(unsigned w) { return {static_cast<char>(w >> 8), static_cast<char>(w & 0xFF)}; }

// n colour words: a ramp through red, green and blue.
Bytes colours(int n) {
    Bytes b;
    // Red fills the low five bits and climbs with i, green steps up every 8 words, and blue falls
    // as red climbs. For i = 40 they are 8, 5 and 23, so the word is 0x5CA8.
    for (int i = 0; i < n; ++i)
        b += word(static_cast<unsigned>(i % 32 | (i / 8 % 32) << 5 | (31 - i % 32) << 10));
    return b;
}

// Numbers the blocks row by row, 16 across and 8 down. Pixel (23, 35) gives 2 + 3 * 16 = 50, and
// the last one, (175, 79), gives 15 + 7 * 16 = 127, so 128 colours cover the picture.
int index_at(int x, int y) { return x / 11 + y / 10 * 16; }

// The pixel file of index_at: rows top down, each from its right edge.
Bytes pixels() {
    // The first byte is index_at(175, 0) = 15 and the 176th is index_at(0, 0) = 0.
    Bytes b;
    for (int y = 0; y < kHeight; ++y)
        for (int x = kWidth - 1; x >= 0; --x)
            b += static_cast<char>(index_at(x, y));
    return b;
}

// The pair target's layout: flags, colour length, colours, pixels.
Bytes pair_input(unsigned flags, const Bytes& cl, const Bytes& cg) {
    // The length comes from cl itself and has two bytes, so cl must stay below 65536 bytes. The
    // pixels need no length, as the target takes whatever is left.
    return Bytes(1, static_cast<char>(flags)) + word(static_cast<unsigned>(cl.size())) + cl + cg;
}

// Chunks import has no use for: text, before IDAT, and private ones after.
struct Extras {
    // These libspng structs hold pointers to their data, so the strings behind them must live
    // until png returns.
    std::vector<spng_text> text;
    std::vector<spng_unknown_chunk> after_idat;
};

// Encodes in memory and returns the file's bytes. Each step runs only while rc is still 0, so the
// first error is the one reported before the program exits.
Bytes png(const spng_ihdr& ihdr, const std::vector<unsigned char>& raw,
          const spng_plte* plte = nullptr, Extras extras = {}) {
    spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
    spng_ihdr h = ihdr;
    int rc = spng_set_ihdr(ctx, &h);
    spng_plte p{};
    if (rc == 0 && plte != nullptr) {
        p = *plte;
        rc = spng_set_plte(ctx, &p);
    }
    if (rc == 0 && !extras.text.empty())
        rc = spng_set_text(ctx, extras.text.data(), static_cast<std::uint32_t>(extras.text.size()));
    // extras was passed by value, so this changes a local copy and callers can leave the location
    // empty.
    for (spng_unknown_chunk& chunk : extras.after_idat)
        chunk.location = SPNG_AFTER_IDAT;
    if (rc == 0 && !extras.after_idat.empty())
        rc = spng_set_unknown_chunks(ctx, extras.after_idat.data(),
                                     static_cast<std::uint32_t>(extras.after_idat.size()));
    // SPNG_FMT_PNG means raw already has the header's own colour type and depth, so 4-bit indices
    // must arrive packed.
    if (rc == 0)
        rc = spng_encode_image(ctx, raw.data(), raw.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
    std::size_t size = 0;
    // Ownership of the buffer passes to this function here. It therefore survives spng_ctx_free
    // and has to be released with std::free once copied.
    void* buffer = rc == 0 ? spng_get_png_buffer(ctx, &size, &rc) : nullptr;
    spng_ctx_free(ctx);
    if (buffer == nullptr) {
        std::fprintf(stderr, "fuzz_seeds: %s\n", spng_strerror(rc));
        std::exit(1);
    }
    Bytes out(static_cast<const char*>(buffer), size);
    std::free(buffer);
    return out;
}

spng_ihdr header(int width, int height, int colour_type, int depth, int interlace = 0) {
    // Zeroing also sets the compression and filter methods to 0, the one value PNG defines for
    // each.
    spng_ihdr h{};
    h.width = static_cast<std::uint32_t>(width);
    h.height = static_cast<std::uint32_t>(height);
    h.color_type = static_cast<std::uint8_t>(colour_type);
    h.bit_depth = static_cast<std::uint8_t>(depth);
    h.interlace_method = static_cast<std::uint8_t>(interlace);
    return h;
}

// Raw rows of channels bytes per pixel, from pixel(x, y, channel).
template <class Pixel>
std::vector<unsigned char> raw(int width, int height, int channels, Pixel pixel) {
    // Rows follow each other without padding, width * height * channels bytes in all. Results of
    // pixel are cut to a byte, so 300 would be stored as 44.
    std::vector<unsigned char> r;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c)
                r.push_back(static_cast<unsigned char>(pixel(x, y, c)));
    return r;
}

void png_seeds(const fs::path& dir) {
    const std::string t = "png_import";
    // What cgcl export writes: 8-bit indexed, the pair's palette.
    cgcl::IndexedImage image;
    image.width = kWidth;
    image.height = kHeight;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            image.indices.push_back(static_cast<std::uint8_t>(index_at(x, y)));
    // One entry for each index up to 127; entry 10, for example, is (20, 245, 64).
    for (int i = 0; i < 128; ++i)
        image.palette.push_back({static_cast<std::uint8_t>(i * 2),
                                 static_cast<std::uint8_t>(255 - i),
                                 static_cast<std::uint8_t>(i % 8 * 32)});
    std::string error;
    const auto exported = cgcl::EncodePng(image, error);
    if (!exported) {
        std::fprintf(stderr, "fuzz_seeds: %s\n", error.c_str());
        std::exit(1);
    }
    write(dir, t, "indexed8.png", Bytes(exported->begin(), exported->end()));

    // 4-bit indices, packed two to a byte.
    spng_plte plte{};
    plte.n_entries = 16;
    for (std::uint32_t i = 0; i < 16; ++i)
        plte.entries[i] = {static_cast<std::uint8_t>(i * 16), static_cast<std::uint8_t>(i * 8), 200,
                           255};
    // Half the width, since a byte holds two pixels. Multiplying by 17 puts one index in both
    // halves: 5 * 17 is 0x55. The largest, 15 * 17 = 255, still stays within the 16 entries.
    write(dir, t, "indexed4.png",
          png(header(kWidth, kHeight, SPNG_COLOR_TYPE_INDEXED, 4),
              raw(kWidth / 2, kHeight, 1, [](int x, int y, int) { return (x + y) % 16 * 17; }),
              &plte));
    // 128 colours at the viewer's levels, and one with more than 256.
    write(dir, t, "rgb8.png",
          png(header(kWidth, kHeight, SPNG_COLOR_TYPE_TRUECOLOR, 8),
              raw(kWidth, kHeight, 3, [](int x, int y, int c) {
                  // 16 reds times 8 greens make the 128 colours. Their steps of 16 and 32 are
                  // multiples of 8, so rounding to 32 levels merges none of them.
                  return c == 0 ? x / 11 * 16 : c == 1 ? y / 10 * 32 : 128;
              })));
    write(dir, t, "rgba8_many.png",
          png(header(kWidth, kHeight, SPNG_COLOR_TYPE_TRUECOLOR_ALPHA, 8),
              raw(kWidth, kHeight, 4, [](int x, int y, int c) {
                  // Red depends on x alone and green on y alone. At 32 levels that leaves 23 reds
                  // and 31 greens, 713 pairs at least, well past the 256 a palette holds.
                  return c == 0 ? x : c == 1 ? y * 3 : c == 2 ? x ^ y : 255 - x;
              })));
    // The rows are handed over in plain order and the encoder splits them into the Adam7 passes.
    // The sum reaches 175 + 158 = 333, hence the remainder.
    write(dir, t, "gray8_adam7.png",
          png(header(kWidth, kHeight, SPNG_COLOR_TYPE_GRAYSCALE, 8, SPNG_INTERLACE_ADAM7),
              raw(kWidth, kHeight, 1, [](int x, int y, int) { return (x + 2 * y) % 256; })));
    // The two channels here are the two bytes of each 16-bit sample.
    write(dir, t, "gray16.png",
          png(header(kWidth, kHeight, SPNG_COLOR_TYPE_GRAYSCALE, 16),
              raw(kWidth, kHeight, 2, [](int x, int, int c) { return c == 0 ? x : 0; })));
    // Text, which import skips unread whatever its size: a zTXt that inflates to
    // 20 MB (about 20 KB here), and small chunks of each kind around IDAT.
    std::string zeros(20u << 20, '0'), words = "made by cgcl's seed maker";
    spng_text ztxt{};
    // The keyword is an array inside the struct and is copied in, while the text is only pointed
    // to.
    std::snprintf(ztxt.keyword, sizeof ztxt.keyword, "Comment");
    ztxt.type = SPNG_ZTXT;
    ztxt.length = zeros.size();
    ztxt.text = zeros.data();
    // Shared by both text seeds, so they differ in nothing but their extra chunks.
    const auto rgb = raw(kWidth, kHeight, 3, [](int x, int y, int c) {
        return c == 0 ? x / 11 * 16 : c == 1 ? y / 10 * 32 : 64;
    });
    write(dir, t, "ztxt_20mb.png",
          png(header(kWidth, kHeight, SPNG_COLOR_TYPE_TRUECOLOR, 8), rgb, nullptr, {{ztxt}, {}}));
    // The copies keep the keyword. Length and text must both be replaced, or they would still
    // refer to the 20 MB string.
    spng_text text = ztxt, itxt = ztxt;
    text.type = SPNG_TEXT;
    text.length = itxt.length = words.size();
    text.text = itxt.text = words.data();
    itxt.type = SPNG_ITXT;
    itxt.language_tag = itxt.translated_keyword = const_cast<char*>("");
    // Letter case has meaning in a PNG chunk name: the small p lets a decoder skip the chunk, and
    // the small r marks it as private.
    spng_unknown_chunk private_chunk{{'p', 'r', 'V', 't'}, words.size(), words.data(), {}};
    write(dir, t, "text_chunks.png",
          png(header(kWidth, kHeight, SPNG_COLOR_TYPE_TRUECOLOR, 8), rgb, nullptr,
              {{text, itxt}, {private_chunk}}));

    // The wrong size: refused before its pixels are read.
    write(dir, t, "small.png",
          png(header(8, 8, SPNG_COLOR_TYPE_GRAYSCALE, 8),
              raw(8, 8, 1, [](int x, int y, int) { return x * y; })));
}

} // namespace

int main(int argc, char** argv) {
    // Status 2 means wrong usage, as against 1 for a seed that could not be made or written.
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds DIR\n");
        return 2;
    }
    const fs::path dir = argv[1];

    // These are 512 bytes, a full table of 256 words; 600 bytes, more than a table holds; and 7
    // bytes, which end in half a word.
    write(dir, "colors", "full", colours(256));
    write(dir, "colors", "long", colours(300));
    write(dir, "colors", "odd", colours(3) + "\x7f");

    // Flags 4 and 8 choose the names x.cl and x, and flag 1 leaves the colour file out. The first
    // two seeds have all 14080 pixel bytes and are valid, even with just 3 colours; 100 pixel
    // bytes are too few.
    write(dir, "pair", "valid", pair_input(0, colours(256), pixels()));
    write(dir, "pair", "valid_short_colours_by_cl", pair_input(4, colours(3), pixels()));
    write(dir, "pair", "short_pixels", pair_input(8, colours(2), Bytes(100, '\1')));
    write(dir, "pair", "no_colours", pair_input(1, {}, Bytes(40, '\2')));

    // A length byte, the extension, the name.
    write(dir, "change_file_ext", "plain", "\x03.cl/home/me/pictures/demo.cg");
    // The 3 takes .cg as the extension and leaves pics.d/name, whose only dot is in the folder.
    write(dir, "change_file_ext", "dotted_folder", "\x03.cgpics.d/name");
    write(dir, "change_file_ext", "utf8", "\x03.cl/tmp/\xe6\x97\xa5\xe6\x9c\xac.cg");
    // Shift_JIS characters whose second byte is a backslash.
    write(dir, "change_file_ext", "sjis", "\x03.cl/tmp/\x95\x5c/\x83\x5c.cg");
    // The s suffix keeps the leading zero byte, at which a plain literal would end. That zero
    // means an empty extension; the lead byte 0x81 then stands before a dot and again at the very
    // end.
    write(dir, "change_file_ext", "lead_byte_then_dot", "\x00/a/\x81./b\x81"s);

    write(dir, "uri_list", "one", "file:///tmp/a.cg\r\n");
    write(dir, "uri_list", "mixed",
          "# a comment\r\nfile://localhost/x%20y.cl\r\nhttp://host/x.cg\r\nfile://other/y.cg\r\n");
    // %23 and %3F are an escaped # and ?, set against a bare query and fragment on the same line.
    // Then come a scheme in capitals with a single slash, and an escaped zero byte.
    write(dir, "uri_list", "escapes", "file:///d/a%23b%3F.cg?q=1#f\nFILE:/x.cg\nfile:///a%00b\n");

    // Names (a count, then each as a length and its bytes), then queries of
    // an index and a buffer size.
    const Bytes long_name(40, 'x');
    // 0x28 is 40, the length of long_name. The queries take three bytes each, an index and a
    // two-byte size: 01 00 29 asks for name 1 with 41 bytes, one more than its length, while ff
    // and 02 lie past the last name. Lengths are passed explicitly because the literals contain
    // zero bytes.
    write(
        dir, "drop", "two_names",
        Bytes("\x02\x07/a/b.cg\x28", 10) + long_name +
            Bytes("\x00\x00\x05\x01\x00\x29\xff\x00\x00\x02\x00\x0a\x00\x00\x00\x00\x00\x01", 18));
    write(dir, "drop", "none", Bytes("\x00\x00\x00\x10", 4));

    // The source folder is joined to the path at compile time, so the program can be run from any
    // folder.
    std::ifstream dfm(VAVAVA_SOURCE_DIR "/app/fmwzcgcl.dfm", std::ios::binary);
    write(dir, "form_text", "fmwzcgcl.dfm",
          Bytes(std::istreambuf_iterator<char>(dfm), std::istreambuf_iterator<char>()));
    // The caption is a single string in pieces: a run with a doubled quote, a character code above
    // 255, and a second run joined by + across a line break.
    write(dir, "form_text", "strings_and_sets",
          "inherited Form2: TForm\n  Caption = 'it''s'#12354 +\n    ' more'\n"
          "  Font.Style = [fsBold, fsItalic]\n  Left = -8\n  Color = clBtnFace\n"
          "  object OpenDialog1: TOpenDialog\n    Filter = 'Pairs|*.cg;*.cl'\n    Left = 8\n  end\n"
          "end\n");
    // Bogus sits four objects deep, in a menu item within a menu item, and Menu = M follows the
    // child it names.
    write(dir, "form_text", "bad_menu",
          "object F: TForm\n  object M: TMainMenu\n    object I: TMenuItem\n      Caption = 'x'\n"
          "      object J: TMenuItem\n        Bogus = 1\n      end\n    end\n  end\n  Menu = "
          "M\nend\n");

    const std::string scheme = "/org/gnome/desktop/interface/color-scheme";
    // The cursor size is a GVariant written by hand: 30 in four bytes, low byte first, then a zero
    // byte and the type letter i.
    write(dir, "dconf", "gnome",
          settingsfile::DconfDatabase(
              {{scheme, settingsfile::StringVariant("prefer-dark")},
               {"/org/gnome/desktop/interface/gtk-theme", settingsfile::StringVariant("Adwaita")},
               {"/org/gnome/desktop/interface/cursor-size", Bytes("\x1e\0\0\0\0i", 6)}}));
    write(dir, "dconf", "flat_swapped",
          settingsfile::DconfDatabase({{scheme, settingsfile::StringVariant("default")}}, true,
                                      true));
    // The number after each name is the XSETTINGS type, 0 for an integer, 1 for a string and 2 for
    // a colour, so this seed has one of each.
    write(dir, "xsettings", "xfce",
          settingsfile::XSettingsProperty({{"Net/DoubleClickTime", 0, ""},
                                           {"Xft/RGBA", 2, ""},
                                           {"Net/ThemeName", 1, "Adwaita-dark"}}));
    write(dir, "xsettings", "most_significant_first",
          settingsfile::XSettingsProperty({{"Net/ThemeName", 1, "Greybird"}}, true));

    png_seeds(dir);
    return 0;
}
