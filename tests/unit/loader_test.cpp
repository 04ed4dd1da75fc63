/*
 * Tests the loading of a picture from two files that share a name, .cg with the pixels and .cl
 * with the colours. Helpers make the bytes of both files from simple formulas; a test writes them
 * into a temporary folder, builds a CorvaleWzCgCl on the path and compares its bitmap, palette and
 * stated reason with what the formulas give. Damaged, missing, special and changing files go the
 * same way. Where a file has to change in the middle of a load, a test sets a host hook, which
 * stays in force until the test clears it.
 */
#include "image/CorvaleWzCgCl.h"

#include "image/pair_format.h"

#include "pair_writer.h"
#include "rtl/folder_listing.h"
#include "rtl/regular_file_stream.h"
#include "rtl/sys_utils.h"
#include "test_support.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kWidth = 176;
constexpr int kHeight = 80;

// The cast keeps the value modulo 256, so (175, 79) gives 1078 and is stored as 54. In a mirrored
// row the values for x and 175 - x differ by 525 - 6x, which is odd, so no pixel could match by
// chance.
BYTE PixelAt(int x, int y) { return static_cast<BYTE>(x * 3 + y * 7); }

// A pixel file as the game stores it: rows top to bottom, each right to left.
std::vector<unsigned char> PixelFile(std::size_t size = kWidth * kHeight) {
    std::vector<unsigned char> bytes = pairfile::PixelBytes(PixelAt);
    // Cuts the picture short or pads it with 0x42. A size above 14080 thus keeps a whole picture
    // in front, which lets a test show that a longer file is refused for its length alone.
    bytes.resize(size, 0x42);
    return bytes;
}

// 256 words: red rising with the index, so that every entry is distinct enough.
std::vector<unsigned char> ColourFile(std::size_t words = 256) {
    // Entry n is n with the top bit set: the low five bits are red, the next five green, and blue
    // stays 0. Entry 37 is 32 + 5, so red is 5 and green 1, which the palette shows as 40 and 8.
    std::vector<unsigned> entries;
    for (unsigned n = 0; n < words; ++n)
        entries.push_back((n & 0x1F) | ((n >> 5) << 5) | 0x8000);
    return pairfile::ColourBytes(entries);
}

// x.cg and x.cl in dir, of those sizes; a size of -1 leaves that file out.
AnsiString PairOfSizes(const test::TempDir& dir, int colour_words, int pixel_bytes) {
    // The path is returned even when x.cg is not written, so a missing file is met by the loader
    // and not by this helper. Zero differs from -1: it writes an empty file.
    if (colour_words >= 0)
        test::WriteFile(dir / "x.cl", ColourFile(static_cast<std::size_t>(colour_words)));
    if (pixel_bytes >= 0)
        test::WriteFile(dir / "x.cg", PixelFile(static_cast<std::size_t>(pixel_bytes)));
    return AnsiString(dir / "x.cg");
}

std::array<PALETTEENTRY, 256> BitmapPalette(const CorvaleWzCgCl& picture) {
    std::array<PALETTEENTRY, 256> entries{};
    EXPECT_EQ(GetPaletteEntries(picture.GetBitmap()->Palette(), 0, 256, entries.data()), 256u);
    return entries;
}

bool HoldsThePixels(const CorvaleWzCgCl& picture) {
    const TBitmap* bitmap = picture.GetBitmap();
    // The size comes first because the loops below ask for 80 rows of 176 bytes, which an empty or
    // smaller bitmap does not have.
    if (bitmap->Width() != kWidth || bitmap->Height() != kHeight)
        return false;
    for (int y = 0; y < kHeight; ++y) {
        const auto* row = static_cast<const BYTE*>(bitmap->ScanLine(y));
        for (int x = 0; x < kWidth; ++x)
            if (row[x] != PixelAt(x, y))
                return false;
    }
    return true;
}

class LoaderTest : public test::GdiBalanceTest {
protected:
    void WritePair(const std::string& base) {
        test::WriteFile(dir / (base + ".cl"), ColourFile());
        test::WriteFile(dir / (base + ".cg"), PixelFile());
    }
    static void WritePairIn(const test::TempDir& folder, const std::string& cg,
                            const std::string& cl) {
        test::WriteFile(folder / cl, ColourFile());
        test::WriteFile(folder / cg, PixelFile());
    }
    test::TempDir dir;
};

