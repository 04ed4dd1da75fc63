// What the kernel's file watch tells of a pair's two files: what changes
// them counts, reading them or touching other files does not.
#include "rtl/file_changes.h"

#include "test_support.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Whether the viewer would be woken: the descriptor its event loop waits on
// is readable.
bool Woken(const host::FileChanges& changes) {
    // A timeout of 0 makes poll answer at once, and it reads nothing from the descriptor, so what
    // is queued is still there for TakeChanges afterwards.
    pollfd ready{changes.Descriptor(), POLLIN, 0};
    return ::poll(&ready, 1, 0) > 0;
}

// The file is opened and closed once however many writes are made, ten bytes each. A thousand
// writes so are a thousand modifications but a single close, which shows whether a watch listens
// to each write.
void Append(const std::string& path, int times) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << path;
    for (int i = 0; i < times; ++i)
        ASSERT_EQ(::write(fd, "0123456789", 10), 10);
    ::close(fd);
}

// Every test gets a new folder and a watch with no files yet. The watch is declared after the
// folder, so it is destroyed first.
class FileChangesTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::WriteFile(dir / "p.cg", {1, 2, 3});
        test::WriteFile(dir / "p.cl", {4, 5});
        test::WriteFile(dir / "other.cg", {6});
        // Without an instance no change could be told, and the checks that nothing is told would
        // pass for no reason. A fatal failure here keeps the test's body from running.
        ASSERT_GE(changes.Descriptor(), 0) << "no inotify instance";
    }
    test::TempDir dir;
    host::FileChanges changes;
};

// The watched names are p.cg, p.cl and new.cl, the last of which does not exist when the watch is
// set; its making must count all the same.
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
             // The temporary name is not watched, so what counts is its arrival under p.cl, the
             // way many programs save a file.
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
        // A watch and a folder for each case keep events left by one case from being counted in
        // the next.
        host::FileChanges watch;
        watch.Watch({d / "p.cg", d / "p.cl", d / "new.cl"});
        // Setting the watch must not itself count as a change, or the true cases below would pass
        // without their act.
        EXPECT_FALSE(watch.TakeChanges()) << c.what << ": before";
        c.act(d);
        // The kernel queues what a call did before the call returns.
        EXPECT_EQ(watch.TakeChanges(), c.counts) << c.what;
        // TakeChanges empties what it reports, so one act gives one true and then false.
        EXPECT_FALSE(watch.TakeChanges()) << c.what << ": told twice";
    }
}

// Watch replaces the list of files, it does not add to it: after the second call the first
// folder's p.cg may be written without a word.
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
    // The folder itself is renamed and nothing in it is touched, so no event names p.cg or p.cl.
    // The change shows only to a watch on the folder or above it.
    fs::rename(folder, dir.path() / "moved");
    EXPECT_TRUE(changes.TakeChanges());
    fs::remove_all(dir.path() / "moved");
    // The result is dropped on purpose: whatever the removal queued is taken here, so that the
    // last check can only be answered by the file made after it.
    changes.TakeChanges();
    // Made again, the folder is watched again.
    fs::create_directory(folder);
    changes.Watch({folder / "p.cg", folder / "p.cl"});
    test::WriteFile(folder / "p.cl", {1});
    EXPECT_TRUE(changes.TakeChanges());
}

TEST_F(FileChangesTest, ABareNameIsWatchedInTheCurrentFolder) {
    const auto old = fs::current_path();
    // The current folder belongs to the whole process, so it is put back before the check and
    // before the temporary folder goes. The change is taken only after that, so the watch may not
    // depend on the current folder staying the same.
    fs::current_path(dir.path());
    changes.Watch({"p.cg"});
    test::WriteFile("p.cg", {8});
    fs::current_path(old);
    EXPECT_TRUE(changes.TakeChanges());
}

} // namespace

