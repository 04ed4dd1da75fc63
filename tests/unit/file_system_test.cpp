// What the system tells of files and folders, in the layer's words, as the
// loader, the pair listing and stepping ask it.
#include "rtl/file_system.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using host::EntryKind;
using Kind = host::FileStatus::Kind;

// Puts real entries in a temporary folder and checks what the file-system layer reports about
// them. The first two tests ask about paths and read a folder entry by entry. The last two compare
// stamps, the values by which a folder or file is recognised as changed. Times are set by hand to
// a fixed second in 2020 with a few odd nanoseconds, so the expected stamps can be worked out
// exactly. Each test makes its own folder, but the steps within a test build on each other.
TEST(FileSystem, TellsWhatAPathNames) {
    const test::TempDir dir;
    test::WriteFile(dir / "file", {1, 2, 3});
    fs::create_directory(dir / "folder");
    // A FIFO is neither a regular file nor a folder, and opening one for reading can block until a
    // writer comes.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    fs::create_symlink("file", dir / "link");
    // The link's target does not exist, so the status, which follows links, is Missing, while the
    // name itself is taken and NameExists is true.
    fs::create_symlink("nothing", dir / "dangling");
    const struct {
        const char* name;
        Kind kind;
        std::uint64_t size;
        bool exists;
    } cases[] = {
        {"file", Kind::Regular, 3, true},     {"folder", Kind::Other, 0, true},
        {"fifo", Kind::Other, 0, true},       {"link", Kind::Regular, 3, true},
        {"dangling", Kind::Missing, 0, true}, {"none", Kind::Missing, 0, false},
    };
    for (const auto& c : cases) {
        const host::FileStatus status = host::StatusOf(dir / c.name);
        EXPECT_EQ(status.kind, c.kind) << c.name;
        EXPECT_EQ(status.size, c.size) << c.name;
        EXPECT_EQ(host::NameExists(dir / c.name), c.exists) << c.name;
    }
    // Below a file no name can be looked up: the system says why.
    const host::FileStatus below = host::StatusOf(dir / "file/x");
    // The lookup fails because "file" is not a folder, which differs from a name that is absent:
    // the kind is Unknown rather than Missing, and a reason comes with it.
    EXPECT_EQ(below.kind, Kind::Unknown);
    EXPECT_FALSE(below.why.empty());
    EXPECT_EQ(host::WhyNotReadable(dir / "file"), "");
    EXPECT_NE(host::WhyNotReadable(dir / "none"), "");
    if (::geteuid() != 0) { // root reads what it likes
        // This has to come last, since the checks above need the file readable.
        fs::permissions(dir / "file", fs::perms::none);
        EXPECT_NE(host::WhyNotReadable(dir / "file"), "");
    }
}

TEST(FileSystem, ReadsAFoldersEntriesWithTheirKinds) {
    const test::TempDir dir;
    test::WriteFile(dir / "file", {1});
    fs::create_directory(dir / "folder");
    fs::create_symlink("file", dir / "link");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    host::FolderReader reader(dir.path().string());
    ASSERT_TRUE(reader.IsOpen());
    std::map<std::string, EntryKind> entries;
    std::string_view name;
    EntryKind kind;
    // The name is a view, so it is copied into the map's own string before the next call.
    while (reader.Next(name, kind))
        entries.emplace(name, kind);
    EXPECT_EQ(reader.Failed(), 0);
    // Where the file system leaves the type out, it is Unknown, never a guess.
    for (const auto& [entry, expected] :
         std::map<std::string, EntryKind>{{"file", EntryKind::Regular},
                                          {"folder", EntryKind::Folder},
                                          {"link", EntryKind::Link},
                                          {"fifo", EntryKind::Other}}) {
        // Checked first because operator[] would insert an absent name and so upset the count of
        // four below.
        ASSERT_TRUE(entries.contains(entry)) << entry;
        EXPECT_TRUE(entries[entry] == expected || entries[entry] == EntryKind::Unknown) << entry;
    }
    EXPECT_EQ(entries.size(), 4u) << "'.' and '..' are no entries";
    EXPECT_FALSE(host::FolderReader(dir / "none").IsOpen());
    EXPECT_FALSE(host::FolderReader(dir / "file").IsOpen());
}