TEST_F(LoaderTest, EitherNameOfAPairLoadsTheSamePicture) {
    WritePair("01_02");
    std::filesystem::create_directory(dir.path() / "a.b");
    test::WriteFile(dir / "a.b/pic.cl", ColourFile());
    test::WriteFile(dir / "a.b/pic.cg", PixelFile());

    // A known, foreign or absent extension is replaced by .cg and .cl, so each of these names
    // leads to a pair. In a.b/pic the dot belongs to the folder; cutting the path there would look
    // for a.cg.
    for (const std::string name : {"01_02.cg", "01_02.cl", "01_02.txt", "01_02", "a.b/pic"}) {
        CorvaleWzCgCl picture(AnsiString(dir / name));
        EXPECT_TRUE(picture.IsValid()) << name;
        EXPECT_EQ(picture.GetBitmap()->PixelFormat(), pf8bit) << name;
        EXPECT_TRUE(HoldsThePixels(picture)) << name;
        const auto palette = BitmapPalette(picture);
        EXPECT_EQ(palette[37].peRed, (37 & 0x1F) * 8) << name;
        EXPECT_EQ(palette[37].peGreen, (37 >> 5) * 8) << name;
        EXPECT_EQ(palette[37].peBlue, 0) << name;
        // The bitmap has a palette object of its own besides the colour table's.
        EXPECT_NE(picture.GetPalette(), nullptr);
        EXPECT_NE(picture.GetPalette(), picture.GetBitmap()->Palette());
        EXPECT_EQ(host::LiveGdiObjects(), gdi_before_ + 2) << name;
    }
}

TEST_F(LoaderTest, FirstByteOfARowIsItsRightmostPixel) {
    std::vector<unsigned char> pixels(kWidth * kHeight, 0);
    pixels[0] = 1;
    pixels[1] = 2;
    pixels[2] = 3;
    // Row 1 starts at byte 176, and its first byte must land in column 175 as well: the order is
    // reversed within each row and not over the file as a whole.
    pixels[kWidth] = 9; // first byte of row 1
    test::WriteFile(dir / "p.cg", pixels);
    test::WriteFile(dir / "p.cl", ColourFile());
    CorvaleWzCgCl picture(AnsiString(dir / "p.cg"));
    ASSERT_TRUE(picture.IsValid());
    const auto* top = static_cast<const BYTE*>(picture.GetBitmap()->ScanLine(0));
    EXPECT_EQ(top[175], 1);
    EXPECT_EQ(top[174], 2);
    EXPECT_EQ(top[173], 3);
    EXPECT_EQ(top[0], 0);
    EXPECT_EQ(static_cast<const BYTE*>(picture.GetBitmap()->ScanLine(1))[175], 9);
}

TEST_F(LoaderTest, BrokenPairsAreInvalidButLoadingGoesOn) {
    struct Case {
        const char* name;
        int colour_words; // -1: no colour file
        int pixel_bytes;  // -1: no pixel file
        bool valid;
        bool pixels_read;
        int grey_index0; // colour of index 0 in the bitmap's palette
    };
    // A pixel file of the wrong size still gives a bitmap of full size, and a good colour file
    // still gives its palette; IsValid is what tells that the pair is broken. An absent pixel file
    // leaves the bitmap at 0 by 0.
    const Case cases[] = {
        {"pixel file one byte short", 256, kWidth * kHeight - 1, false, true, 0},
        {"pixel file one byte long", 256, kWidth * kHeight + 1, false, true, 0},
        {"empty pixel file", 256, 0, false, true, 0},
        {"no colour file", -1, kWidth * kHeight, false, true, 255},
        {"no pixel file", 256, -1, false, false, 0},
        {"neither file", -1, -1, false, false, 255},
    };
    for (const Case& c : cases) {
        test::TempDir case_dir;
        CorvaleWzCgCl picture(PairOfSizes(case_dir, c.colour_words, c.pixel_bytes));
        EXPECT_EQ(picture.IsValid(), c.valid) << c.name;
        const TBitmap* bitmap = picture.GetBitmap();
        EXPECT_EQ(bitmap->Width(), c.pixels_read ? kWidth : 0) << c.name;
        EXPECT_EQ(bitmap->Height(), c.pixels_read ? kHeight : 0) << c.name;
        // With 14081 bytes the whole picture is there and is compared. With 14079 or none, some
        // pixels were never in the file, so their values are not checked.
        if (c.pixels_read && c.pixel_bytes >= kWidth * kHeight) {
            EXPECT_TRUE(HoldsThePixels(picture)) << c.name;
        }
        // Without a colour file the bitmap still gets the descending grey ramp.
        EXPECT_EQ(BitmapPalette(picture)[0].peRed, c.grey_index0) << c.name;
    }
}