namespace {

// This asks more than that TakeChanges says false. An event that is read and thrown away would
// still have woken the viewer's event loop, so the descriptor itself has to stay quiet.
TEST_F(FileChangesTest, WritesToOtherFilesOfTheFolderWakeNothing) {
    const struct {
        const char* what;
        std::function<void(const test::TempDir&)> act;
    } cases[] = {
        {"a log appended to a thousand times", [](auto& d) { Append(d / "log", 1000); }},
        {"another file opened, written and closed a hundred times",
         [](auto& d) {
             for (int i = 0; i < 100; ++i)
                 test::WriteFile(d / "other.cg", {static_cast<unsigned char>(i)});
         }},
        {"another file given other permissions",
         [](auto& d) { fs::permissions(d / "other.cg", fs::perms::owner_read); }},
        {"the pair read", [](auto& d) { (void)test::ReadFile(d / "p.cg"); }},
    };
    for (const auto& c : cases) {
        const test::TempDir d;
        test::WriteFile(d / "p.cg", {1, 2, 3});
        test::WriteFile(d / "p.cl", {4, 5});
        test::WriteFile(d / "other.cg", {6});
        test::WriteFile(d / "log", {});
        host::FileChanges watch;
        watch.Watch({d / "p.cg", d / "p.cl"});
        c.act(d);
        EXPECT_FALSE(Woken(watch)) << c.what;
        // The quiet above must not come from a dead watch, so one write to the pair follows it and
        // has to wake.
        Append(d / "p.cl", 1);
        EXPECT_TRUE(Woken(watch)) << c.what << ": then the pair written";
        EXPECT_TRUE(watch.TakeChanges()) << c.what;
    }
}

// A file replaced by a rename is another inode: what is written to it then
// counts, and what is written to the one it replaced does not.
TEST_F(FileChangesTest, AFileReplacedByARenameIsWatchedAnew) {
    changes.Watch({dir / "p.cg", dir / "p.cl"});
    // The second name keeps the old inode alive after the rename, so that it can still be written
    // to below. Making it also changes the link count of p.cl, which the first TakeChanges takes
    // along with the rename.
    fs::create_hard_link(dir / "p.cl", dir / "old.cl");
    test::WriteFile(dir / ".p.cl.new", {7, 7});
    fs::rename(dir / ".p.cl.new", dir / "p.cl");
    EXPECT_TRUE(changes.TakeChanges());
    // Watch is not called again after the rename; TakeChanges has to have moved the watch to the
    // new inode by itself.
    Append(dir / "p.cl", 1);
    EXPECT_TRUE(changes.TakeChanges()) << "the file now under the name";
    Append(dir / "old.cl", 1);
    EXPECT_FALSE(Woken(changes)) << "the file the name had";
}

// The pair's folder, or one above it, goes and comes back: the watch waits
// in the nearest folder still there, and tells when the pair is back. A
// reload in between looks for the pair while it is gone.
TEST_F(FileChangesTest, AFolderThatGoesAndComesBackIsWatchedAgain) {
    // The pair lies in a/b/pics. With pics renamed the nearest folder left is a/b; with a itself
    // gone it is the temporary folder above, so the cases make the watch wait at different
    // heights.
    const struct {
        const char* what;
        std::function<void(const fs::path&)> away, back;
    } cases[] = {
        {"renamed away and back", [](auto& a) { fs::rename(a / "b/pics", a / "b/pics.x"); },
         [](auto& a) { fs::rename(a / "b/pics.x", a / "b/pics"); }},
        {"a folder above renamed away and back", [](auto& a) { fs::rename(a, a.string() + ".x"); },
         [](auto& a) { fs::rename(a.string() + ".x", a); }},
        {"removed with the folders above and made again", [](auto& a) { fs::remove_all(a); },
         [](auto& a) {
             fs::create_directories(a / "b/pics");
             test::WriteFile(a / "b/pics/p.cg", {1});
             test::WriteFile(a / "b/pics/p.cl", {1});
             test::WriteFile(a / "b/pics/other", {1});
         }},
        {"removed and made again a folder at a time", [](auto& a) { fs::remove_all(a); },
         [](auto& a) {
             // Folders made inside one that is not yet watched send nothing. Only a is seen being
             // made, and the rest has to be found by looking when the change is taken. Only p.cl
             // comes back here, and half the pair is enough to count.
             fs::create_directory(a);
             fs::create_directory(a / "b");
             fs::create_directory(a / "b/pics");
             test::WriteFile(a / "b/pics/other", {1});
             test::WriteFile(a / "b/pics/p.cl", {1});
         }},
    };
    for (const auto& c : cases) {
        const test::TempDir d;
        const fs::path a = d.path() / "a";
        const std::string pics = (a / "b/pics/").string();
        fs::create_directories(pics);
        test::WriteFile(pics + "p.cg", {1});
        test::WriteFile(pics + "p.cl", {1});
        test::WriteFile(pics + "other", {1});
        host::FileChanges watch;
        const std::vector<std::string> pair{pics + "p.cg", pics + "p.cl"};
        watch.Watch(pair);
        c.away(a);
        EXPECT_TRUE(watch.TakeChanges()) << c.what << ": gone";
        // This stands for the reload that finds no files. Setting the same watch while the pair is
        // gone must neither fail nor count as a change.
        watch.Watch(pair);
        EXPECT_FALSE(watch.TakeChanges()) << c.what;
        c.back(a);
        EXPECT_TRUE(Woken(watch)) << c.what << ": back";
        EXPECT_TRUE(watch.TakeChanges()) << c.what << ": back";
        // Being told that the pair is back is not enough: the watch must sit on the new files and
        // not still in the folder above, or this write would go unseen.
        Append(pics + "p.cl", 1);
        EXPECT_TRUE(watch.TakeChanges()) << c.what << ": written once back";
        Append(pics + "other", 1);
        EXPECT_FALSE(Woken(watch)) << c.what << ": another file written once back";
    }
}

// A pair of symbolic links: what they name is watched, file and folder, and
// a link pointed elsewhere is followed there.
TEST_F(FileChangesTest, ASymbolicLinkIsWatchedAndWhatItNames) {
    // Links and files lie in separate folders, so a watch on the folder of the links alone would
    // see nothing of what happens to the files.
    fs::create_directory(dir.path() / "real");
    fs::create_directory(dir.path() / "links");
    for (const char* name : {"x.cg", "x.cl", "y.cg"})
        test::WriteFile(dir / (std::string("real/") + name), {1});
    // A relative target is resolved from the link's own folder, not from the current one:
    // links/../real/x.cg.
    fs::create_symlink("../real/x.cg", dir.path() / "links/cur.cg");
    fs::create_symlink("../real/x.cl", dir.path() / "links/cur.cl");
    changes.Watch({dir / "links/cur.cg", dir / "links/cur.cl"});

    Append(dir / "real/x.cg", 1);
    EXPECT_TRUE(changes.TakeChanges()) << "what a link names, written";
    test::WriteFile(dir / "real/.x.cl.new", {2});
    fs::rename(dir / "real/.x.cl.new", dir / "real/x.cl");
    EXPECT_TRUE(changes.TakeChanges()) << "what a link names, replaced by a rename";
    Append(dir / "real/x.cl", 1);
    EXPECT_TRUE(changes.TakeChanges()) << "what a link names, written once replaced";
    Append(dir / "real/y.cg", 1);
    EXPECT_FALSE(Woken(changes)) << "another file of the folder named";

    // A link can't be changed in place. A new one is made beside it and renamed over it, so the
    // name cur.cg exists at every moment.
    fs::create_symlink("../real/y.cg", dir.path() / "links/.new");
    fs::rename(dir.path() / "links/.new", dir.path() / "links/cur.cg");
    EXPECT_TRUE(Woken(changes)) << "the link pointed elsewhere";
    EXPECT_TRUE(changes.TakeChanges()) << "the link pointed elsewhere";
    // The same write to y.cg was silent above, when no link named it, and counts now without a new
    // call of Watch.
    Append(dir / "real/y.cg", 1);
    EXPECT_TRUE(changes.TakeChanges()) << "what the link names now";
    Append(dir / "real/x.cg", 1);
    EXPECT_FALSE(Woken(changes)) << "what the link named before";
}

// Here the file is a plain one and a folder on its path is the link, so each part of the path has
// to be followed, not just the last.
TEST_F(FileChangesTest, AFolderThatIsASymbolicLinkIsFollowedWhereverItPoints) {
    for (const char* folder : {"one", "two"}) {
        fs::create_directory(dir.path() / folder);
        test::WriteFile(dir / (std::string(folder) + "/p.cg"), {1});
    }
    fs::create_directory(dir.path() / "up");
    fs::create_symlink("../one", dir.path() / "up/pics");
    changes.Watch({dir / "up/pics/p.cg"});
    Append(dir / "one/p.cg", 1);
    EXPECT_TRUE(changes.TakeChanges()) << "written where the folder points";

    fs::create_symlink("../two", dir.path() / "up/.new");
    // A rename replaces the link itself and does not follow it, so one and its p.cg stay as they
    // were. That is what lets the last check write to the old file.
    fs::rename(dir.path() / "up/.new", dir.path() / "up/pics");
    EXPECT_TRUE(Woken(changes)) << "the folder pointed elsewhere";
    EXPECT_TRUE(changes.TakeChanges()) << "the folder pointed elsewhere";
    Append(dir / "two/p.cg", 1);
    EXPECT_TRUE(changes.TakeChanges()) << "written where the folder points now";
    Append(dir / "one/p.cg", 1);
    EXPECT_FALSE(Woken(changes)) << "written where the folder pointed before";
}

// Mounts of this process's own that it may change: a chroot's root, which is
// no mount point, cannot be made private, and then none can be had.
bool OwnMounts() {
    // The first call needs privilege; without it a user namespace is asked for as well, which
    // gives the right to mount inside it. Making all mounts private keeps the tmpfs below from
    // spreading to the rest of the system. The process that calls this stays in the new
    // namespaces, so it is called in child processes only.
    return (::unshare(CLONE_NEWNS) == 0 || ::unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0) &&
           ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// In a child process: its own mounts, and on failure a line and status 1.
void MountOverThePairAndBack(const std::string& stick) {
    // A failed expectation in a child would not reach the parent's test, so the result travels as
    // the exit status. _exit leaves without running the cleanup that the child inherited from its
    // parent.
    const auto check = [](bool ok, const char* what) {
        if (!ok) {
            std::fprintf(stderr, "%s\n", what);
            ::_exit(1);
        }
    };
    check(OwnMounts(), "no mount namespace");
    host::FileChanges watch;
    watch.Watch({stick + "/pics/p.cg", stick + "/pics/p.cl"});
    // The empty file system hides the pair, but the folder and files beneath it are untouched, so
    // watches on their inodes have nothing to tell.
    check(::mount("tmpfs", stick.c_str(), "tmpfs", 0, nullptr) == 0, "no tmpfs");
    pollfd ready{watch.Descriptor(), POLLIN, 0};
    // The wait has a limit of one second, so a mount that wakes nothing fails the check and does
    // not hang the test.
    check(::poll(&ready, 1, 1000) == 1, "not woken by the mount");
    check(watch.TakeChanges(), "the mount over the pair's folder not told");
    // The pair is still missing, but its folder is one step nearer, and that already counts: the
    // watch has to have moved onto the new file system.
    fs::create_directory(stick + "/pics");
    check(watch.TakeChanges(), "a folder made on the new file system not told");
    // Unmounting fails while a file or folder there is held open, so this also shows that the
    // watch holds none.
    check(::umount(stick.c_str()) == 0, "no umount");
    check(::poll(&ready, 1, 1000) == 1, "not woken when unmounted");
    check(watch.TakeChanges(), "the pair's folder back not told");
    Append(stick + "/pics/p.cl", 1);
    check(watch.TakeChanges(), "written once back");
    ::_exit(0);
}

// A file system mounted over a folder on the way tells no inotify watch;
// the mount table does. In a mount namespace of the test's own, where the
// system lets it have one.
TEST_F(FileChangesTest, AFileSystemMountedOverTheWayIsSeen) {
    // Whether the system allows a namespace can only be learned by trying, and a process that has
    // tried is changed by it. A child tries and is thrown away; the test's own process stays as it
    // was.
    const pid_t probe = ::fork();
    ASSERT_GE(probe, 0);
    if (probe == 0)
        ::_exit(OwnMounts() ? 0 : 1);
    int status = 0;
    ::waitpid(probe, &status, 0);
    // A refusal is a property of the machine and not a failure, so the test is skipped.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        GTEST_SKIP() << "no mount namespace of our own";
    const std::string stick = dir / "stick";
    fs::create_directories(stick + "/pics");
    test::WriteFile(stick + "/pics/p.cg", {1});
    test::WriteFile(stick + "/pics/p.cl", {1});
    // The function runs in a child of its own and ends it by itself: status 0 when every step
    // held, 1 at the first that did not.
    EXPECT_EXIT(MountOverThePairAndBack(stick), ::testing::ExitedWithCode(0), "");
}

// In a child process: a user namespace of its own, whose inotify limits it
// sets; on failure a line and status 1.
void AtTheUsersLimits(const std::string& pair) {
    const auto check = [](bool ok, const char* what) {
        if (!ok) {
            std::fprintf(stderr, "%s\n", what);
            ::_exit(1);
        }
    };
    // The limits under /proc/sys/user are those of the user namespace of the process that opens
    // them, so this is called only after the unshare below; the user's real limits are left alone.
    const auto limit = [](const char* name, int value) {
        const int fd = ::open((std::string("/proc/sys/user/") + name).c_str(), O_WRONLY);
        const std::string text = std::to_string(value);
        const bool ok =
            fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        if (fd >= 0)
            ::close(fd);
        return ok;
    };
    check(::unshare(CLONE_NEWUSER) == 0, "no user namespace");
    check(limit("max_inotify_instances", 0), "the limit on instances not set");
    {
        // The block ends this object before the limit is raised, so the one instance allowed next
        // is free for the second.
        const host::FileChanges watch;
        check(watch.Descriptor() < 0, "an instance made past the limit");
        check(watch.Trouble() == "no inotify instance left", "instances used up not told");
    }
    // One watch is too few even for a single file, as both the file and its folder are watched.
    // The instance is made, and it is Watch that runs into the limit.
    check(limit("max_inotify_instances", 1) && limit("max_inotify_watches", 1),
          "the limit on watches not set");
    host::FileChanges watch;
    check(watch.Descriptor() >= 0, "no instance within the limit");
    watch.Watch({pair});
    check(watch.Trouble() == "no inotify watch left", "watches used up not told");
    ::_exit(0);
}

// The limits a user meets, where the system lets the test have limits of its
// own.
TEST_F(FileChangesTest, AtTheUsersInotifyLimitsItSaysWhich) {
    const pid_t probe = ::fork();
    ASSERT_GE(probe, 0);
    if (probe == 0)
        ::_exit(::unshare(CLONE_NEWUSER) == 0 ? 0 : 1);
    int status = 0;
    ::waitpid(probe, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        GTEST_SKIP() << "no user namespace of our own";
    EXPECT_EXIT(AtTheUsersLimits(dir / "p.cg"), ::testing::ExitedWithCode(0), "");
}

// It takes the place of inotify_add_watch, with the same arguments, and fails as that call does
// when the user's watches are used up. The message is so tested without a namespace or real
// limits.
int NoWatchLeft(int, const char*, std::uint32_t) {
    errno = ENOSPC;
    return -1;
}

TEST_F(FileChangesTest, WhereTheSystemGivesNoWatchItSaysWhy) {
    changes.Watch({dir / "p.cg", dir / "p.cl"});
    // With watches to be had the text is empty; this is the state the two failures below are
    // compared with.
    EXPECT_EQ(changes.Trouble(), "");

    host::FileChanges no_watches(NoWatchLeft);
    no_watches.Watch({dir / "p.cg", dir / "p.cl"});
    EXPECT_EQ(no_watches.Trouble(), "no inotify watch left");
    EXPECT_FALSE(no_watches.TakeChanges());

    // No descriptor left for an instance: what a user whose instances are
    // used up meets as well.
    rlimit limit;
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    // open gives the lowest number that is free. With 0 to 4 in use it gives 5, and a limit of 5
    // then allows 0 to 4 and no more, so the next descriptor asked for is refused.
    const int lowest_free = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(lowest_free, 0);
    ::close(lowest_free);
    // The copy keeps the hard limit and lowers only the soft one, which may be raised again
    // without privilege.
    rlimit none = limit;
    none.rlim_cur = static_cast<rlim_t>(lowest_free);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &none), 0);
    // The object has to be made while the limit is low and looked at once it is back, so it is
    // declared empty here and filled between the two calls. The limit is restored before any
    // check, as reporting a failure may itself need a descriptor.
    std::optional<host::FileChanges> no_instance;
    no_instance.emplace();
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
    EXPECT_EQ(no_instance->Descriptor(), -1);
    EXPECT_EQ(no_instance->Trouble(), "no inotify instance left");
    // An object without an instance still takes calls: Watch does nothing that can be noticed, and
    // TakeChanges says false.
    no_instance->Watch({dir / "p.cg"});
    EXPECT_FALSE(no_instance->TakeChanges());
}

} // namespace

