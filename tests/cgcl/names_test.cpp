// cgcl where pairs really live: names in upper case, outputs that are not
// regular files, folders it may not read, two runs at once.
#include "cgcl_support.h"

#include <filesystem>
#include <functional>
#include <iostream>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <thread>

namespace {

namespace fs = std::filesystem;
using test::RunCgcl;

constexpr int kW = 176, kH = 80;

int Index(int seed, int x, int y) { return (x * seed + y * 3) & 0xFF; }

std::vector<unsigned> Words(int seed) {
    std::vector<unsigned> words;
    for (unsigned i = 0; i < 256; ++i)
        words.push_back((i * seed + 1) & 0x7FFF);
    return words;
}

void WritePair(const std::string& base, int seed, const char* cg = ".cg", const char* cl = ".cl") {
    test::WritePair(
        base, [seed](int x, int y) { return Index(seed, x, y); }, Words(seed));
    if (std::string(cg) != ".cg")
        fs::rename(base + ".cg", base + cg);
    if (std::string(cl) != ".cl")
        fs::rename(base + ".cl", base + cl);
}

std::vector<unsigned char> PairBytes(const std::string& base) {
    std::vector<unsigned char> bytes = test::ReadFile(base + ".cg");
    const std::vector<unsigned char> colours = test::ReadFile(base + ".cl");
    bytes.insert(bytes.end(), colours.begin(), colours.end());
    return bytes;
}

class NamesTest : public ::testing::Test {
protected:
    std::string at(const std::string& name) const { return dir / name; }
    test::Outcome Cgcl(const std::vector<std::string>& args) { return RunCgcl(args, dir.path()); }
    test::TempDir dir;
};

TEST_F(NamesTest, UpperCaseExtensionsAreFoundByInfoAndExport) {
    const fs::path in = dir.path() / "in";
    fs::create_directory(in);
    WritePair((in / "A1").string(), 3, ".CG", ".CL");
    WritePair((in / "b2").string(), 5, ".cg", ".Cl");
    WritePair((in / "C3").string(), 7, ".Cg", ".cl");
    WritePair((in / "D4").string(), 9, ".CG", ".CL");
    fs::remove(in / "D4.CL");
    WritePair(at("lower"), 3);

    const test::Outcome info =
        Cgcl({"info", (in / "A1.CG").string(), (in / "A1.cg").string(), (in / "D4.CG").string()});
    EXPECT_EQ(info.status, 1);
    EXPECT_EQ(info.out, (in / "A1.CG").string() + ": valid; 256 colours\n" +
                            (in / "A1.cg").string() + ": valid; 256 colours\n" +
                            (in / "D4.CG").string() + ": not valid: colour file " +
                            (in / "D4.cl").string() + " is missing; 0 colours\n")
        << "only the file that is missing is named";

    // A folder's pixel files are its *.cg whatever the case.
    const test::Outcome o = Cgcl({"export", "-o", at("out"), in.string()});
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("D4.CG: not valid"), std::string::npos) << o.err;
    ASSERT_EQ(Cgcl({"export", at("lower.cg")}).status, 0);
    EXPECT_EQ(test::ReadFile(at("out/A1.png")), test::ReadFile(at("lower.png")));
    for (const auto& [name, seed] : {std::pair{"b2", 5}, std::pair{"C3", 7}}) {
        const auto pixels = test::PixelsOf(at("out/") + name + ".png", kW, kH);
        EXPECT_EQ(pixels[1].r, (Words(seed)[Index(seed, 1, 0)] & 0x1F) * 8) << name;
    }
    EXPECT_FALSE(fs::exists(at("out/D4.png")));
}