// Under a tile there is room for a few words only: the same two for every
// pair that does not load, whatever its files' names.
TEST_F(LoaderTest, ABrokenPairHasAShortReasonToo) {
    // A file that cannot be read outranks a wrong size: no colour file together with 7 pixel bytes
    // says "unreadable". The 16 colour words beside the empty pixel file are no fault; "wrong
    // size" there is about the pixels.
    const struct {
        const char* name;
        int colour_words; // -1: no colour file
        int pixel_bytes;  // -1: no pixel file
        const char* reason;
    } cases[] = {
        {"valid", 256, kWidth * kHeight, ""},
        {"pixel file one byte short", 256, kWidth * kHeight - 1, "wrong size"},
        {"empty pixel file", 16, 0, "wrong size"},
        {"no colour file", -1, kWidth * kHeight, "unreadable"},
        {"no pixel file", 256, -1, "unreadable"},
        {"no colour file, pixels of the wrong size", -1, 7, "unreadable"},
    };
    for (const auto& c : cases) {
        test::TempDir case_dir;
        CorvaleWzCgCl picture(PairOfSizes(case_dir, c.colour_words, c.pixel_bytes));
        EXPECT_EQ(picture.ShortReason(), c.reason) << c.name;
    }
}

// The loader's reason comes from its own look, in the words a separate
// examination of the same files gives.
TEST_F(LoaderTest, ABrokenPairSaysWhyInTheWordsOfAnExamination) {
    const auto pixel_bytes = [](std::size_t size) {
        // The inner lambda takes size by value, as it runs after the outer call has returned; a
        // reference would dangle by then.
        return [size](const std::string& name) { test::WriteFile(name, PixelFile(size)); };
    };
    const auto colours = [](const std::string& name) { test::WriteFile(name, ColourFile()); };
    const auto folder = [](const std::string& name) { ASSERT_EQ(mkdir(name.c_str(), 0700), 0); };
    const auto fifo = [](const std::string& name) { ASSERT_EQ(mkfifo(name.c_str(), 0600), 0); };
    const auto none = [](const std::string&) {};
    const struct {
        std::function<void(const std::string&)> colour, pixel;
        std::string why; // with C for the colour file's name and P for the pixel file's
    } cases[] = {
        {none, pixel_bytes(kWidth * kHeight), "colour file C is missing"},
        {colours, none, "pixel file P is missing"},
        {none, none, "colour file C is missing; pixel file P is missing"},
        {colours, pixel_bytes(1), "pixel file P has 1 byte where 14080 are needed"},
        {none, pixel_bytes(kWidth * kHeight + 1),
         "colour file C is missing; pixel file P has 14081 bytes where 14080 are needed"},
        {folder, pixel_bytes(kWidth * kHeight), "colour file C is not a regular file"},
        {colours, fifo, "pixel file P is not a regular file"},
        {colours, pixel_bytes(kWidth * kHeight), ""},
    };
    for (const auto& c : cases) {
        test::TempDir case_dir;
        const std::string cl = case_dir / "x.cl";
        const std::string cg = case_dir / "x.cg";
        c.colour(cl);
        c.pixel(cg);
        std::string why = c.why;
        // The letters stand in until the case's folder exists and its paths are known. Searching
        // with a space on both sides keeps a letter within a word from being replaced, and the
        // spaces are put back around the path.
        for (std::size_t at; (at = why.find(" C ")) != std::string::npos;)
            why.replace(at, 3, " " + cl + " ");
        for (std::size_t at; (at = why.find(" P ")) != std::string::npos;)
            why.replace(at, 3, " " + cg + " ");
        const CorvaleWzCgCl picture{AnsiString(cg)};
        EXPECT_EQ(picture.IsValid(), why.empty()) << why;
        // WhyNotValid and Faults agree here since each fault lies in the files themselves. They
        // part when only the reading goes wrong, as in the test that cuts the file during a read.
        EXPECT_EQ(picture.WhyNotValid(), why);
        EXPECT_EQ(picture.Faults(), why);
        EXPECT_EQ(pair_format::ExaminePair(cg).problems, why);
    }
}

