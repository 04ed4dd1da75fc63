// A folder's pairs as PairListing finds them in one pass must be the pairs
// the loader finds one name at a time, case variants and all.
#include "image/pair_file_resolver.h"
#include "image/pair_listing.h"

#include "image/CorvaleWzCgCl.h"
#include "test_support.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

std::vector<unsigned char> PixelFile() { return std::vector<unsigned char>(176 * 80, 7); }
std::vector<unsigned char> ColourFile() { return std::vector<unsigned char>(512, 1); }

std::string Name(int i) {
    char name[16];
    std::snprintf(name, sizeof name, "p%d", i);
    return name;
}

class PairListingTest : public test::GdiBalanceTest {
protected:
    void SetUp() override {
        test::GdiBalanceTest::SetUp();
        IsConsole = false;
    }
    void TearDown() override {
        IsConsole = true;
        test::GdiBalanceTest::TearDown();
    }
};

TEST_F(PairListingTest, ThePairsAreThoseTheLoaderFinds) {
    // A trailing '/' makes a folder of that name.
    const std::vector<std::vector<std::string>> folders = {
        {"a.cg", "a.cl", "notes.txt", "cg", "x.cgx"},
        {"A1.CG", "A1.CL"},                       // copied from the system the pairs come from
        {"a2.cg", "a2.Cl", "A3.Cg", "A3.txt"},    // a colour file in mixed case; none at all
        {"b.cg", "b.CL", "b.Cl"},                 // two colour files that differ in case only
        {"c.CG", "c.Cg", "c.cl"},                 // two pixel files so, neither as derived
        {"d.cg", "d.CG", "d.cl"},                 // the one as derived wins, and is the one name
        {"j.CG", "j.cg", "j.Cg", "j.cl", "J.cl"}, // however many spellings stand beside it
        {"k.CG", "K.cg", "k.cl", "K.CL"},         // two bases, two pairs
        {"m.CG", "m.Cg", "M.CG", "m.cl", "M.cl"}, // no pixel file for m; M.CG for M
        {"e.cg", "e.cl/", "f.cg/", "f.cl"},       // folders are no files
        {"g.cg", "g.cl", "G.CG"},                 // the base is never folded
        {"h.x.cg", "h.x.cl", "h.x.CL", "i.j.cg", "i.cl"},             // dots in the base
        {"\xFF\xFE.cg", "\xFF\xFE.cl", "\x83\x5C.cg", "\x83\x5C.CL"}, // bytes, not UTF-8
    };
    // Each folder is also read into the memory of the last one's listing.
    std::optional<pair_format::PairListing> last;
    for (const auto& names : folders) {
        const test::TempDir dir;
        std::string what;
        for (const std::string& name : names) {
            what += name + " ";
            if (name.ends_with('/'))
                fs::create_directory(dir / name.substr(0, name.size() - 1));
            else
                test::WriteFile(dir / name,
                                host::HasExtension(name, "g") ? PixelFile() : ColourFile());
        }
        const std::string folder = dir.path().string() + "/";
        auto fresh = pair_format::PairListing::Read(folder, ".cg", ".cl");
        ASSERT_TRUE(fresh) << what;
        auto recycled = pair_format::PairListing::Read(
            folder, ".cg", ".cl", last ? std::move(*last) : pair_format::PairListing());
        ASSERT_TRUE(recycled) << what;
        for (const auto* pairs : {&*fresh, &*recycled}) {
            if (pairs == &*recycled)
                what += "(read into the last listing's memory) ";
            std::size_t pixel_files = 0;
            for (std::string name : names) {
                if (name.ends_with('/'))
                    name.pop_back();
                if (!host::HasExtension(name, ".cg"))
                    continue;
                const AnsiString path(dir / name);
                // Every name of a pair loads the same pixel file: the pair is
                // listed once, by that file.
                const CorvaleWzCgCl picture(path);
                const bool listed = !fs::is_directory(dir / name) && picture.IsValid() &&
                                    picture.PixelFileName() == path;
                const auto& found = pairs->Names();
                EXPECT_EQ(std::count(found.begin(), found.end(), name), listed ? 1 : 0)
                    << name << " in " << what;
                pixel_files += listed;
                // The pair's files, handed to the loader, load as the loader's own do.
                const auto files = pairs->FilesOf(name);
                EXPECT_EQ(files && CorvaleWzCgCl(path, *files).IsValid(),
                          CorvaleWzCgCl(path).IsValid())
                    << name << " in " << what;
                // And the pixel file as derived resolves where the loader's resolver says.
                const std::string derived = name.substr(0, name.size() - 3) + ".cg";
                pair_format::PairFileResolver resolver;
                const std::string resolved = resolver.Resolve(dir / derived);
                EXPECT_EQ(std::string(pairs->Resolve(derived).value_or(derived)),
                          resolved.substr(resolved.rfind('/') + 1))
                    << derived << " in " << what;
            }
            EXPECT_EQ(pairs->Names().size(), pixel_files) << what;
        }
        last = std::move(fresh);
    }
}