// Where the folder tells upper from lower case, spellings of a name or of a
// folder are files of their own: each is written, also over those that exist.
TEST_F(NamesTest, SpellingsThatDifferInCaseAreTwoFilesWhereTheFolderTellsThemApart) {
    const fs::path in = dir.path() / "in";
    fs::create_directories(in / "D");
    fs::create_directories(in / "d");
    const std::pair<const char*, int> pairs[] = {{"A", 3}, {"a", 5}, {"D/b", 7}, {"d/b", 11}};
    for (const auto& [base, seed] : pairs)
        WritePair((in / base).string(), seed);
    for (const char* force : {"", "--force"}) {
        std::vector<std::string> args{"export", "-r", "-o", at("out"), in.string()};
        if (*force != '\0')
            args.insert(args.begin() + 1, force);
        const test::Outcome o = Cgcl(args);
        EXPECT_EQ(o.status, 0) << force << ": " << o.err;
        for (const auto& [base, seed] : pairs) {
            const auto pixels = test::PixelsOf(at("out/") + base + ".png", kW, kH);
            EXPECT_EQ(pixels[1].r, (Words(seed)[Index(seed, 1, 0)] & 0x1F) * 8)
                << force << ": " << base;
        }
    }
}

// Export and import replace regular files only, even with --force.
TEST_F(NamesTest, WhatIsNoRegularFileIsNeverReplaced) {
    WritePair(at("p"), 3);
    ASSERT_EQ(Cgcl({"export", at("p.cg")}).status, 0);
    const auto png = test::ReadFile(at("p.png"));
    fs::create_directory(at("o"));
    test::WriteFile(at("target"), {'k', 'e', 'e', 'p'});

    struct Row {
        const char* kind;
        std::function<bool(const std::string&)> make; // false: cannot be made here
        const char* said;
    };
    const Row rows[] = {
        {"symbolic link",
         [](const std::string& p) {
             fs::create_symlink("../target", p);
             return true;
         },
         "is a symbolic link"},
        {"dangling link",
         [](const std::string& p) {
             fs::create_symlink("nowhere", p);
             return true;
         },
         "is a symbolic link"},
        {"folder", [](const std::string& p) { return fs::create_directory(p); }, "is a folder"},
        {"FIFO", [](const std::string& p) { return ::mkfifo(p.c_str(), 0644) == 0; }, "is a FIFO"},
        {"device",
         [](const std::string& p) {
             return ::mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; // like /dev/null
         },
         "is a device"},
        {"socket",
         [](const std::string& p) {
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             if (p.size() >= sizeof address.sun_path)
                 return false;
             p.copy(address.sun_path, p.size());
             const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
             const bool bound =
                 ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
             ::close(fd);
             return bound;
         },
         "is a socket"},
    };
    for (const Row& row : rows) {
        for (const bool force : {false, true}) {
            const std::string name = std::string(row.kind) + (force ? " forced" : "");
            const std::string out = at("o/" + name);
            fs::create_directory(out);
            if (!row.make(out + "/p.png")) {
                std::cerr << "no " << row.kind << " can be made here; that row is left out\n";
                continue;
            }
            const auto status_before = fs::symlink_status(out + "/p.png").type();
            std::vector<std::string> args = {"export", "-o", out, at("p.cg")};
            if (force)
                args.insert(args.begin() + 1, "--force");
            const test::Outcome o = Cgcl(args);
            EXPECT_EQ(o.status, 1) << name;
            EXPECT_NE(o.err.find(out + "/p.png: it " + row.said), std::string::npos)
                << name << ": " << o.err;
            EXPECT_EQ(fs::symlink_status(out + "/p.png").type(), status_before) << name;

            // The same things at an import's names.
            fs::rename(out + "/p.png", out + "/q.cl");
            std::vector<std::string> import = {"import", "-o", out + "/q", at("p.png")};
            if (force)
                import.insert(import.begin() + 1, "--force");
            const test::Outcome i = Cgcl(import);
            EXPECT_EQ(i.status, 1) << name;
            EXPECT_NE(i.err.find(out + "/q.cl: it " + row.said), std::string::npos)
                << name << ": " << i.err;
            EXPECT_FALSE(fs::exists(out + "/q.cg")) << name;
            EXPECT_EQ(fs::symlink_status(out + "/q.cl").type(), status_before) << name;
        }
    }
    EXPECT_EQ(test::Slurp(at("target")), "keep");
    EXPECT_EQ(test::ReadFile(at("p.png")), png);
}

