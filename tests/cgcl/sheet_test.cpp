// cgcl sheet: a folder's pairs as one PNG, checked pixel for pixel against
// the pairs the test writes, in the viewer's order; what is left out; and
// how the sheet is written.
#include "cgcl/sheet_layout.h"
#include "cgcl_support.h"

#include <filesystem>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using cgcl::Rgb;

// Builds a folder of twelve pairs with known pixels and colours, runs cgcl on it, and compares the
// PNG it writes with a picture worked out here. SheetTest writes the pairs in SetUp, Decode turns
// the resulting file into a Sheet, and Differences walks that sheet pixel by pixel, asking ShownOf
// what belongs there. A pair is known throughout by its position in kInOrder, which seeds its
// pixels and colours and is also the tile it must occupy. The SheetLayoutTest cases call the
// layout functions directly, for sizes too large to draw.
constexpr int kW = 176, kH = 80;

// The names as the sheet must order them: numbers by value, letters
// without regard to case, and names equal but for leading zeros by their
// bytes. "B" is stored as B.CG and B.CL.
const std::vector<std::string> kInOrder = {"a9",   "a10",  "B",    "c",     "d01",   "d1",
                                           "pic1", "pic2", "Pic3", "pic10", "pic11", "x"};

// Every pair unlike the others in pixels and colours, so that a tile in
// another's place shows.
int IndexOf(int pair, int x, int y) { return (x * 3 + y * 5 + pair * 17 + (x ^ y)) & 0xFF; }

// Packs three 5-bit fields into each word, every field stepping with n and shifted by the pair.
// For pair 1 and n = 1 the fields are 18, 8 and 14, giving 18 + 8 * 32 + 14 * 1024 = 14610. All
// three repeat every 32 entries, so a palette has 32 different words, each used eight times.
std::vector<unsigned> WordsOf(int pair) {
    std::vector<unsigned> words;
    for (unsigned n = 0; n < 256; ++n)
        words.push_back(((n * 7 + pair * 11) & 31) | ((n * 3 + pair * 5) & 31) << 5 |
                        ((n + pair * 13) & 31) << 10);
    return words;
}

// The colour each pair shows at (x, y), worked out once for every pair.
Rgb ShownOf(int pair, int x, int y) {
    // Built on the first call and kept, because Differences asks once for every tile pixel and
    // rebuilding 256 colours each time would be slow.
    static const std::vector<std::vector<Rgb>> shown = [] {
        std::vector<std::vector<Rgb>> all;
        // Sixteen palettes cover the twelve names in kInOrder. If that list grows past sixteen,
        // this bound has to grow with it, or shown.at() below throws.
        for (int p = 0; p < 16; ++p) {
            all.emplace_back();
            for (const unsigned w : WordsOf(p)) {
                const std::uint32_t rgb = pairfile::ShownRgb(w);
                all.back().push_back(
                    {std::uint8_t(rgb >> 16), std::uint8_t(rgb >> 8), std::uint8_t(rgb)});
            }
        }
        return all;
    }();
    // Only the pair needs the checked at(): IndexOf masks its result to 0..255, and each palette
    // has 256 entries.
    return shown.at(pair)[IndexOf(pair, x, y)];
}

// Pixels run row by row from the top left, so (x, y) is at y * width + x.
struct Sheet {
    int width = 0, height = 0;
    std::vector<Rgb> pixels;
};

// The RGB PNG cgcl wrote, whatever its size.
Sheet Decode(const std::string& path) {
    const std::vector<unsigned char> bytes = test::ReadFile(path);
    if (bytes.size() < 24)
        throw std::runtime_error(path + ": no PNG");
    // PNG stores its numbers with the high byte first. The width is at offset 16, after the 8-byte
    // signature and the length and type of IHDR at 4 bytes each; the height follows at 20.
    const auto be32 = [&](std::size_t at) {
        return static_cast<int>(bytes[at] << 24 | bytes[at + 1] << 16 | bytes[at + 2] << 8 |
                                bytes[at + 3]);
    };
    // Checked in the file's own header, since the decoded pixels are RGBA and no longer tell which
    // colour type was stored.
    if (bytes[25] != SPNG_COLOR_TYPE_TRUECOLOR || bytes[24] != 8)
        throw std::runtime_error(path + ": not 8-bit RGB");
    Sheet sheet{be32(16), be32(20), {}};
    std::string error;
    const auto png = cgcl::DecodePng(bytes, sheet.width, sheet.height, error);
    if (!png)
        throw std::runtime_error(path + ": " + error);
    // Four bytes a pixel come back; the alpha is dropped because the file is known to be RGB.
    for (std::size_t i = 0; i < png->rgba.size(); i += 4)
        sheet.pixels.push_back({png->rgba[i], png->rgba[i + 1], png->rgba[i + 2]});
    return sheet;
}