// What the files are when somebody looks again later is not the loader's
// reason: the reason is what its own look found.
TEST_F(LoaderTest, TheReasonStaysWhatTheLoadersLookFound) {
    test::WriteFile(dir / "x.cl", ColourFile());
    test::WriteFile(dir / "x.cg", PixelFile(100));
    const CorvaleWzCgCl picture{AnsiString(dir / "x.cg")};
    // A second look would now find the pixel file whole and blame the missing colour file, so the
    // expected 100 bytes can come only from what was kept at loading.
    std::filesystem::remove(dir / "x.cl");
    test::WriteFile(dir / "x.cg", PixelFile());
    EXPECT_EQ(picture.WhyNotValid(),
              "pixel file " + dir / "x.cg" + " has 100 bytes where 14080 are needed");
}

TEST_F(LoaderTest, ATwoByteColourFileLeavesEveryOtherIndexBlack) {
    // The bytes are read high one first as 0x7C00, whose bits 10 to 14 are all set: blue is 31,
    // shown as 31 * 8 = 248. A file shorter than 256 words is valid, and the entries it lacks are
    // black.
    test::WriteFile(dir / "x.cl", {0x7C, 0x00});
    test::WriteFile(dir / "x.cg", PixelFile());
    CorvaleWzCgCl picture(AnsiString(dir / "x.cg"));
    EXPECT_TRUE(picture.IsValid());
    const auto palette = BitmapPalette(picture);
    EXPECT_EQ(palette[0].peBlue, 248);
    for (int i = 1; i < 256; ++i)
        ASSERT_EQ(palette[i].peRed + palette[i].peGreen + palette[i].peBlue, 0) << i;
}

// The look that stepping takes at each pair it passes tells what the loader
// would show, and tells a file that is gone from one that is no picture.
TEST_F(LoaderTest, ALookAtAPairTellsWhatTheLoaderWouldShow) {
    using pair_format::PairLook;
    const struct {
        const char* what;
        std::function<void(const std::string& cg, const std::string& cl)> make;
        PairLook look;
    } cases[] = {
        {"a pair", [](auto&, auto&) {}, PairLook::Valid},
        {"pixel file one byte short",
         [](auto& cg, auto&) { test::WriteFile(cg, PixelFile(kWidth * kHeight - 1)); },
         PairLook::NotValid},
        {"pixel file one byte long",
         [](auto& cg, auto&) { test::WriteFile(cg, PixelFile(kWidth * kHeight + 1)); },
         PairLook::NotValid},
        {"empty colour file", [](auto&, auto& cl) { test::WriteFile(cl, {}); }, PairLook::Valid},
        {"no colour file", [](auto&, auto& cl) { std::filesystem::remove(cl); }, PairLook::Missing},
        {"no pixel file", [](auto& cg, auto&) { std::filesystem::remove(cg); }, PairLook::Missing},
        {"colour FIFO",
         [](auto&, auto& cl) {
             std::filesystem::remove(cl);
             ASSERT_EQ(::mkfifo(cl.c_str(), 0600), 0);
         },
         PairLook::NotValid},
        {"pixel folder",
         [](auto& cg, auto&) {
             std::filesystem::remove(cg);
             std::filesystem::create_directory(cg);
         },
         PairLook::NotValid},
        {"pixel link to a pixel file",
         [](auto& cg, auto&) {
             std::filesystem::rename(cg, cg + ".real");
             std::filesystem::create_symlink(cg + ".real", cg);
         },
         PairLook::Valid},
        {"pixel link to nothing",
         [](auto& cg, auto&) {
             // The link itself exists but leads nowhere. The look follows links, so this counts as
             // Missing, just like a file that is gone.
             std::filesystem::remove(cg);
             std::filesystem::create_symlink(cg + ".none", cg);
         },
         PairLook::Missing},
        // Root reads it all the same.
        {"unreadable pixel file", [](auto& cg, auto&) { ::chmod(cg.c_str(), 0); },
         ::geteuid() == 0 ? PairLook::Valid : PairLook::NotValid},
    };
    for (const auto& c : cases) {
        const test::TempDir case_dir;
        const std::string cg = case_dir / "x.cg", cl = case_dir / "x.cl";
        WritePairIn(case_dir, "x.cg", "x.cl");
        c.make(cg, cl);
        const PairLook look = pair_format::LookAtPair(cg, cl);
        EXPECT_EQ(look, c.look) << c.what;
        EXPECT_EQ(look == PairLook::Valid, CorvaleWzCgCl(AnsiString(cg)).IsValid()) << c.what;
    }
}