TEST_F(NamesTest, AFolderThatCannotBeMadeSaysWhy) {
    WritePair(at("p"), 3);
    test::WriteFile(at("afile"), {'x'});
    const struct {
        std::string out;
        std::string reason;
    } cases[] = {
        {at("afile"), "Not a directory"},
        {at("afile/sub"), "Not a directory"},
    };
    for (const auto& c : cases) {
        const test::Outcome o = Cgcl({"export", "-o", c.out, at("p.cg")});
        EXPECT_EQ(o.status, 1) << c.out;
        EXPECT_NE(o.err.find(c.out + ": cannot be made a folder to write into: " + c.reason),
                  std::string::npos)
            << o.err;
    }
}

// A name of this many bytes in Japanese, three bytes a character, as
// pictures from Japan are often named; ASCII makes up the rest.
std::string JapaneseName(std::size_t bytes) {
    std::string name;
    while (name.size() + 3 <= bytes)
        name += "\xE3\x81\x82"; // HIRAGANA LETTER A
    return name + std::string(bytes - name.size(), 'x');
}

// Every name up to the file system's 255 bytes is written, with --force over
// a file there too, and leaves nothing else behind; a longer one fails,
// naming itself.
TEST_F(NamesTest, NamesUpToTheLimitAreWrittenAndLongerOnesNamed) {
    WritePair(at("src"), 3);
    ASSERT_EQ(Cgcl({"export", at("src.cg")}).status, 0);
    const struct {
        const char* command;
        bool force;
        std::size_t base; // bytes
    } rows[] = {
        {"export", false, 240}, {"export", false, 251}, {"export", true, 232},
        {"export", true, 240},  {"export", true, 251},  {"export", false, 252},
        {"export", true, 252},  {"import", false, 240}, {"import", false, 252},
        {"import", true, 243},  {"import", true, 252},  {"import", false, 253},
        {"import", true, 253},
    };
    for (const auto& row : rows) {
        const bool exporting = std::string(row.command) == "export";
        const std::string what = std::string(row.command) + (row.force ? " --force " : " ") +
                                 std::to_string(row.base) + " bytes";
        const std::string folder = at(what);
        fs::create_directory(folder);
        const std::string base = folder + "/" + JapaneseName(row.base);
        // The outputs, the longest first.
        const std::vector<std::string> outputs =
            exporting ? std::vector<std::string>{base + ".png"}
                      : std::vector<std::string>{base + ".cl", base + ".cg"};
        const bool fits = fs::path(outputs[0]).filename().string().size() <= 255;
        std::vector<std::string> args = {row.command};
        if (row.force)
            args.emplace_back("--force");
        if (exporting) {
            WritePair(base, 3);
            if (row.force && fits)
                test::WriteFile(base + ".png", {'o', 'l', 'd'});
            args.push_back(base + ".cg");
        } else {
            if (row.force && fits)
                WritePair(base, 5);
            args.insert(args.end(), {"-o", base, at("src.png")});
        }
        const auto before = test::Listing(folder);

        const test::Outcome o = Cgcl(args);
        if (!fits) {
            EXPECT_EQ(o.status, 1) << what;
            EXPECT_EQ(o.err.substr(0, o.err.find(':', 6)), "cgcl: " + outputs[0]) << what;
            EXPECT_NE(o.err.find("File name too long"), std::string::npos) << what << o.err;
            EXPECT_EQ(test::Listing(folder), before) << what;
            continue;
        }
        EXPECT_EQ(o.status, 0) << what << ": " << o.err;
        EXPECT_EQ(o.err, "") << what;
        if (exporting)
            EXPECT_EQ(test::ReadFile(base + ".png"), test::ReadFile(at("src.png"))) << what;
        else
            EXPECT_EQ(PairBytes(base), PairBytes(at("src"))) << what;
        std::vector<std::string> expected = {fs::path(base + ".cg").filename(),
                                             fs::path(base + ".cl").filename(),
                                             fs::path(base + ".png").filename()};
        if (!exporting)
            expected.pop_back();
        EXPECT_EQ(test::Listing(folder), expected) << what << ": nothing else is left";
    }
}

