// cgcl end to end: round trips that must come back byte for byte, what it
// refuses, folders, overwriting, thumbnails, info and its command line.
#include "cgcl/cli.h"
#include "cgcl_support.h"

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using cgcl::Rgb;
using test::Listing;
using test::RunCgcl;

constexpr int kW = 176, kH = 80;

int BusyIndex(int x, int y) { return (x * 7 + y * 13 + (x ^ y)) & 0xFF; }

// 256 words with bit 15 set on odd entries, which no PNG can keep.
std::vector<unsigned> Words(std::size_t n = 256) {
    std::vector<unsigned> words;
    for (unsigned i = 0; i < n; ++i)
        words.push_back((i * 5 & 0x1F) | ((i * 3 + 7) & 0x1F) << 5 | (31 - i / 8) << 10 |
                        (i & 1) << 15);
    return words;
}

Rgb Shown(unsigned w) {
    return {Rgb{std::uint8_t((w & 0x1F) * 8), std::uint8_t((w >> 5 & 0x1F) * 8),
                std::uint8_t((w >> 10 & 0x1F) * 8)}};
}

std::vector<unsigned> WordsOf(const std::string& cl) {
    const auto bytes = test::ReadFile(cl);
    std::vector<unsigned> words;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        words.push_back(bytes[i] << 8 | bytes[i + 1]);
    return words;
}

class CgclTest : public ::testing::Test {
protected:
    std::string at(const std::string& name) const { return dir / name; }
    test::Outcome Cgcl(const std::vector<std::string>& args) { return RunCgcl(args, dir.path()); }
    test::TempDir dir;
};

TEST_F(CgclTest, ImportOfAnExportGivesBackThePairBitForBit) {
    const struct {
        const char* name;
        std::size_t words;
    } cases[] = {{"full", 256}, {"short", 100}, {"two bytes", 1}};
    for (const auto& c : cases) {
        const std::string base = at(c.name);
        test::WritePair(base, BusyIndex, Words(c.words));
        ASSERT_EQ(Cgcl({"export", base + ".cl"}).status, 0) << c.name;
        const test::Outcome back = Cgcl({"import", "-o", base + " again", base + ".png"});
        ASSERT_EQ(back.status, 0) << c.name << ": " << back.err;
        EXPECT_EQ(test::ReadFile(base + " again.cg"), test::ReadFile(base + ".cg")) << c.name;
        // The same 15-bit colours; bit 15 and the entries past the end are not kept.
        std::vector<unsigned> expected(256, 0);
        for (std::size_t i = 0; i < c.words; ++i)
            expected[i] = Words(c.words)[i] & 0x7FFF;
        EXPECT_EQ(WordsOf(base + " again.cl"), expected) << c.name;
    }
}

TEST_F(CgclTest, ExportShowsTheColoursAndPixelsTheViewerShows) {
    test::WritePair(at("p"), BusyIndex, Words());
    const test::Outcome o = Cgcl({"export", "--scale", "2", at("p.cg")});
    ASSERT_EQ(o.status, 0) << o.err;
    const auto pixels = test::PixelsOf(at("p.png"), 2 * kW, 2 * kH);
    int wrong = 0;
    for (int y = 0; y < 2 * kH; ++y)
        for (int x = 0; x < 2 * kW; ++x)
            wrong += pixels[y * 2 * kW + x] != Shown(Words()[BusyIndex(x / 2, y / 2)]);
    EXPECT_EQ(wrong, 0);
}