namespace {

// The gallery watches a folder's names: any made, removed or renamed there
// counts, and writes to the files in it still do not.
TEST(FolderNamesTest, APathEndingInTheDelimiterStandsForEveryNameOfTheFolder) {
    const struct {
        const char* what;
        std::function<void(const test::TempDir&)> act;
        bool counts;
    } cases[] = {
        {"a pair made", [](auto& d) { test::WriteFile(d / "new.cg", {1}); }, true},
        {"a file removed", [](auto& d) { fs::remove(d / "p.cg"); }, true},
        {"a file renamed", [](auto& d) { fs::rename(d / "p.cg", d / "q.cg"); }, true},
        {"a file appended to", [](auto& d) { Append(d / "p.cg", 100); }, false},
        {"a file read", [](auto& d) { (void)test::ReadFile(d / "p.cg"); }, false},
    };
    for (const auto& c : cases) {
        const test::TempDir d;
        test::WriteFile(d / "p.cg", {1, 2, 3});
        host::FileChanges watch;
        watch.Watch({d / ""});
        ASSERT_FALSE(watch.TakeChanges()) << c.what;
        c.act(d);
        // Both are asked, in this order, since TakeChanges empties the queue: a write must not
        // even wake the gallery, and a new name must wake it and be told.
        EXPECT_EQ(Woken(watch), c.counts) << c.what;
        EXPECT_EQ(watch.TakeChanges(), c.counts) << c.what;
    }
}

} // namespace
