// cgcl sheet: a folder's pairs as one PNG, in the order the viewer steps
// through them.
#include "cgcl/cli.h"
#include "cgcl/commands.h"
#include "cgcl/files.h"
#include "cgcl/pairs.h"
#include "cgcl/png_file.h"
#include "cgcl/progress.h"
#include "cgcl/sheet_layout.h"

#include "image/CorvaleWzCgCl.h"
#include "image/pair_format.h"
#include "image/pair_listing.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace cgcl {

namespace {

constexpr const char* kHelp =
    R"(usage: cgcl sheet -o FILE [--scale N] [--columns N] [--background RRGGBB] [-f] DIR

Writes one RGB PNG of every pair in DIR, in the order the viewer steps
through them (as a file manager shows the names: "pic2" before "pic10",
letters without regard to case): a grid of the pictures as they are shown,
left to right and top down, one pixel of background between them and
around them, no text.

  DIR                  the folder: each "*.cg" in it with its ".cl" (either
                       extension in any case), subfolders not included
  -o, --output FILE    the PNG to write
  --scale N            each picture pixel a block of N x N (1 to 64)
  --columns N          tiles in a row (1 to 10000; by default as many as fit
                       1920 pixels with their gaps, and at least one); never
                       more than there are pictures
  --background RRGGBB  the colour between the tiles, as six hex digits
                       (default 000000, black)
  -f, --force          replace FILE if it is a regular file that exists
  -h, --help           show this text

A pair that is not valid is left out, the sheet closing up behind it, and
named on stderr with its reason, as 'cgcl info' gives it. A folder with no
valid pair gets no sheet. The sheet is made a row at a time, so that what is
held is one row of tiles whatever the folder's size; it is written in full
under a hidden temporary name beside FILE, then renamed into place, as
'cgcl export' writes. A sheet is at most 2^31 - 1 pixels high, as PNG
allows; many programs refuse to open PNGs more than 1,000,000 high, which
100,000 pairs in 10 columns at the default scale stay under (810,001).

Exit status: 0 when the sheet was written with every pair, 1 when any pair
was left out or no sheet was written, 2 for usage errors.
)";

// A 0 stands for an option with no short letter, and the last field tells whether the option takes
// a value.
constexpr OptionInfo kOptions[] = {
    {'o', "output", true},   {0, "scale", true},    {0, "columns", true},
    {0, "background", true}, {'f', "force", false}, {'h', "help", false},
};

// The length and digits are checked first because std::stoul alone would accept a sign, leading
// blanks or a 0x prefix, and would stop quietly at the first bad character. Six hex digits also
// fit the result, so the conversion cannot throw.
std::optional<Rgb> parse_colour(const std::string& text) {
    if (text.size() != 6 || !std::all_of(text.begin(), text.end(), [](char c) {
            return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        }))
        return std::nullopt;
    const unsigned long value = std::stoul(text, nullptr, 16);
    // The casts keep the low 8 bits of each shift: ff8000 gives r = 0xFF, g = 0x80 and b = 0x00.
    return Rgb{static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 8),
               static_cast<std::uint8_t>(value)};
}

// Only names are held for a pair, not its pixels, so the list stays small for a large folder; draw
// loads the pictures again when their row comes up.
struct Tile {
    std::string path; // the folder and the pixel file's name, for messages
    std::string name; // as the listing has it
};

// A listed pair, loaded with its files where the listing found them.
CorvaleWzCgCl load(const Tile& tile, const pair_format::PairListing& pairs) {
    // The listing may have no files for the name; then the loader is given the path alone.
    const auto listing = pairs.FilesOf(tile.name);
    return listing ? CorvaleWzCgCl(AnsiString(tile.path), *listing)
                   : CorvaleWzCgCl(AnsiString(tile.path));
}