TEST_F(LoaderTest, ThingsThatAreNotRegularFilesDoNotOpen) {
    // A FIFO would block the open until a writer came; a stream would open a
    // directory without complaint and read nothing from it.
    struct Case {
        const char* name;
        bool special_colour_file;
        bool fifo;
    };
    for (const Case& c :
         {Case{"colour FIFO", true, true}, Case{"pixel FIFO", false, true},
          Case{"colour directory", true, false}, Case{"pixel directory", false, false}}) {
        test::TempDir case_dir;
        const std::string special = case_dir / (c.special_colour_file ? "x.cl" : "x.cg");
        const std::string regular = case_dir / (c.special_colour_file ? "x.cg" : "x.cl");
        test::WriteFile(regular, c.special_colour_file ? PixelFile() : ColourFile());
        ASSERT_EQ(c.fifo ? mkfifo(special.c_str(), 0600) : mkdir(special.c_str(), 0700), 0);

        CorvaleWzCgCl picture(AnsiString(case_dir / "x.cg"));
        EXPECT_FALSE(picture.IsValid()) << c.name;
        // A bad colour file costs the colours and not the pixels: width 176, with the grey ramp's
        // 255 at index 0. A bad pixel file gives the opposite: width 0, with entry 0 of the colour
        // file, which is black.
        EXPECT_EQ(picture.GetBitmap()->Width(), c.special_colour_file ? kWidth : 0) << c.name;
        EXPECT_EQ(BitmapPalette(picture)[0].peRed, c.special_colour_file ? 255 : 0) << c.name;
    }
}

TEST_F(LoaderTest, APixelFileChangedAfterTheSizeCheckIsInvalid) {
    // Between the status query and the open, the file is cut short, or
    // replaced by a longer one whose first 14080 bytes look like a picture.
    static std::string target;
    static std::size_t new_size;
    for (const std::size_t size : {std::size_t{1000}, std::size_t{20000}}) {
        WritePair("x");
        target = dir / "x.cg";
        new_size = size;
        // The path is compared so that opening the colour file does not set off the change. The
        // pixel file is rewritten just before its own open, when the size check has already
        // passed.
        host::SetBeforeOpenHook([](const char* path) {
            if (path == target)
                test::WriteFile(target, PixelFile(new_size));
        });
        CorvaleWzCgCl picture(AnsiString(dir / "x.cg"));
        host::SetBeforeOpenHook(nullptr);
        EXPECT_FALSE(picture.IsValid()) << size << " bytes";
        EXPECT_EQ(picture.GetBitmap()->Width(), kWidth) << size << " bytes";
        // The size the reason gives is that of the file opened.
        EXPECT_EQ(picture.WhyNotValid(), "pixel file " + target + " has " + std::to_string(size) +
                                             " bytes where 14080 are needed");
    }
}