TEST(FileSystem, AFoldersStampIsItsIdentityAndTheTimeItChanged) {
    const test::TempDir dir;
    fs::create_directory(dir / "a");
    fs::create_directory(dir / "b");
    const timespec times[2] = {{1600000000, 5}, {1600000000, 5}};
    // The second of the two times is the modification time. The 5 nanoseconds would be lost if the
    // stamp were kept in anything coarser.
    ASSERT_EQ(::utimensat(AT_FDCWD, (dir / "a").c_str(), times, 0), 0);
    const auto a = host::StampOf(dir / "a");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->modified, 1600000000LL * 1000000000 + 5);
    EXPECT_EQ(host::StampOf(dir / "a/"), a) << "one folder, one stamp";
    EXPECT_NE(host::StampOf(dir / "b")->identity, a->identity);
    EXPECT_FALSE(host::StampOf(dir / "none"));
    // The clock the stamps are on: a folder just made was stamped just now.
    const std::int64_t made = host::StampOf(dir / "b")->modified;
    // The clock is read after the folder was made, so it cannot be behind the stamp. The minute
    // allowed below leaves room for a slow run.
    EXPECT_LE(made, host::FileClockNow());
    EXPECT_GT(made, host::FileClockNow() - 60LL * 1000000000);
}

TEST(FileSystem, AFilesStampChangesWithWhatIsWrittenToIt) {
    const test::TempDir dir;
    const auto write = [&](const char* name, const std::string& bytes) {
        std::ofstream(dir / name, std::ios::binary) << bytes;
    };
    const timespec old[2] = {{1600000000, 7}, {1600000000, 7}};
    const auto stamp = [&](const char* name) { return host::FileStampOf(dir / name); };
    write("a", "abcd");
    ASSERT_EQ(::utimensat(AT_FDCWD, (dir / "a").c_str(), old, 0), 0);
    const auto a = stamp("a");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->size, 4u);
    EXPECT_EQ(a->modified, 1600000000LL * 1000000000 + 7);
    // Setting the times by hand moves the modification time to 2020 but makes the system set the
    // status change time to the present.
    EXPECT_GE(a->changed, a->modified);
    EXPECT_EQ(stamp("a"), a) << "nothing written, one stamp";
    ASSERT_EQ(::symlink("a", (dir / "link").c_str()), 0);
    EXPECT_EQ(stamp("link"), a) << "a link is followed";
    EXPECT_FALSE(stamp("none"));
    const struct {
        const char* name;
        std::function<void()> change;
    } cases[] = {
        {"rewritten, longer", [&] { write("a", "abcde"); }},
        {"rewritten as long, its time set back",
         [&] {
             // Past a tick of the status clock, which is coarse.
             std::this_thread::sleep_for(std::chrono::milliseconds(20));
             write("a", "wxyz");
             ::utimensat(AT_FDCWD, (dir / "a").c_str(), old, 0);
         }},
        {"another file under its name",
         [&] {
             write("b", "abcd");
             ::utimensat(AT_FDCWD, (dir / "b").c_str(), old, 0);
             // The new file has four bytes and the same 2020 time, just as the case before left
             // "a", so size and modification time cannot tell them apart; the rest of the stamp
             // must.
             fs::rename(dir / "b", dir / "a");
         }},
    };
    for (const auto& c : cases) {
        // Taken afresh for each case, because the cases run in order on one file and each starts
        // from what the last one left.
        const auto before = stamp("a");
        ASSERT_TRUE(before) << c.name;
        c.change();
        EXPECT_NE(stamp("a"), before) << c.name;
    }
}

} // namespace