// The listed pairs that a look at their files finds valid, as stepping
// counts them, in its order; the others are named on stderr with what the
// loader finds wrong with them.
std::vector<Tile> valid_tiles(const std::string& folder, const pair_format::PairListing& pairs,
                              bool& left_out) {
    std::vector<Tile> tiles;
    for (const std::string_view name : pairs.NamesInShownOrder()) {
        // The folder already ends in a slash, which RunSheet sees to, so the name is simply
        // appended.
        Tile tile{folder + std::string(name), std::string(name)};
        const auto files = pairs.FileNamesOf(name);
        // The quick look settles the common case without a full load. Missing file names or any
        // other verdict only lead on to the loader below, which has the last word.
        if (files && pair_format::LookAtPair(folder + std::string((*files)[0]),
                                             folder + std::string((*files)[1])) ==
                         pair_format::PairLook::Valid) {
            tiles.push_back(std::move(tile));
            continue;
        }
        // The reason is the loader's; a pair that loads after all is kept.
        const CorvaleWzCgCl pair = load(tile, pairs);
        if (pair.IsValid()) {
            tiles.push_back(std::move(tile));
        } else {
            Complain(tile.path + ": not valid: " + pair.WhyNotValid());
            // This is set and not cleared, here or in draw, so one pair left out at either stage
            // is enough to change the exit status.
            left_out = true;
        }
    }
    return tiles;
}

// Draws the sheet into writer a row of tiles at a time. A pair that no
// longer loads leaves its tile in the background and is named.
bool draw(const SheetLayout& layout, const std::vector<Tile>& tiles,
          const pair_format::PairListing& pairs, int scale, Rgb background, RgbPngWriter& writer,
          bool& left_out, std::string& error) {
    const auto columns = static_cast<std::size_t>(layout.columns);
    const int width = pair_format::kWidth, height = pair_format::kHeight;
    // Both buffers are one sheet row of 3 bytes a pixel, allocated once and reused for the whole
    // sheet.
    std::vector<std::uint8_t> gap_row(layout.width * 3), row(layout.width * 3);
    for (std::size_t x = 0; x < layout.width; ++x) {
        gap_row[x * 3] = background.r;
        gap_row[x * 3 + 1] = background.g;
        gap_row[x * 3 + 2] = background.b;
    }
    // The gap above the first tiles. After this, each row of tiles writes the gap beneath itself,
    // so the rows sent add up to rows * (tile_height + 1) + 1, the height given to Start.
    if (!writer.AddRow(gap_row, error))
        return false;
    // One slot for each column; an empty slot is a tile left in the background.
    std::vector<std::optional<IndexedImage>> images(columns);
    Progress progress(tiles.size(), "drew");
    for (std::size_t first = 0; first < tiles.size(); first += columns) {
        // The last row may be short: 25 tiles in 10 columns give first = 0, 10, 20 and count = 10,
        // 10, 5.
        const std::size_t count = std::min(columns, tiles.size() - first);
        // Runs over all the columns and not just count, so that a short last row also lets go of
        // the pictures from the row above.
        for (std::size_t i = 0; i < columns; ++i) {
            images[i].reset();
            if (i >= count)
                continue;
            const Tile& tile = tiles[first + i];
            const CorvaleWzCgCl pair = load(tile, pairs);
            if (pair.IsValid()) {
                images[i] = ImageOf(pair);
            } else {
                // The progress line has no newline, so without this the message would start in the
                // middle of it.
                progress.Clear();
                Complain(tile.path + ": not valid: " + pair.WhyNotValid());
                left_out = true;
            }
        }
        for (int y = 0; y < height; ++y) {
            // Starting from the background means that gaps, empty slots and the unused end of a
            // short row need no drawing of their own.
            row = gap_row;
            for (std::size_t i = 0; i < count; ++i) {
                if (!images[i])
                    continue;
                const IndexedImage& image = *images[i];
                // Indices are stored row after row without padding, so picture row y starts at
                // width * y.
                const std::uint8_t* index = image.indices.data() + std::size_t{width} * y;
                // Skips the left gap, then i tiles with a gap each. With a tile_width of 100, tile
                // 2 starts at pixel 1 + 2 * 101 = 203, which is byte 609.
                std::uint8_t* out = row.data() + (1 + i * (layout.tile_width + 1)) * 3;
                for (int x = 0; x < width; ++x) {
                    const Rgb colour = image.palette[index[x]];
                    // Widens the pixel to scale pixels. The inner loop moves out along, so after
                    // the picture's last pixel it has advanced exactly tile_width pixels.
                    for (int k = 0; k < scale; ++k, out += 3) {
                        out[0] = colour.r;
                        out[1] = colour.g;
                        out[2] = colour.b;
                    }
                }
            }
            // Sending the finished row scale times gives the blocks their height without composing
            // the row again.
            for (int k = 0; k < scale; ++k)
                if (!writer.AddRow(row, error))
                    return false;
        }
        if (!writer.AddRow(gap_row, error))
            return false;
        // Counts tiles and not rows, so the last call passes tiles.size(), the total for which
        // Step skips its time limit.
        progress.Step(first + count);
    }
    // The early returns above leave this to the destructor, which also clears the line before the
    // caller prints its error.
    progress.Clear();
    return true;
}

} // namespace