TEST_F(LoaderTest, APixelFileCutShortWhileItIsReadIsInvalid) {
    // The size taken from the opened file is right; the bytes then run out.
    static std::string target;
    static off_t new_size;
    for (const off_t size :
         {off_t{0}, off_t{1000}, off_t{kWidth * (kHeight - 1)}, off_t{kWidth * kHeight - 1}}) {
        WritePair("x");
        target = dir / "x.cg";
        new_size = size;
        host::SetBeforeReadHook([](int fd) {
            struct stat st {};
            // Only a descriptor is handed in, so the file is known by its size: 14080 bytes mean
            // the pixel file, while the colour file has 512. Once cut, the file no longer matches
            // and later reads leave it alone.
            if (::fstat(fd, &st) == 0 && st.st_size == kWidth * kHeight) {
                ASSERT_EQ(::truncate(target.c_str(), new_size), 0);
            }
        });
        CorvaleWzCgCl picture(AnsiString(dir / "x.cg"));
        host::SetBeforeReadHook(nullptr);
        EXPECT_FALSE(picture.IsValid()) << size << " bytes";
        EXPECT_EQ(picture.GetBitmap()->Width(), kWidth) << size << " bytes";
        EXPECT_EQ(picture.GetBitmap()->Height(), kHeight) << size << " bytes";
        // Only the read went wrong: no file is at fault as the system sees it.
        EXPECT_EQ(picture.Faults(), "") << size << " bytes";
        EXPECT_EQ(picture.WhyNotValid(),
                  "its files changed or could not be read while being loaded")
            << size << " bytes";
    }
}

// The loader takes a pixel file in one request and asks past the end of a
// short one; the colour reader takes a byte first, then the rest in bulk.
TEST_F(LoaderTest, AFileStreamGivesEveryByteOnceAndReadsTheEndOnce) {
    // first_bytes are taken with sbumpc, then two sgetn calls ask for request and again bytes and
    // must return got and got_again. max_reads is an upper bound: in the 5000 byte case one call
    // brings the data, one meets the end, and the second request returns 0 without a third.
    struct Case {
        const char* name;
        std::size_t size;
        std::size_t first_bytes; // taken one at a time before the requests
        std::size_t request, again;
        std::size_t got, got_again;
        int max_reads; // read(2) calls in all: the end is read once
    };
    const Case cases[] = {
        {"a pixel file in one request", 14080, 0, 14080, 10, 14080, 0, 2},
        {"past the end of a short file", 5000, 0, 14080, 14080, 5000, 0, 2},
        {"an empty file", 0, 0, 14080, 1, 0, 0, 1},
        {"from the buffer after a byte", 20000, 1, 14080, 10, 14080, 10, 1},
        {"the buffer, then the rest straight", 40000, 100, 30000, 100, 30000, 100, 3},
        {"small requests through the buffer", 1000, 0, 50, 2000, 50, 950, 2},
        {"colours after their first byte", 512, 1, 511, 1, 511, 0, 2},
    };
    static int reads;
    for (const Case& c : cases) {
        std::vector<unsigned char> bytes(c.size);
        // i * 7 alone repeats after 256 bytes; adding i / 251 makes blocks 256 apart differ, so a
        // block given twice or left out shows in the comparison.
        for (std::size_t i = 0; i < c.size; ++i)
            bytes[i] = static_cast<unsigned char>(i * 7 + i / 251);
        test::WriteFile(dir / "f", bytes);
        reads = 0;
        host::SetBeforeReadHook([](int) { ++reads; });
        std::vector<char> out;
        {
            host::RegularFileStream s((dir / "f").c_str());
            ASSERT_TRUE(s.is_open()) << c.name;
            for (std::size_t i = 0; i < c.first_bytes; ++i)
                out.push_back(static_cast<char>(s.rdbuf()->sbumpc()));
            for (const auto& [request, expected] :
                 {std::pair{c.request, c.got}, std::pair{c.again, c.got_again}}) {
                std::vector<char> part(request, '\x55');
                const auto got =
                    s.rdbuf()->sgetn(part.data(), static_cast<std::streamsize>(request));
                EXPECT_EQ(got, static_cast<std::streamsize>(expected)) << c.name;
                out.insert(out.end(), part.begin(),
                           part.begin() + std::min<std::streamsize>(got, request));
                // Nothing written past what was read.
                EXPECT_TRUE(std::all_of(part.begin() + got, part.end(), [](char b) {
                    return b == '\x55';
                })) << c.name;
            }
        }
        host::SetBeforeReadHook(nullptr);
        EXPECT_LE(reads, c.max_reads) << c.name;
        // Asserted first because std::equal walks through bytes for as long as out goes on and
        // would run past its end if the stream gave too many.
        ASSERT_LE(out.size(), bytes.size()) << c.name;
        EXPECT_TRUE(std::equal(out.begin(), out.end(), bytes.begin(), [](char a, unsigned char b) {
            return static_cast<unsigned char>(a) == b;
        })) << c.name;
    }
}