// What a sheet of the pairs in kInOrder must be, drawn here independently:
// the count of pixels that differ, and the first, or "" when none does.
std::string Differences(const Sheet& sheet, int scale, int columns, Rgb background) {
    // The columns argument is the count the sheet must really have, not the option given:
    // --columns 50 is compared as 12.
    const int tiles = static_cast<int>(kInOrder.size());
    // Rounds up, so that a partly filled last row counts: 12 tiles in 5 columns give (12 + 4) / 5
    // = 3 rows.
    const int rows = (tiles + columns - 1) / columns;
    // Each tile is counted with the one-pixel gap on its left and top; the + 1 in the size check
    // adds the closing line at the right and bottom. Ten columns and two rows at scale 1 make 1771
    // x 163.
    const int tw = kW * scale + 1, th = kH * scale + 1;
    if (sheet.width != columns * tw + 1 || sheet.height != rows * th + 1)
        return "the sheet is " + std::to_string(sheet.width) + " x " + std::to_string(sheet.height);
    int wrong = 0;
    std::string first;
    for (int y = 0; y < sheet.height; ++y)
        for (int x = 0; x < sheet.width; ++x) {
            // The - 1 turns a gap into -1 and the tile's first pixel into 0. With tw = 177, x =
            // 177 is column 1 with tx = -1, and x = 178 is the same column with tx = 0.
            const int col = x / tw, row = y / th, tx = x % tw - 1, ty = y % th - 1;
            const int pair = row * columns + col;
            // The last test is for places in the bottom row that no pair fills: with 10 columns,
            // places 12 to 19 must be plain background. It also keeps ShownOf from being asked for
            // a pair that is not in the list.
            const bool in_tile = tx >= 0 && ty >= 0 && col < columns && pair < tiles;
            // Dividing by the scale repeats each source pixel as a square block: at scale 3, tx of
            // 0, 1 and 2 all show source column 0.
            const Rgb expected = in_tile ? ShownOf(pair, tx / scale, ty / scale) : background;
            // The count goes up only where the colours differ, as && skips its right side
            // otherwise, and the position is noted only when the count was still 0.
            if (sheet.pixels[static_cast<std::size_t>(y) * sheet.width + x] != expected &&
                wrong++ == 0)
                first = "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
        }
    return wrong == 0 ? "" : std::to_string(wrong) + " pixels differ, the first at " + first;
}

// Every test starts with its own folder holding the twelve valid pairs, with room beside it in dir
// for the sheets.
class SheetTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder must exist before write() puts files in it.
        fs::create_directories(pics);
        // Written in an order that is neither the sheet's nor the bytes'.
        for (int i = static_cast<int>(kInOrder.size()) - 1; i >= 0; i -= 2)
            write(i);
        // The first loop takes the odd positions from 11 down to 1 and this one the even from 10
        // down to 0, so each pair is written once.
        for (int i = static_cast<int>(kInOrder.size()) - 2; i >= 0; i -= 2)
            write(i);
    }
    void write(int pair) {
        const std::string base = (pics / kInOrder[pair]).string();
        test::WritePair(
            base, [pair](int x, int y) { return IndexOf(pair, x, y); }, WordsOf(pair));
        // Upper-case extensions must be recognised too; were they not, tile 2 would be missing and
        // each later one would move up a place.
        if (kInOrder[pair] == "B") {
            fs::rename(base + ".cg", base + ".CG");
            fs::rename(base + ".cl", base + ".CL");
        }
    }
    std::string at(const std::string& name) const { return dir / name; }
    test::Outcome Cgcl(const std::vector<std::string>& args) {
        return test::RunCgcl(args, dir.path());
    }
    // Has to stay above pics, whose initialiser calls dir.path(): members are initialised in the
    // order they are declared.
    test::TempDir dir;
    fs::path pics = dir.path() / "pics";
};

