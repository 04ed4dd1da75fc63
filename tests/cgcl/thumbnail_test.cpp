// cgcl thumbnail as file managers run it: the PNG goes into the output it is
// given, whatever that is, and a pixel file without its colours still shows.
#include "cgcl_support.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using cgcl::Rgb;

constexpr int kW = 176, kH = 80;

int BusyIndex(int x, int y) { return (x * 7 + y * 13 + (x ^ y)) & 0xFF; }

std::vector<unsigned> Words() {
    std::vector<unsigned> words;
    for (unsigned i = 0; i < 256; ++i)
        words.push_back((i * 5 & 0x1F) | ((i * 3 + 7) & 0x1F) << 5 | (31 - i / 8) << 10);
    return words;
}

Rgb Shown(unsigned w) {
    return {std::uint8_t((w & 0x1F) * 8), std::uint8_t((w >> 5 & 0x1F) * 8),
            std::uint8_t((w >> 10 & 0x1F) * 8)};
}

// The index of picture pixel (x, y) in a pixel file's bytes: each row is
// stored right to left.
int IndexIn(const std::vector<unsigned char>& cg, int x, int y) {
    return cg.at(static_cast<std::size_t>(y) * kW + (kW - 1 - x));
}

// How many pixels of a width x height thumbnail differ from colour_of(index)
// of the nearest picture pixel; -1 when the bytes are no such PNG.
int WrongPixels(const std::vector<unsigned char>& png, const std::vector<unsigned char>& cg,
                int width, int height, const std::function<Rgb(int)>& colour_of) {
    std::string error;
    const auto decoded = cgcl::DecodePng(png, width, height, error);
    if (!decoded || !decoded->indexed)
        return -1;
    int wrong = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint8_t i = decoded->indices[static_cast<std::size_t>(y) * width + x];
            wrong += i >= decoded->palette.size() ||
                     decoded->palette[i] != colour_of(IndexIn(cg, x * kW / width, y * kH / height));
        }
    return wrong;
}

struct stat Lstat(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        throw std::runtime_error(path + ": " + std::strerror(errno));
    return st;
}

class ThumbnailTest : public ::testing::Test {
protected:
    void SetUp() override {
        cg = pairfile::PixelBytes(BusyIndex);
        test::WriteFile(at("p.cg"), cg);
        test::WriteFile(at("p.cl"), pairfile::ColourBytes(Words()));
    }
    std::string at(const std::string& name) const { return dir / name; }
    test::Outcome Thumbnail(const std::string& input, const std::string& output,
                            const char* size = "128") {
        return test::RunCgcl({"thumbnail", "-s", size, input, output}, dir.path());
    }
    int WrongColours(const std::vector<unsigned char>& png) const {
        const std::vector<unsigned> words = Words();
        return WrongPixels(png, cg, 128, 58, [&](int i) { return Shown(words[i]); });
    }
    test::TempDir dir;
    std::vector<unsigned char> cg;
};