// Every kind of PNG imports; those whose channels are on the viewer's scale
// come back from an export pixel for pixel.
TEST_F(CgclTest, EveryKindOfPngImportsAndComesBackFromAnExport) {
    // 40 colours on the viewer's scale, and which one each pixel has.
    auto colour = [](int k) {
        return Rgb{std::uint8_t(k * 6 % 32 * 8), std::uint8_t((k * 11 + 3) % 32 * 8),
                   std::uint8_t((40 - k) % 32 * 8)};
    };
    auto which = [](int x, int y, int n) { return (x / 7 + y / 3 * 5) % n; };
    const struct {
        const char* name;
        int type, depth;
        bool interlaced;
        int colours; // distinct values the picture uses
        bool on_scale;
    } cases[] = {
        {"rgb 8", SPNG_COLOR_TYPE_TRUECOLOR, 8, false, 40, true},
        {"rgb 8 interlaced", SPNG_COLOR_TYPE_TRUECOLOR, 8, true, 40, true},
        {"rgb 16", SPNG_COLOR_TYPE_TRUECOLOR, 16, false, 40, true},
        {"rgba 8", SPNG_COLOR_TYPE_TRUECOLOR_ALPHA, 8, false, 40, true},
        {"rgba 16 interlaced", SPNG_COLOR_TYPE_TRUECOLOR_ALPHA, 16, true, 40, true},
        {"grey 8", SPNG_COLOR_TYPE_GRAYSCALE, 8, false, 32, true},
        {"grey+alpha 8", SPNG_COLOR_TYPE_GRAYSCALE_ALPHA, 8, false, 32, true},
        {"grey 16", SPNG_COLOR_TYPE_GRAYSCALE, 16, false, 32, true},
        {"grey 1", SPNG_COLOR_TYPE_GRAYSCALE, 1, false, 2, false},
        {"grey 2 interlaced", SPNG_COLOR_TYPE_GRAYSCALE, 2, true, 4, false},
        {"grey 4", SPNG_COLOR_TYPE_GRAYSCALE, 4, false, 16, false},
        {"indexed 8", SPNG_COLOR_TYPE_INDEXED, 8, false, 40, true},
        {"indexed 8 interlaced", SPNG_COLOR_TYPE_INDEXED, 8, true, 40, true},
        {"indexed 4", SPNG_COLOR_TYPE_INDEXED, 4, false, 16, true},
        {"indexed 2", SPNG_COLOR_TYPE_INDEXED, 2, false, 4, true},
        {"indexed 1", SPNG_COLOR_TYPE_INDEXED, 1, false, 2, true},
    };
    for (const auto& c : cases) {
        const bool grey =
            c.type == SPNG_COLOR_TYPE_GRAYSCALE || c.type == SPNG_COLOR_TYPE_GRAYSCALE_ALPHA;
        const int max = (1 << c.depth) - 1;
        // The 8-bit RGB each pixel stands for.
        auto rgb_at = [&](int x, int y) {
            const int k = which(x, y, c.colours);
            if (!grey)
                return colour(k);
            const auto v = std::uint8_t(c.depth >= 8 ? k * 8 : k * 255 / max);
            return Rgb{v, v, v};
        };
        std::vector<Rgb> palette;
        if (c.type == SPNG_COLOR_TYPE_INDEXED)
            for (int k = c.colours - 1; k >= 0; --k) // reversed, so order matters
                palette.push_back(colour(k));
        const auto sample = [&](int x, int y, int channel) -> unsigned {
            const int k = which(x, y, c.colours);
            if (c.type == SPNG_COLOR_TYPE_INDEXED)
                return unsigned(c.colours - 1 - k);
            if (channel == (grey ? 1 : 3))
                return unsigned(max * (x % 3) / 2); // alpha, to be ignored
            if (grey)
                return c.depth >= 8 ? unsigned(k * 8 * max / 255) : unsigned(k);
            const Rgb rgb = colour(k);
            const unsigned v = channel == 0 ? rgb.r : channel == 1 ? rgb.g : rgb.b;
            return v * max / 255;
        };
        const std::string png = at("in.png");
        test::WriteFile(png, test::MakePng(kW, kH, c.type, c.depth, c.interlaced, sample, palette));
        fs::remove(at("in.cg"));
        fs::remove(at("in.cl"));
        const test::Outcome o = Cgcl({"import", png});
        ASSERT_EQ(o.status, 0) << c.name << ": " << o.err;

        // The pixel file: rows top down, each right to left; colours numbered
        // in the palette's order, or else in order of first appearance.
        const auto cg = test::ReadFile(at("in.cg"));
        const auto words = WordsOf(at("in.cl"));
        ASSERT_EQ(cg.size(), std::size_t(kW * kH)) << c.name;
        ASSERT_EQ(words.size(), 256u) << c.name;
        std::map<unsigned, int> first_seen;
        int wrong = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const Rgb want = rgb_at(x, y);
                const unsigned word = std::min(31, (want.r + 4) / 8) |
                                      std::min(31, (want.g + 4) / 8) << 5 |
                                      std::min(31, (want.b + 4) / 8) << 10;
                const int index = cg[y * kW + (kW - 1 - x)];
                wrong += words[index] != word;
                if (c.type == SPNG_COLOR_TYPE_INDEXED)
                    wrong += index != c.colours - 1 - which(x, y, c.colours);
                else
                    wrong +=
                        first_seen.emplace(word, int(first_seen.size())).first->second != index;
            }
        EXPECT_EQ(wrong, 0) << c.name;

        if (c.on_scale) {
            ASSERT_EQ(Cgcl({"export", "--force", at("in.cg")}).status, 0) << c.name;
            const auto back = test::PixelsOf(at("in.png"), kW, kH);
            int changed = 0;
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x)
                    changed += back[y * kW + x] != rgb_at(x, y);
            EXPECT_EQ(changed, 0) << c.name;
        }
    }
}