// A row of n tiles takes n * (tile_width + 1) + 1 pixels and must stay within 1920, so n is 1919 /
// (tile_width + 1) rounded down, and raised to 1 when that gives 0. For 352 it is 1919 / 353 = 5;
// for 1919 it is 1919 / 1920 = 0, hence 1.
TEST(SheetLayoutTest, ColumnsFitTheWidthWithTheirGapsAndAreAtLeastOne) {
    const struct {
        int tile_width, columns;
    } cases[] = {
        {176, 10},  // 10 x 177 + 1 = 1771; 11 would be 1948
        {352, 5},   // 2x
        {958, 2},   // 2 x 959 + 1 = 1919
        {959, 1},   // 2 x 960 + 1 = 1921
        {1918, 1},  // exactly 1920 with its two gaps
        {1919, 1},  // too wide, and still one
        {11264, 1}, // 64x
    };
    for (const auto& c : cases)
        EXPECT_EQ(cgcl::FittingColumns(c.tile_width), c.columns) << c.tile_width;
}

// PNG limits each side to 2^31 - 1 = 2,147,483,647 pixels. The 419000 and 420000 cases lie just
// either side of it, and two columns bring 420000 tiles back under by halving the rows. Columns
// given as 0 leave the choice to the width: 10 at scale 1, and 1 at scale 64.
TEST(SheetLayoutTest, ASheetIsNoLargerThanAPngCanBe) {
    const struct {
        std::size_t tiles;
        int scale, columns;
        std::uint64_t width, height; // 0: refused
    } cases[] = {
        {3, 1, 0, 3 * 177 + 1, 82},
        {3, 1, 50, 3 * 177 + 1, 82}, // never more columns than tiles
        {100000, 1, 0, 1771, 10000 * 81 + 1},
        {100000, 64, 0, 11266, 100000ULL * 5121 + 1},
        {419000, 64, 1, 11266, 419000ULL * 5121 + 1}, // 2,145,699,001 high
        {420000, 64, 1, 0, 0},                        // 2,150,820,001 high
        {420000, 64, 2, 2 * 11265 + 1, 210000ULL * 5121 + 1},
    };
    for (const auto& c : cases) {
        std::string error;
        const auto layout = cgcl::LayOutSheet(c.tiles, c.scale, c.columns, error);
        if (c.width == 0) {
            EXPECT_FALSE(layout) << c.tiles;
            EXPECT_NE(error.find("larger than a PNG can be"), std::string::npos) << error;
            // A refused layout holds no value, so the checks of its width and height must not be
            // reached.
            continue;
        }
        ASSERT_TRUE(layout) << c.tiles << ": " << error;
        EXPECT_EQ(layout->width, c.width) << c.tiles;
        EXPECT_EQ(layout->height, c.height) << c.tiles;
    }
}

// The scale and columns beside the options are what the sheet must come out with, including where
// the options leave them to cgcl.
TEST_F(SheetTest, TilesArePixelForPixelThePairsInTheViewersOrder) {
    const Rgb black{0, 0, 0};
    const struct {
        std::vector<std::string> options;
        int scale, columns;
        Rgb background;
    } cases[] = {
        {{}, 1, 10, black},              // as many as fit 1920
        {{"--scale", "2"}, 2, 5, black}, // fewer fit at 2x
        {{"--scale=3", "--columns", "4"}, 3, 4, black},
        {{"--columns", "50"}, 1, 12, black}, // no more than there are pairs
        {{"--columns=1", "--background", "12ab9F"}, 1, 1, {0x12, 0xAB, 0x9F}},
    };
    for (const auto& c : cases) {
        std::string joined;
        for (const std::string& o : c.options)
            joined += o + " ";
        std::vector<std::string> args = {"sheet", "-o", at("sheet.png")};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(pics.string());
        const test::Outcome o = Cgcl(args);
        // Stops the test on failure, since Decode would otherwise throw on a sheet that was not
        // written.
        ASSERT_EQ(o.status, 0) << joined << o.err;
        EXPECT_EQ(o.err, "") << joined;
        EXPECT_EQ(Differences(Decode(at("sheet.png")), c.scale, c.columns, c.background), "")
            << joined;
        // Without --force cgcl refuses to replace an existing sheet, so the next case would fail
        // if this one stayed.
        fs::remove(at("sheet.png"));
    }
}