int RunSheet(std::span<const std::string> args) {
    int exit = kExitOk;
    const auto parsed = ParseCommandLine(args, kOptions, "sheet", kHelp, exit);
    if (!parsed)
        return exit;
    std::string error;
    const auto scale = NumberOption(*parsed, "scale", 1, 64, 1, error);
    if (!scale)
        return UsageError("sheet", error);
    // The range starts at 1, so a 0 here can only be the default; LayOutSheet takes it to mean as
    // many columns as fit.
    const auto columns = NumberOption(*parsed, "columns", 1, 10000, 0, error);
    if (!columns)
        return UsageError("sheet", error);
    Rgb background;
    if (parsed->Has("background")) {
        const auto colour = parse_colour(parsed->options.at("background"));
        if (!colour)
            return UsageError("sheet", parsed->spelled.at("background") +
                                           " takes a colour as six hex digits, RRGGBB");
        background = *colour;
    }
    if (!parsed->Has("output"))
        return UsageError("sheet", "no output given (-o FILE)");
    if (parsed->operands.size() != 1)
        return UsageError("sheet",
                          parsed->operands.empty() ? "no DIR given" : "give one DIR, not more");
    const std::string& output = parsed->options.at("output");
    const bool force = parsed->Has("force");
    const std::string& dir = parsed->operands[0];
    // File names are appended directly to folder, so "pics" and "pics/" must both become "pics/".
    // Messages about the folder itself keep dir as it was typed.
    const std::string folder = dir.ends_with('/') ? dir : dir + "/";

    // Refused before any work, as the commit would refuse it after all.
    if (const auto taken = Taken(output, force)) {
        Complain(output + ": " + *taken + "; nothing was written");
        return kExitFailed;
    }
    RemoveTemporariesOnSignals();
    const auto pairs = pair_format::PairListing::Read(folder, ".cg", ".cl");
    if (!pairs) {
        Complain(dir + ": cannot be read: " + std::strerror(errno));
        return kExitFailed;
    }
    bool left_out = false;
    const std::vector<Tile> tiles = valid_tiles(folder, *pairs, left_out);
    if (tiles.empty()) {
        // Names() holds what the listing found and tiles what passed the check, which tells an
        // empty folder from one whose pairs were all refused.
        Complain(dir +
                 (pairs->Names().empty() ? ": a folder with no pairs"
                                         : ": a folder with no valid pair") +
                 "; no sheet was written");
        return kExitFailed;
    }
    // Laid out from the valid pairs only, and before the output is started, so a sheet that would
    // be too large is refused without writing anything.
    const auto layout = LayOutSheet(tiles.size(), *scale, *columns, error);
    if (!layout) {
        Complain(output + ": " + error + "; nothing was written");
        return kExitFailed;
    }
    StagedFile file;
    RgbPngWriter writer;
    // The sink refers to file, so file must outlive the writer's use of it; declared first, it is
    // destroyed last.
    const auto sink = [&file](std::span<const unsigned char> bytes, std::string& why) {
        return file.Append(bytes, why);
    };
    // The order matters, and || stops at the first failure. The empty Write starts the file that
    // the sink appends to, Start sends the header, and draw sends exactly layout->height rows.
    // Commit comes last, so a sheet that failed partway is not put in place of the output.
    if (!file.Write(output, {}, error) ||
        !writer.Start(static_cast<std::uint32_t>(layout->width),
                      static_cast<std::uint32_t>(layout->height), sink, error) ||
        !draw(*layout, tiles, *pairs, *scale, background, writer, left_out, error) ||
        !file.Commit(force, error)) {
        Complain(output + ": " + error);
        return kExitFailed;
    }
    // The sheet has been written either way; the status tells whether it holds all the pairs.
    return left_out ? kExitFailed : kExitOk;
}

} // namespace cgcl