TEST_F(CgclTest, ImportRefusesWhatIsNoPictureAndWritesNothing) {
    const auto good = test::MakePng(kW, kH, SPNG_COLOR_TYPE_TRUECOLOR, 8, false,
                                    [](int x, int y, int) { return unsigned(x + y) & 0xF8; });
    const struct {
        const char* name;
        std::vector<unsigned char> bytes;
        const char* message;
    } cases[] = {
        {"wrong size",
         test::MakePng(kW + 1, kH, SPNG_COLOR_TYPE_GRAYSCALE, 8, false,
                       [](int, int, int) { return 0u; }),
         "177 x 80 pixels where 176 x 80 are needed"},
        {"too many colours",
         test::MakePng(kW, kH, SPNG_COLOR_TYPE_TRUECOLOR, 8, false,
                       [](int x, int y, int c) { return unsigned(c == 0 ? x : y * 3) & 0xF8; }),
         "more than 256 colours"},
        {"not a PNG", {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0}, "not a PNG file"},
        {"truncated", {good.begin(), good.begin() + good.size() / 2}, "cut short"},
        {"empty", {}, "not a PNG file"},
    };
    for (const auto& c : cases) {
        test::TempDir scratch;
        test::WriteFile(scratch / "x.png", c.bytes);
        const test::Outcome o = RunCgcl({"import", scratch / "x.png"}, scratch.path());
        EXPECT_EQ(o.status, 1) << c.name;
        EXPECT_NE(o.err.find(c.message), std::string::npos) << c.name << ": " << o.err;
        EXPECT_NE(o.err.find(scratch / "x.png"), std::string::npos) << c.name << ": " << o.err;
        EXPECT_EQ(Listing(scratch.path()), std::vector<std::string>{"x.png"}) << c.name;
    }
}