TEST_F(LoaderTest, TheEmptyPathNamesDotFilesInTheCurrentFolder) {
    // The current folder belongs to the whole process, so it is kept here and set back at the end;
    // relative paths in later tests would otherwise start from this test's folder.
    const auto old = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    {
        CorvaleWzCgCl picture{AnsiString()};
        EXPECT_FALSE(picture.IsValid());
        EXPECT_EQ(picture.GetBitmap()->Width(), 0);
    }
    // An empty base writes ".cl" and ".cg", the very names the loader makes from an empty path,
    // into what is now the current folder.
    WritePair("");
    {
        CorvaleWzCgCl picture{AnsiString()};
        EXPECT_TRUE(picture.IsValid());
    }
    std::filesystem::current_path(old);
}

TEST_F(LoaderTest, AFailingPalettePropagatesNoError) {
    WritePair("x");
    host::SetCreatePaletteFails(true);
    CorvaleWzCgCl picture(AnsiString(dir / "x.cg"));
    // Validity speaks of the files, not of the system: both palettes are null, yet the pair counts
    // as valid and nothing is thrown. A failing bitmap, in the next test, does throw.
    EXPECT_TRUE(picture.IsValid());
    EXPECT_EQ(picture.GetPalette(), nullptr);
    EXPECT_EQ(picture.GetBitmap()->Palette(), nullptr);
}

TEST_F(LoaderTest, AFailingBitmapOperationLeavesTheConstructor) {
    WritePair("x");
    host::SetBitmapAllocationFails(true);
    EXPECT_THROW(CorvaleWzCgCl{AnsiString(dir / "x.cg")}, EOutOfResources);
    host::SetBitmapAllocationFails(false);
}

TEST_F(LoaderTest, DestructionReleasesEverythingAndWritesTwoLines) {
    WritePair("x");
    for (bool console : {true, false}) {
        IsConsole = console;
        test::CerrCapture cerr;
        {
            CorvaleWzCgCl picture(AnsiString(dir / "x.cg"));
            EXPECT_EQ(host::LiveGdiObjects(), gdi_before_ + 2);
        }
        // Set back only after the inner block, since IsConsole decides whether the dying picture
        // writes its lines. The text is compared after that block too, when both lines have been
        // captured.
        IsConsole = true;
        EXPECT_EQ(cerr.str(), console ? "CorvaleWzCgCl destroyed\nCorvaleColors destroyed\n" : "");
    }
}

} // namespace