TEST_F(SheetTest, PairsThatAreNotValidAreLeftOutAndNamedAndTheSheetIsStillWritten) {
    // Each sorts among the good ones; a lone pixel file is no pair, as
    // stepping does not list it, and so is not named.
    test::WritePair((pics / "bad").string(), [](int, int) { return 1; }, WordsOf(0));
    fs::resize_file(pics / "bad.cg", 100);
    test::WritePair((pics / "fifo").string(), [](int, int) { return 1; }, WordsOf(0));
    fs::remove(pics / "fifo.cg");
    // The FIFO takes the place of the pixel file while fifo.cl stays, so the pair is still listed.
    // Nothing ever writes to it, so cgcl has to report it without waiting for data.
    ASSERT_EQ(::mkfifo((pics / "fifo.cg").c_str(), 0644), 0);
    test::WriteFile((pics / "lone.cg").string(), std::vector<unsigned char>(kW * kH, 3));
    const std::string p = pics.string() + "/";

    const test::Outcome o = Cgcl({"sheet", "--columns", "5", "-o", at("sheet.png"), pics.string()});
    // Leaving a pair out makes the status 1 even though the sheet is written.
    EXPECT_EQ(o.status, 1);
    // The whole of stderr is compared, so a word about lone.cg, or the two messages in the other
    // order, would fail.
    EXPECT_EQ(o.err, "cgcl: " + p + "bad.cg: not valid: pixel file " + p +
                         "bad.cg has 100 bytes where 14080 are needed\n"
                         "cgcl: " +
                         p + "fifo.cg: not valid: pixel file " + p +
                         "fifo.cg is not a regular file\n");
    // Differences knows only the twelve valid pairs, so a blank tile kept for a bad one would
    // shift the rest and show up.
    EXPECT_EQ(Differences(Decode(at("sheet.png")), 1, 5, {0, 0, 0}), "");
}

TEST_F(SheetTest, AFolderWithoutAValidPairGetsNoSheet) {
    const struct {
        const char* name;
        std::function<void(const fs::path&)> fill;
        const char* says;
    } cases[] = {
        {"empty", [](const fs::path&) {}, ": a folder with no pairs; no sheet was written"},
        {"only a lone pixel file",
         [](const fs::path& d) { test::WriteFile((d / "a.cg").string(), {1}); },
         ": a folder with no pairs"},
        {"only a broken pair",
         [](const fs::path& d) {
             test::WritePair((d / "a").string(), [](int, int) { return 1; }, WordsOf(0));
             fs::resize_file(d / "a.cg", 5);
         },
         ": a folder with no valid pair; no sheet was written"},
    };
    // Each case has a folder of its own beside pics, whose valid pairs would otherwise give a
    // sheet.
    for (const auto& c : cases) {
        const fs::path d = dir.path() / c.name;
        fs::create_directories(d);
        c.fill(d);
        const test::Outcome o = Cgcl({"sheet", "-o", at("sheet.png"), d.string()});
        EXPECT_EQ(o.status, 1) << c.name;
        EXPECT_NE(o.err.find(d.string() + c.says), std::string::npos) << c.name << ": " << o.err;
        EXPECT_FALSE(fs::exists(at("sheet.png"))) << c.name;
    }
    const test::Outcome o = Cgcl({"sheet", "-o", at("sheet.png"), at("nowhere")});
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("nowhere: cannot be read: No such file or directory"), std::string::npos)
        << o.err;
}