TEST_F(CgclTest, NothingIsReplacedWithoutForce) {
    test::WritePair(at("p"), BusyIndex, Words());
    test::WriteFile(at("p.png"), {'o', 'l', 'd'});
    test::Outcome o = Cgcl({"export", at("p.cg")});
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("use --force"), std::string::npos) << o.err;
    EXPECT_EQ(test::Slurp(at("p.png")), "old");
    EXPECT_EQ(Cgcl({"export", "--force", at("p.cg")}).status, 0);
    EXPECT_NE(test::Slurp(at("p.png")), "old");

    // Import: either file of the pair existing is enough to write neither.
    const auto cg = test::ReadFile(at("p.cg"));
    fs::remove(at("p.cl"));
    o = Cgcl({"import", at("p.png")});
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find(at("p.cg") + ": it exists"), std::string::npos) << o.err;
    EXPECT_FALSE(fs::exists(at("p.cl")));
    EXPECT_EQ(Cgcl({"import", "--force", at("p.png")}).status, 0);
    EXPECT_EQ(test::ReadFile(at("p.cg")), cg);
    EXPECT_EQ(Listing(dir.path()), (std::vector<std::string>{"p.cg", "p.cl", "p.png"}))
        << "a temporary file was left behind";
}

TEST_F(CgclTest, ExportOfFoldersTakesEachPairOnceAndReportsTheBadOnes) {
    const fs::path in = dir.path() / "in";
    fs::create_directories(in / "sub");
    test::WritePair((in / "a").string(), BusyIndex, Words());
    test::WritePair((in / "sub/a").string(), BusyIndex, Words(3)); // same name, deeper
    test::WritePair((in / "short").string(), BusyIndex, Words());
    fs::resize_file(in / "short.cg", 100);
    test::WriteFile((in / "notes.txt").string(), {'x'});
    test::WriteFile((in / "lonely.cl").string(), {0, 0});

    // Next to the pairs, one level: the short one fails, the rest is written.
    test::Outcome o = Cgcl({"export", in.string()});
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("short.cg has 100 bytes where 14080 are needed"), std::string::npos)
        << o.err;
    EXPECT_TRUE(fs::exists(in / "a.png"));
    EXPECT_FALSE(fs::exists(in / "sub/a.png")) << "descended without -r";
    EXPECT_FALSE(fs::exists(in / "lonely.png"));

    // Into a folder, recursively: the structure is mirrored, so both a.png live.
    o = Cgcl({"export", "-r", "-o", at("out"), in.string()});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(Listing(dir.path() / "out"), (std::vector<std::string>{"a.png", "sub/a.png"}));

    // Flat into one folder, two inputs meet in one name: the second is refused.
    o = Cgcl({"export", "-o", at("flat"), (in / "a.cg").string(), (in / "sub/a.cl").string()});
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("sub/a.cl: its PNG"), std::string::npos) << o.err;
    EXPECT_EQ(Listing(dir.path() / "flat"), std::vector<std::string>{"a.png"});
    EXPECT_EQ(test::PixelsOf(at("flat/a.png"), kW, kH)[0], Shown(Words()[BusyIndex(0, 0)]))
        << "the later input won the name";
}

TEST_F(CgclTest, ThumbnailsKeepTheAspectWithCrispPixels) {
    test::WritePair(at("p"), BusyIndex, Words());
    const struct {
        std::vector<std::string> size;
        int width, height;
    } cases[] = {
        {{}, 128, 58}, {{"-s", "64"}, 64, 29}, {{"-s", "352"}, 352, 160}, {{"-s", "1"}, 1, 1}};
    for (const auto& c : cases) {
        std::vector<std::string> args = {"thumbnail"};
        args.insert(args.end(), c.size.begin(), c.size.end());
        args.insert(args.end(), {"file://" + at("p.cl"), at("t.png")});
        const test::Outcome o = Cgcl(args);
        ASSERT_EQ(o.status, 0) << c.width << ": " << o.err;
        const auto pixels = test::PixelsOf(at("t.png"), c.width, c.height);
        int wrong = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                wrong += pixels[y * c.width + x] !=
                         Shown(Words()[BusyIndex(x * kW / c.width, y * kH / c.height)]);
        EXPECT_EQ(wrong, 0) << c.width;
    }
    EXPECT_EQ(Cgcl({"thumbnail", at("none.cg"), at("t2.png")}).status, 1);
    EXPECT_FALSE(fs::exists(at("t2.png")));
}