TEST_F(ThumbnailTest, ThePngGoesIntoTheOutputItIsGiven) {
    const std::vector<unsigned char> junk(100000, 'x');
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ino_t old_inode = 0;
    int fifo_reader = -1;
    const struct {
        const char* name;
        // Prepares the output and gives the name to pass.
        std::function<std::string()> make;
        // Where the PNG must have arrived; fails the test for anything else wrong.
        std::function<std::vector<unsigned char>(const std::string&, const test::Outcome&)> got;
    } cases[] = {
        {"a file that exists",
         [&] {
             test::WriteFile(at("old.png"), junk);
             old_inode = Lstat(at("old.png")).st_ino;
             return at("old.png");
         },
         [&](const std::string& out, const test::Outcome&) {
             // The same file, truncated: a file manager that holds it open
             // reads the PNG through its own descriptor.
             EXPECT_EQ(Lstat(out).st_ino, old_inode);
             return test::ReadFile(out);
         }},
        {"a missing file", [&] { return at("new.png"); },
         [&](const std::string& out, const test::Outcome&) {
             EXPECT_TRUE(S_ISREG(Lstat(out).st_mode));
             EXPECT_EQ(Lstat(out).st_mode & 0777, 0666 & ~mask);
             return test::ReadFile(out);
         }},
        {"a symbolic link to a file",
         [&] {
             test::WriteFile(at("target.png"), junk);
             fs::create_symlink("target.png", at("link.png"));
             return at("link.png");
         },
         [&](const std::string& out, const test::Outcome&) {
             const bool link = S_ISLNK(Lstat(out).st_mode);
             EXPECT_TRUE(link);
             if (link) {
                 EXPECT_EQ(fs::read_symlink(out), "target.png");
             }
             return test::ReadFile(at("target.png"));
         }},
        {"a symbolic link to no file",
         [&] {
             fs::create_symlink("made.png", at("dangling.png"));
             return at("dangling.png");
         },
         [&](const std::string& out, const test::Outcome&) {
             EXPECT_TRUE(S_ISLNK(Lstat(out).st_mode));
             return test::ReadFile(at("made.png"));
         }},
        {"a FIFO with a reader",
         [&] {
             if (::mkfifo(at("fifo").c_str(), 0600) != 0)
                 throw std::runtime_error("mkfifo failed");
             // Open before cgcl runs, so that its open does not wait; the
             // PNG, a few KB, fits in the pipe's buffer.
             fifo_reader = ::open(at("fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
             return at("fifo");
         },
         [&](const std::string& out, const test::Outcome&) {
             std::vector<unsigned char> bytes;
             unsigned char buffer[4096];
             for (ssize_t n; (n = ::read(fifo_reader, buffer, sizeof buffer)) > 0;)
                 bytes.insert(bytes.end(), buffer, buffer + n);
             ::close(fifo_reader);
             EXPECT_TRUE(S_ISFIFO(Lstat(out).st_mode));
             return bytes;
         }},
        {"standard output", [&] { return std::string("-"); },
         [&](const std::string&, const test::Outcome& o) {
             return std::vector<unsigned char>(o.out.begin(), o.out.end());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = c.make();
        const test::Outcome o = Thumbnail(at("p.cg"), out);
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(o.err, "");
        EXPECT_EQ(WrongColours(c.got(out, o)), 0);
    }
    // Nothing else was made beside them: no temporary file left behind.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path()))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names,
              (std::vector<std::string>{"dangling.png", "fifo", "link.png", "made.png", "new.png",
                                        "old.png", "p.cg", "p.cl", "target.png"}));
}

TEST_F(ThumbnailTest, AnOutputThatCannotBeWrittenIsNamedWithTheReason) {
    fs::create_directory(at("folder"));
    // Only a link of our own to the device: a thumbnailer that replaced
    // its output would replace the link, never /dev/full.
    fs::create_symlink("/dev/full", at("full"));
    const struct {
        std::string output;
        int error;
    } cases[] = {
        {at("no such folder/t.png"), ENOENT},
        {at("folder"), EISDIR},
        {at("full"), ENOSPC}, // the open succeeds; the write fails
    };
    for (const auto& c : cases) {
        const test::Outcome o = Thumbnail(at("p.cg"), c.output);
        EXPECT_EQ(o.status, 1) << c.output;
        EXPECT_EQ(o.err, "cgcl: " + c.output + ": " + std::strerror(c.error) + "\n");
    }
    EXPECT_TRUE(S_ISLNK(Lstat(at("full")).st_mode));
    EXPECT_TRUE(fs::is_empty(at("folder")));
}

// GNOME's sandbox shows the thumbnailer the pixel file alone.
TEST_F(ThumbnailTest, PixelsWithoutTheirColoursShowInTheLoadersGreyRamp) {
    const auto grey = [](int i) {
        return Rgb{std::uint8_t(255 - i), std::uint8_t(255 - i), std::uint8_t(255 - i)};
    };
    const struct {
        const char* name;
        std::function<void(const std::string& cl)> spoil;
    } cases[] = {
        {"missing", [](const std::string& cl) { fs::remove(cl); }},
        {"a folder",
         [](const std::string& cl) {
             fs::remove(cl);
             fs::create_directory(cl);
         }},
        {"a FIFO",
         [](const std::string& cl) {
             fs::remove(cl);
             ::mkfifo(cl.c_str(), 0600);
         }},
        {"a dangling link",
         [](const std::string& cl) {
             fs::remove(cl);
             fs::create_symlink("nowhere.cl", cl);
         }},
        {"unreadable", [](const std::string& cl) { fs::permissions(cl, fs::perms::none); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string base = at(c.name);
        test::WriteFile(base + ".cg", cg);
        test::WriteFile(base + ".cl", pairfile::ColourBytes(Words()));
        c.spoil(base + ".cl");
        if (std::string(c.name) == "unreadable" && ::access((base + ".cl").c_str(), R_OK) == 0) {
            std::cerr << "as root every file is readable: the unreadable case is passed over\n";
            continue;
        }
        // At the picture's own size, so that every pixel is compared.
        const test::Outcome o = Thumbnail(base + ".cg", base + ".png", "176");
        ASSERT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(WrongPixels(test::ReadFile(base + ".png"), cg, kW, kH, grey), 0);
        // For everything else such a pair is still no picture.
        const test::Outcome info = test::RunCgcl({"info", base + ".cg"}, dir.path());
        EXPECT_EQ(info.status, 1);
        EXPECT_NE(info.out.find("not valid"), std::string::npos) << info.out;
        fs::remove(base + ".png");
        EXPECT_EQ(test::RunCgcl({"export", base + ".cg"}, dir.path()).status, 1);
        EXPECT_FALSE(fs::exists(base + ".png"));
    }
}

TEST_F(ThumbnailTest, WithoutGoodPixelsThereIsNoThumbnailAndTheOutputIsLeftAlone) {
    const std::vector<unsigned char> old(10, 'x');
    const struct {
        const char* name;
        std::vector<unsigned char> cg; // empty: no pixel file at all
        bool colours;
    } cases[] = {
        {"short, without colours", std::vector<unsigned char>(kW * kH - 1), false},
        {"long, without colours", std::vector<unsigned char>(kW * kH + 1), false},
        {"short, with colours", std::vector<unsigned char>(kW * kH - 1), true},
        {"missing, with colours", {}, true},
        {"missing, without colours", {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string base = at(c.name);
        if (!c.cg.empty())
            test::WriteFile(base + ".cg", c.cg);
        if (c.colours)
            test::WriteFile(base + ".cl", pairfile::ColourBytes(Words()));
        test::WriteFile(base + ".png", old);
        const test::Outcome o = Thumbnail(base + ".cg", base + ".png");
        EXPECT_EQ(o.status, 1);
        EXPECT_NE(o.err.find(base + ".cg: not valid: "), std::string::npos) << o.err;
        EXPECT_EQ(test::ReadFile(base + ".png"), old);
    }
}

} // namespace