TEST_F(SheetTest, ASheetReplacesOnlyARegularFileAndOnlyWithForce) {
    // Three bytes that are no PNG, so that a refusal which still touched the file shows in its
    // contents.
    test::WriteFile(at("sheet.png"), {'o', 'l', 'd'});
    test::Outcome o = Cgcl({"sheet", "-o", at("sheet.png"), pics.string()});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "cgcl: " + at("sheet.png") +
                         ": it exists (use --force to replace it); nothing was written\n");
    EXPECT_EQ(test::Slurp(at("sheet.png")), "old");
    o = Cgcl({"sheet", "-f", "-o", at("sheet.png"), pics.string()});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(Differences(Decode(at("sheet.png")), 1, 10, {0, 0, 0}), "");

    // What is not a regular file stays, with --force or without.
    fs::create_directories(at("folder.png"));
    fs::create_symlink(at("sheet.png"), at("link.png"));
    // The target does not exist, so writing through the link would create it; the check on
    // "missing" below looks for that.
    fs::create_symlink(at("missing"), at("dangling.png"));
    ASSERT_EQ(::mkfifo(at("fifo.png").c_str(), 0644), 0);
    // Taken after the forced run, so it holds a real sheet. link.png points at this file, and a
    // write that followed the link would change it.
    const auto before = test::ReadFile(at("sheet.png"));
    const struct {
        const char* name;
        const char* kind;
    } cases[] = {{"folder.png", "a folder"},
                 {"link.png", "a symbolic link"},
                 {"dangling.png", "a symbolic link"},
                 {"fifo.png", "a FIFO"}};
    for (const auto& c : cases)
        for (const bool force : {false, true}) {
            std::vector<std::string> args = {"sheet", "-o", at(c.name), pics.string()};
            if (force)
                args.push_back("--force");
            o = Cgcl(args);
            EXPECT_EQ(o.status, 1) << c.name << force;
            EXPECT_NE(o.err.find(at(c.name) + ": it is " + c.kind + ", which is never replaced"),
                      std::string::npos)
                << c.name << force << ": " << o.err;
        }
    EXPECT_TRUE(fs::is_directory(at("folder.png")));
    EXPECT_TRUE(fs::is_symlink(at("link.png")));
    EXPECT_TRUE(fs::is_symlink(at("dangling.png")));
    EXPECT_FALSE(fs::exists(at("missing")));
    EXPECT_TRUE(fs::is_fifo(at("fifo.png")));
    EXPECT_EQ(test::ReadFile(at("sheet.png")), before);
    // Looks in dir, where the sheets go, once all the runs are over, both the refused ones and the
    // one that replaced the file. Only names that begin with a dot are collected.
    std::vector<std::string> hidden;
    for (const auto& e : fs::directory_iterator(dir.path()))
        if (e.path().filename().string().starts_with("."))
            hidden.push_back(e.path().filename());
    EXPECT_EQ(hidden, std::vector<std::string>{}) << "a temporary file was left behind";
}

TEST_F(SheetTest, NonsenseIsAUsageErrorAndWritesNothing) {
    const std::string out = at("sheet.png"), in = pics.string();
    const struct {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{"--scale", "0"}, "--scale takes a whole number from 1 to 64"},
        {{"--scale", "65"}, "--scale takes a whole number from 1 to 64"},
        {{"--scale", "1.5"}, "--scale takes a whole number from 1 to 64"},
        {{"--columns", "0"}, "--columns takes a whole number from 1 to 10000"},
        {{"--columns", "10001"}, "--columns takes a whole number from 1 to 10000"},
        {{"--columns", "-3"}, "--columns takes a whole number from 1 to 10000"},
        {{"--background", "12345"}, "--background takes a colour as six hex digits, RRGGBB"},
        {{"--background", "1234567"}, "--background takes a colour as six hex digits, RRGGBB"},
        {{"--background", "#123456"}, "--background takes a colour as six hex digits, RRGGBB"},
        {{"--background", "12345g"}, "--background takes a colour as six hex digits, RRGGBB"},
        {{"--background", "+12345"}, "--background takes a colour as six hex digits, RRGGBB"},
        {{"--backg="}, "option --background needs a value that is not empty"},
    };
    // The options come after DIR here, so they must be read there as well. "--backg=" also shows
    // that a shortened option is reported by its full name.
    for (const auto& c : cases) {
        std::vector<std::string> args = {"sheet", "-o", out, in};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const test::Outcome o = Cgcl(args);
        // Usage errors end with 2, which sets them apart from the 1 that a refused or failed sheet
        // gives.
        EXPECT_EQ(o.status, 2) << c.args[0];
        EXPECT_NE(o.err.find(std::string(c.says) + " (see 'cgcl sheet --help')"), std::string::npos)
            << o.err;
    }
    const struct {
        std::vector<std::string> args;
        const char* says;
    } operands[] = {
        {{"sheet", in}, "no output given (-o FILE)"},
        {{"sheet", "-o", out}, "no DIR given"},
        {{"sheet", "-o", out, in, in}, "give one DIR, not more"},
    };
    for (const auto& c : operands) {
        const test::Outcome o = Cgcl(c.args);
        EXPECT_EQ(o.status, 2) << c.says;
        EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
    }
    // One check after all the runs is enough: the test itself never creates the file.
    EXPECT_FALSE(fs::exists(out));
}

} // namespace