// What a file manager does with our thumbnailer entry: fill in its Exec
// line and run it, finding cgcl on the PATH.
TEST_F(CgclTest, TheThumbnailerEntryMakesAThumbnail) {
    std::string exec;
    std::istringstream entry(test::Slurp(VAVAVA_SOURCE_DIR "/res/vavava.thumbnailer"));
    for (std::string line; std::getline(entry, line);)
        if (line.starts_with("Exec="))
            exec = line.substr(5);
    ASSERT_FALSE(exec.empty());
    test::WritePair(at("my pic"), BusyIndex, Words());
    std::vector<std::string> argv;
    std::istringstream words(exec);
    for (std::string word; words >> word;)
        argv.push_back(word == "%i"   ? at("my pic.cg")
                       : word == "%o" ? at("thumb.png")
                       : word == "%s" ? "256"
                                      : word);
    ASSERT_EQ(argv.at(0), "cgcl");
    argv.erase(argv.begin());
    const test::Outcome o = Cgcl(argv);
    ASSERT_EQ(o.status, 0) << exec << ": " << o.err;
    const auto pixels = test::PixelsOf(at("thumb.png"), 256, 116);
    EXPECT_EQ(pixels[0], Shown(Words()[BusyIndex(0, 0)]));
    EXPECT_EQ(pixels[115 * 256 + 255], Shown(Words()[BusyIndex(175, 79)]));
}

TEST_F(CgclTest, InfoTellsExactlyWhyAPairIsNotValid) {
    test::WritePair(at("ok"), BusyIndex, Words(3));
    test::WritePair(at("long"), BusyIndex, Words());
    fs::resize_file(at("long.cg"), 14081);
    test::WritePair(at("dir"), BusyIndex, Words());
    fs::remove(at("dir.cl"));
    fs::create_directory(at("dir.cl"));
    test::WriteFile(at("nocl.cg"), std::vector<unsigned char>(14080));
    test::WritePair(at("one"), BusyIndex, Words());
    fs::resize_file(at("one.cg"), 1);
    const struct {
        std::string path;
        std::string json;
    } cases[] = {
        {at("ok.cg"),
         R"("valid":true,"reason":null,"pixel_bytes":14080,"colour_bytes":6,"colours":3})"},
        {at("long.cl"),
         R"("valid":false,"reason":"pixel file )" + at("long.cg") +
             R"( has 14081 bytes where 14080 are needed","pixel_bytes":14081,"colour_bytes":512,"colours":256})"},
        {at("dir"),
         R"("valid":false,"reason":"colour file )" + at("dir.cl") +
             R"( is not a regular file","pixel_bytes":14080,"colour_bytes":null,"colours":0})"},
        {at("nocl.cg"), R"("valid":false,"reason":"colour file )" + at("nocl.cl") +
                            R"( is missing","pixel_bytes":14080,"colour_bytes":null,"colours":0})"},
        {at("one.cg"),
         R"("valid":false,"reason":"pixel file )" + at("one.cg") +
             R"( has 1 byte where 14080 are needed","pixel_bytes":1,"colour_bytes":512,"colours":256})"},
    };
    for (const auto& c : cases) {
        const test::Outcome o = Cgcl({"info", "--json", c.path});
        EXPECT_EQ(o.out, "{\"path\":\"" + c.path + "\"," + c.json + "\n");
        EXPECT_EQ(o.status, c.json.find("\"valid\":true") == 0 ? 0 : 1) << c.path;
    }
    const test::Outcome plain = Cgcl({"info", at("ok.cl"), at("long.cg")});
    EXPECT_EQ(plain.status, 1);
    EXPECT_EQ(plain.out, at("ok.cl") + ": valid; 3 colours\n" + at("long.cg") +
                             ": not valid: pixel file " + at("long.cg") +
                             " has 14081 bytes where 14080 are needed; 256 colours\n");
    // A name that is not UTF-8 still makes valid JSON.
    test::WritePair(at("caf\xE9"), BusyIndex, Words());
    EXPECT_NE(Cgcl({"info", "--json", at("caf\xE9.cg")}).out.find("caf\\ufffd.cg"),
              std::string::npos);
}

