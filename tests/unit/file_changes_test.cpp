// What the kernel's file watch tells of a pair's two files: what changes
// them counts, reading them or touching other files does not.
#include "rtl/file_changes.h"

#include "test_support.h"

#include <dirent.h>
#include <filesystem>
#include <functional>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class FileChangesTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::WriteFile(dir / "p.cg", {1, 2, 3});
        test::WriteFile(dir / "p.cl", {4, 5});
        test::WriteFile(dir / "other.cg", {6});
        ASSERT_GE(changes.Descriptor(), 0) << "no inotify instance";
    }
    test::TempDir dir;
    host::FileChanges changes;
};

TEST_F(FileChangesTest, WhatChangesAWatchedFileCountsAndNothingElse) {
    const struct {
        const char* what;
        std::function<void(const test::TempDir&)> act;
        bool counts;
    } cases[] = {
        {"rewritten in place",
         [](auto& d) {
             test::WriteFile(d / "p.cg", {9, 9, 9});
         },
         true},
        {"replaced by a rename",
         [](auto& d) {
             test::WriteFile(d / ".p.cl.new", {7, 7});
             fs::rename(d / ".p.cl.new", d / "p.cl");
         },
         true},
        {"removed", [](auto& d) { fs::remove(d / "p.cl"); }, true},
        {"renamed away", [](auto& d) { fs::rename(d / "p.cg", d / "q.cg"); }, true},
        {"made where there was none", [](auto& d) { test::WriteFile(d / "new.cl", {1}); }, true},
        {"given other permissions",
         [](auto& d) { fs::permissions(d / "p.cg", fs::perms::owner_read); }, true},
        {"another file of the folder", [](auto& d) { test::WriteFile(d / "other.cg", {2}); },
         false},
        {"another file made and renamed",
         [](auto& d) {
             test::WriteFile(d / "x.tmp", {1});
             fs::rename(d / "x.tmp", d / "x.cg");
         },
         false},
        {"read, and the folder listed",
         [](auto& d) {
             (void)test::ReadFile(d / "p.cg");
             (void)test::ReadFile(d / "p.cl");
             DIR* listing = ::opendir(d.path().c_str());
             while (::readdir(listing) != nullptr) {
             }
             ::closedir(listing);
         },
         false},
    };
    for (const auto& c : cases) {
        const test::TempDir d;
        test::WriteFile(d / "p.cg", {1, 2, 3});
        test::WriteFile(d / "p.cl", {4, 5});
        test::WriteFile(d / "other.cg", {6});
        host::FileChanges watch;
        watch.Watch({d / "p.cg", d / "p.cl", d / "new.cl"});
        EXPECT_FALSE(watch.TakeChanges()) << c.what << ": before";
        c.act(d);
        // The kernel queues what a call did before the call returns.
        EXPECT_EQ(watch.TakeChanges(), c.counts) << c.what;
        EXPECT_FALSE(watch.TakeChanges()) << c.what << ": told twice";
    }
}

TEST_F(FileChangesTest, WatchingOtherFilesLeavesTheFirstAlone) {
    const test::TempDir elsewhere;
    test::WriteFile(elsewhere / "q.cg", {1});
    changes.Watch({dir / "p.cg", dir / "p.cl"});
    changes.Watch({elsewhere / "q.cg"});
    test::WriteFile(dir / "p.cg", {2});
    EXPECT_FALSE(changes.TakeChanges()) << "a folder no longer watched";
    test::WriteFile(elsewhere / "q.cg", {2});
    EXPECT_TRUE(changes.TakeChanges());

    changes.Watch({dir / "p.cl"});
    test::WriteFile(dir / "p.cg", {3});
    EXPECT_FALSE(changes.TakeChanges()) << "a name no longer watched in a folder still watched";
    test::WriteFile(dir / "p.cl", {3});
    EXPECT_TRUE(changes.TakeChanges());
}

TEST_F(FileChangesTest, AFolderThatGoesIsAChange) {
    const fs::path folder = dir.path() / "pics";
    fs::create_directory(folder);
    test::WriteFile(folder / "p.cg", {1});
    changes.Watch({folder / "p.cg", folder / "p.cl"});
    fs::rename(folder, dir.path() / "moved");
    EXPECT_TRUE(changes.TakeChanges());
    fs::remove_all(dir.path() / "moved");
    changes.TakeChanges();
    // Made again, the folder is watched again.
    fs::create_directory(folder);
    changes.Watch({folder / "p.cg", folder / "p.cl"});
    test::WriteFile(folder / "p.cl", {1});
    EXPECT_TRUE(changes.TakeChanges());
}

TEST_F(FileChangesTest, ABareNameIsWatchedInTheCurrentFolder) {
    const auto old = fs::current_path();
    fs::current_path(dir.path());
    changes.Watch({"p.cg"});
    test::WriteFile("p.cg", {8});
    fs::current_path(old);
    EXPECT_TRUE(changes.TakeChanges());
}

} // namespace