// Runs cgcl as the user nobody, with setpriv; nothing when that cannot be.
std::optional<test::Outcome> RunAsNobody(std::vector<std::string> args,
                                         const std::string& scratch) {
    const passwd* pw = ::getpwnam("nobody");
    if (::geteuid() != 0 || pw == nullptr || ::access("/usr/bin/setpriv", X_OK) != 0)
        return std::nullopt;
    std::vector<std::string> all = {"/usr/bin/setpriv", "--reuid=" + std::to_string(pw->pw_uid),
                                    "--regid=" + std::to_string(pw->pw_gid), "--clear-groups",
                                    CGCL_PATH};
    all.insert(all.end(), args.begin(), args.end());
    return test::Run(std::move(all), scratch);
}

TEST_F(NamesTest, AnUnreadableSubfolderIsNamedAndTheOthersStillExported) {
    const fs::path in = dir.path() / "in";
    for (const char* sub : {"a", "z", "zz", "z/inner"})
        fs::create_directories(in / sub);
    for (const char* base : {"a/p", "z/p", "zz/p", "top"})
        WritePair((in / base).string(), 3);
    for (const fs::path& p : fs::recursive_directory_iterator(dir.path()))
        fs::permissions(p, fs::perms::all, fs::perm_options::add);
    fs::permissions(dir.path(), fs::perms::all, fs::perm_options::add);
    fs::permissions(in / "z", fs::perms::none);
    const fs::path here = fs::current_path();
    fs::current_path(dir.path());
    const auto o = RunAsNobody({"export", "-r", "-o", "out", "in"}, dir.path());
    fs::current_path(here);
    fs::permissions(in / "z", fs::perms::all);
    if (!o)
        GTEST_SKIP() << "this needs root, the user nobody and setpriv";
    if (o->status == 127)
        GTEST_SKIP() << "the user nobody cannot reach cgcl here: " << o->err;
    EXPECT_EQ(o->status, 1);
    EXPECT_EQ(o->err, "cgcl: in/z: cannot be read: Permission denied\n");
    for (const char* png : {"out/a/p.png", "out/zz/p.png", "out/top.png"})
        EXPECT_TRUE(fs::exists(at(png))) << png;
}

TEST_F(NamesTest, TwoImportsToOneBaseAtOnceNeverMixTheirPairs) {
    WritePair(at("one"), 3);
    WritePair(at("two"), 5);
    ASSERT_EQ(Cgcl({"export", at("one.cg"), at("two.cg")}).status, 0);
    ASSERT_EQ(Cgcl({"import", "-o", at("one again"), at("one.png")}).status, 0);
    ASSERT_EQ(Cgcl({"import", "-o", at("two again"), at("two.png")}).status, 0);
    const auto one = PairBytes(at("one again"));
    const auto two = PairBytes(at("two again"));
    fs::create_directory(at("s1"));
    fs::create_directory(at("s2"));
    for (int round = 0; round < 30; ++round) {
        std::thread a([&] {
            EXPECT_EQ(
                RunCgcl({"import", "--force", "-o", at("race"), at("one.png")}, at("s1")).status,
                0);
        });
        EXPECT_EQ(RunCgcl({"import", "--force", "-o", at("race"), at("two.png")}, at("s2")).status,
                  0);
        a.join();
        const auto now = PairBytes(at("race"));
        ASSERT_TRUE(now == one || now == two) << "a mixed pair in round " << round;
    }
}

} // namespace