TEST_F(CgclTest, TheCommandLineFollowsConvention) {
    test::WritePair(at("a"), BusyIndex, Words());
    ASSERT_EQ(Cgcl({"export", at("a.cg")}).status, 0);
    fs::create_directories(at("pics/sub"));
    test::WritePair(at("pics/sub/a"), BusyIndex, Words());
    // Empty PNGs in the way, which only --force replaces.
    for (const char* in_the_way : {"rf/sub/a.png", "forc/a.png"}) {
        fs::create_directories(fs::path(at(in_the_way)).parent_path());
        test::WriteFile(at(in_the_way), {});
    }
    const char* const kVersion = "cgcl 1.0.1.0\n"
                                 "Copyright (C) 2026 the vavaVA developers\n"
                                 "License MIT: <https://opensource.org/licenses/MIT>\n"
                                 "This is free software: you are free to change and redistribute "
                                 "it.\n"
                                 "There is NO WARRANTY, to the extent permitted by law.\n";
    const struct {
        std::vector<std::string> args;
        int status;
        const char* says;            // on stdout for 0, else on stderr
        const char* makes = nullptr; // a PNG of the pair, enlarged scale times
        int scale = 1;
    } cases[] = {
        {{"--version"}, 0, kVersion},
        {{"--vers"}, 0, "There is NO WARRANTY"},
        {{"--help"}, 0, "usage: cgcl COMMAND"},
        {{"export", "--help"}, 0, "bit 15"},
        {{"import", "--help"}, 0, "between the two renames"},
        {{"info", "-h"}, 0, "JSON Lines"},
        {{"thumbnail", "--help"}, 0, "larger side"},
        {{"sheet", "--help"}, 0, "one RGB PNG of every pair"},
        {{}, 2, "usage: cgcl COMMAND"},
        {{"-x"}, 2, "cgcl: unknown option -x (see 'cgcl --help')"},
        {{"convert"}, 2, "unknown command 'convert'"},
        {{"export"}, 2, "no PATH given"},
        {{"export", "-rf", "-o", at("rf"), at("pics")}, 0, "", "rf/sub/a.png"},
        {{"export", "--forc", "--sc=2", "-o", at("forc"), at("a.cg")}, 0, "", "forc/a.png", 2},
        {{"export", "-j8", "--scale=3", "-o", at("j8"), at("a.cg")}, 0, "", "j8/a.png", 3},
        {{"export", at("a.cg"), "-o", at("after")}, 0, "", "after/a.png"},
        {{"info", at("a.cg"), "--json"}, 0, "{\"path\":"},
        {{"import", "--", "-o"}, 1, "cgcl: -o: "},
        {{"export", "--scale", "0", "x"}, 2, "--scale takes a whole number from 1 to 64"},
        {{"export", "-j0", "x"}, 2, "cgcl: -j takes a whole number from 1 to 1024"},
        {{"export", "--scale"}, 2, "option --scale needs a value"},
        {{"export", "x", "-j"}, 2, "cgcl: option -j needs a value (see 'cgcl export --help')"},
        {{"thumbnail", "a", "b", "--si"}, 2, "option --size needs a value"},
        {{"export", "--bogus", "x"}, 2, "unknown option --bogus"},
        {{"export", "-rx", "x"}, 2, "cgcl: unknown option -x (see 'cgcl export --help')"},
        {{"export", "--force=yes", "x"}, 2, "option --force takes no value"},
        {{"import", "a.png", "b.png"}, 2, "one FILE.png at a time"},
        {{"thumbnail", "-s", "big", "a", "b"}, 2, "-s takes a whole number"},
        {{"thumbnail", "a"}, 2, "INPUT and OUTPUT are needed"},
        {{"info", "--json=yes", "x"}, 2, "option --json takes no value"},
        // An empty value is none, whatever the option.
        {{"export", "-o", "", at("a.cg")},
         2,
         "cgcl: option -o needs a value that is not empty (see 'cgcl export --help')"},
        {{"export", at("a.cg"), "--output="}, 2, "option --output needs a value that is not"},
        {{"export", "--scale", "", at("a.cg")}, 2, "option --scale needs a value that is not"},
        {{"export", "-j", "", at("a.cg")}, 2, "option -j needs a value that is not"},
        {{"import", "-o", "", at("a.png")},
         2,
         "cgcl: option -o needs a value that is not empty (see 'cgcl import --help')"},
        {{"import", "--output=", at("a.png")}, 2, "option --output needs a value that is not"},
        {{"thumbnail", "-s", "", at("a.cg"), at("t.png")}, 2, "option -s needs a value that is"},
        {{"thumbnail", "--size=", at("a.cg"), at("t.png")}, 2, "option --size needs a value"},
    };
    // Where an empty BASE or DIR would write: nothing must be written there.
    const fs::path here = fs::current_path();
    fs::current_path(dir.path());
    for (const auto& c : cases) {
        const test::Outcome o = Cgcl(c.args);
        std::string joined;
        for (const std::string& a : c.args)
            joined += a + " ";
        EXPECT_EQ(o.status, c.status) << joined << o.err;
        EXPECT_NE((c.status == 0 ? o.out : o.err).find(c.says), std::string::npos)
            << joined << ": " << o.out << o.err;
        if (c.makes != nullptr) {
            EXPECT_NO_THROW(test::PixelsOf(at(c.makes), kW * c.scale, kH * c.scale)) << joined;
        }
    }
    fs::current_path(here);
    for (const char* made : {".cg", ".cl", "t.png"})
        EXPECT_FALSE(fs::exists(at(made))) << made;
    // A file named like an option is still a file after --.
    test::WritePair(at("-r"), BusyIndex, Words());
    EXPECT_EQ(Cgcl({"info", "--", at("-r") + ".cg"}).status, 0);
    // Options after operands do not depend on the environment.
    setenv("POSIXLY_CORRECT", "1", 1);
    const test::Outcome strict = Cgcl({"info", at("a.cg"), "--json"});
    unsetenv("POSIXLY_CORRECT");
    EXPECT_EQ(strict.status, 0) << strict.err;
}

// No two long options of a command share a beginning yet, so an ambiguous
// abbreviation is shown on a table of its own.
TEST(CgclOptions, AnAbbreviationOfTwoOptionsIsRefused) {
    constexpr cgcl::OptionInfo kKnown[] = {{'f', "force", false}, {0, "format", true}};
    const struct {
        std::vector<std::string> args;
        const char* error; // nullptr when the arguments parse
        const char* format = "";
    } cases[] = {
        {{"--fo"}, "option --fo is ambiguous: --force, --format"},
        {{"x", "--for=png"}, "option --for is ambiguous: --force, --format"},
        {{"--form=png", "x"}, nullptr, "png"},
        {{"--forma", "gif"}, nullptr, "gif"},
    };
    for (const auto& c : cases) {
        std::string error;
        const auto parsed = cgcl::ParseArgs(c.args, kKnown, error);
        if (c.error != nullptr) {
            EXPECT_FALSE(parsed) << c.args[0];
            EXPECT_EQ(error, c.error);
            continue;
        }
        ASSERT_TRUE(parsed) << c.args[0] << ": " << error;
        EXPECT_EQ(parsed->options.at("format"), c.format);
    }
}

} // namespace