TEST_F(PairListingTest, AFolderThatCannotBeReadHasNoListing) {
    const test::TempDir dir;
    EXPECT_FALSE(pair_format::PairListing::Read(dir / "none/", ".cg", ".cl"));
    test::WriteFile(dir / "file", {1});
    EXPECT_FALSE(pair_format::PairListing::Read(dir / "file/", ".cg", ".cl"));
}

TEST_F(PairListingTest, ThePairsInShownOrderAreAsAFileManagerShowsThem) {
    const struct {
        std::vector<std::string> bases; // each a pair, written in this order
        std::vector<std::string> order; // the pixel files' names, as shown
    } cases[] = {
        {{"pic10", "pic2", "pic1"}, {"pic1.cg", "pic2.cg", "pic10.cg"}},
        {{"b", "A", "c"}, {"A.cg", "b.cg", "c.cg"}},             // letters without regard to case
        {{"d1", "d01", "d001"}, {"d001.cg", "d01.cg", "d1.cg"}}, // equal numbers by bytes
        {{"a10", "a2b"}, {"a2b.cg", "a10.cg"}}, // a number ends where its digits do
    };
    for (const auto& c : cases) {
        const test::TempDir dir;
        for (const std::string& base : c.bases) {
            test::WriteFile(dir / (base + ".cg"), PixelFile());
            test::WriteFile(dir / (base + ".cl"), ColourFile());
        }
        test::WriteFile(dir / "lone.cg", PixelFile()); // no pair, so not named
        const auto pairs = pair_format::PairListing::Read(dir.path().string() + "/", ".cg", ".cl");
        ASSERT_TRUE(pairs);
        const std::vector<std::string_view> shown = pairs->NamesInShownOrder();
        EXPECT_EQ(std::vector<std::string>(shown.begin(), shown.end()), c.order) << c.order[0];
    }
}

TEST_F(PairListingTest, ManyNamesFormManyPairs) {
    // Enough names that the table grows and bases collide in their slots.
    const test::TempDir dir;
    test::WriteFile(dir / "m.cg", PixelFile());
    test::WriteFile(dir / "m.cl", ColourFile());
    for (int i = 0; i < 3000; ++i) {
        const std::string base = dir / Name(i);
        fs::create_hard_link(dir / "m.cg", base + (i % 3 == 0 ? ".CG" : ".cg"));
        if (i % 2 == 0)
            fs::create_hard_link(dir / "m.cl", base + ".cl");
    }
    const auto pairs = pair_format::PairListing::Read(dir.path().string() + "/", ".cg", ".cl");
    ASSERT_TRUE(pairs);
    EXPECT_EQ(pairs->Names().size(), 1501u); // the even ones, and m
    for (int i = 0; i < 3000; i += 7) {
        const std::string name = Name(i) + (i % 3 == 0 ? ".CG" : ".cg");
        EXPECT_EQ(pairs->FilesOf(name).has_value(), i % 2 == 0) << name;
    }
    // A small folder read into this listing's memory keeps nothing of it.
    const test::TempDir small;
    test::WriteFile(small / "p0.cg", PixelFile());
    test::WriteFile(small / "p0.cl", ColourFile());
    auto big = pair_format::PairListing::Read(dir.path().string() + "/", ".cg", ".cl");
    const auto again =
        pair_format::PairListing::Read(small.path().string() + "/", ".cg", ".cl", std::move(*big));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->Names(), std::vector<std::string_view>{"p0.cg"});
    EXPECT_FALSE(again->FilesOf("p2.cg"));
    EXPECT_TRUE(again->FilesOf("p0.cg"));
}

} // namespace