// Pairs copied from a system whose names ignore case keep names like A1.CG.
TEST_F(LoaderTest, AnExtensionInAnotherCaseStandsInOnlyForAMissingName) {
    std::vector<unsigned char> other_colours = ColourFile();
    // The second byte of entry 37 is its low one, 0x25; the mask leaves 0x20, so red falls from 40
    // to 0 and green stays. That one entry tells which colour file was loaded.
    other_colours[2 * 37 + 1] &= 0xE0; // entry 37 without its red
    const struct {
        const char* name;
        std::vector<std::pair<const char*, bool>> files; // name, the other colours
        const char* given;
        bool valid;
        int red_37 = (37 & 0x1F) * 8;
    } cases[] = {
        {"upper case given", {{"A1.CG", false}, {"A1.CL", false}}, "A1.CG", true},
        {"lower case given", {{"A1.CG", false}, {"A1.CL", false}}, "A1.cg", true},
        {"mixed case", {{"A1.cG", false}, {"A1.Cl", false}}, "A1.txt", true},
        {"the exact name wins",
         {{"A1.cg", false}, {"A1.cl", false}, {"A1.CL", true}},
         "A1.cg",
         true},
        {"the exact name wins, the other way",
         {{"A1.cg", false}, {"A1.cl", true}, {"A1.CL", false}},
         "A1.cg",
         true,
         0},
        {"two stand-ins: neither",
         {{"A1.cg", false}, {"A1.CL", false}, {"A1.Cl", false}},
         "A1.cg",
         false},
        {"the base name is never folded", {{"a1.cg", false}, {"a1.cl", false}}, "A1.cg", false},
    };
    for (const auto& c : cases) {
        const test::TempDir folder;
        for (const auto& [file, other] : c.files)
            test::WriteFile(folder / file, std::string_view(file).ends_with("g") ||
                                                   std::string_view(file).ends_with("G")
                                               ? PixelFile()
                                               : (other ? other_colours : ColourFile()));
        CorvaleWzCgCl picture(AnsiString(folder / c.given));
        EXPECT_EQ(picture.IsValid(), c.valid) << c.name;
        if (c.valid) {
            EXPECT_TRUE(HoldsThePixels(picture)) << c.name;
            EXPECT_EQ(BitmapPalette(picture)[37].peRed, c.red_37) << c.name;
        }
        // A caller that holds the folder's listing finds the same files.
        const auto listing = host::FolderListing::Read(folder.path());
        ASSERT_TRUE(listing) << c.name;
        EXPECT_EQ(CorvaleWzCgCl(AnsiString(folder / c.given), *listing).IsValid(), c.valid)
            << c.name;
    }
}

TEST_F(LoaderTest, AListingHandedInIsTrustedAndTheFolderNotReadAgain) {
    WritePair("A1");
    // Made before the files were renamed: the loader looks for what it lists.
    const auto listing = host::FolderListing::Read(dir.path());
    ASSERT_TRUE(listing);
    // The listing still says A1.cg and A1.cl. The loader that is given it tries those names, which
    // are gone, and fails; the loader without one reads the folder now and finds A1.CG and A1.CL.
    std::filesystem::rename(dir / "A1.cl", dir / "A1.CL");
    std::filesystem::rename(dir / "A1.cg", dir / "A1.CG");
    EXPECT_FALSE(CorvaleWzCgCl(AnsiString(dir / "A1.cg"), *listing).IsValid());
    EXPECT_TRUE(CorvaleWzCgCl(AnsiString(dir / "A1.cg")).IsValid());
}

// The exact name wins whenever something has it, even what is no file.
TEST_F(LoaderTest, AnExactNameThatIsNoFileIsNotPassedOverForAnother) {
    for (const bool colour : {true, false}) {
        for (const bool fifo : {true, false}) {
            for (const bool with_listing : {false, true}) {
                const test::TempDir folder;
                // A complete pair in upper case is there to fall back on, so an invalid result can
                // come only from the exact name being held by a FIFO or a folder.
                WritePairIn(folder, "A1.CG", "A1.CL");
                const std::string exact = folder / (colour ? "A1.cl" : "A1.cg");
                ASSERT_EQ(fifo ? mkfifo(exact.c_str(), 0600) : mkdir(exact.c_str(), 0700), 0);
                const auto listing = host::FolderListing::Read(folder.path());
                ASSERT_TRUE(listing);
                const AnsiString given(folder / "A1.cg");
                const CorvaleWzCgCl picture =
                    with_listing ? CorvaleWzCgCl(given, *listing) : CorvaleWzCgCl(given);
                const std::string name = std::string(colour ? "colour " : "pixel ") +
                                         (fifo ? "FIFO" : "folder") +
                                         (with_listing ? ", listed" : "");
                EXPECT_FALSE(picture.IsValid()) << name;
                EXPECT_EQ(picture.GetBitmap()->Width(), colour ? kWidth : 0) << name;
                EXPECT_EQ(BitmapPalette(picture)[0].peRed, colour ? 255 : 0) << name;
            }
        }
    }
}
