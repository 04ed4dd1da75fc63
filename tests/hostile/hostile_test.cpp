// Hostile inputs, one table row each, met three ways: the main form in this
// process (caption and surface, from the command line and from a drop), the
// real viewer as a process (it reaches its event loop, stays up, writes
// nothing and ends on SIGTERM), and cgcl (exit status, each bad input named,
// nothing written).
#include "viewer_support.h"

#include "app/keys.h"
#include "rtl/code_page.h"

#include <QDropEvent>
#include <QMimeData>

#include <chrono>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <map>
#include <pwd.h>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Builds the files of each table row in a temporary folder and holds the form, the viewer process
// and cgcl to what the row's Inputs say. The child viewer is forked before the load in this
// process and examined after it, against a listing taken before the fork, so the steps in between
// must leave the folder as they found it. Rows with a rearm hook start no child, because the hook
// lives in globals of this process. Child logs go to a second folder, so they do not show in those
// listings. The last test uses the same Child class for command lines outside the table.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// --- the rows ---------------------------------------------------------------

struct Inputs {
    // Start gets these as they stand, and the child viewer gets them after its own path. Complaint
    // takes the first one, or the one after a leading "--", as the name the viewer has to explain.
    std::vector<std::string> args;    // argv[1...], from the row's folder
    std::string shown_at_start;       // the caption's path; empty: no picture
    std::vector<std::string> dropped; // absolute
    std::string shown_after_drop;
    // Passed to cgcl in this order, and cgcl info must answer with one line per input in the same
    // order. Left empty, the cgcl part of the test is skipped.
    std::vector<std::string> cgcl_inputs;
    // Must be a subset of cgcl_inputs in the same spelling: Cgcl compares the two sizes to decide
    // whether the whole row is valid, and looks inputs up here by their text.
    std::set<std::string> cgcl_valid;
    // Permission bits do not stop root, so a row that depends on them has to run as another user.
    bool as_nobody = false;
    // Only the colour file cannot be reached: the thumbnailer shows the pixels
    // in grey, though the pair is not valid.
    bool thumbnail_in_grey = false;
    // Set for rows whose file a hook in this process changes mid-load; it
    // restores the file and arms the hook before each load.
    std::function<void()> rearm;
};

// A row whose pair lacks only a reachable colour file.
Inputs Grey(Inputs in) {
    // The pair stays out of cgcl_valid, so info and export must still refuse it with status 1
    // while thumbnail must end with 0 and write its file.
    in.thumbnail_in_grey = true;
    return in;
}

// One name, as the first argument and as the only file dropped.
Inputs One(const std::string& arg, const std::string& absolute, bool valid) {
    Inputs in;
    in.args = {arg};
    in.dropped = {absolute};
    in.cgcl_inputs = {arg};
    if (valid) {
        // The caption must repeat a name as it was given: for the argument A1.CG it is "vavaVA -
        // A1.CG" at the start, and the absolute path after the drop.
        in.shown_at_start = arg;
        in.shown_after_drop = absolute;
        in.cgcl_valid = {arg};
    }
    return in;
}

// Takes a path without its extension, and leaves base.cg and base.cl, which rows then rename,
// resize or lock.
void Pair(const std::string& base) { test::WritePair(base, test::PixelIndex, test::PairWords()); }

// The colour half alone, so that a row can put something else, or nothing, in the place of the
// pixel file.
void Colours(const std::string& base) {
    test::WriteFile(base + ".cl", pairfile::ColourBytes(test::PairWords()));
}

void Pixels(const std::string& base, int bytes = 176 * 80) {
    auto pixels = pairfile::PixelBytes(test::PixelIndex);
    // Makes the file exactly as long as asked: 176 * 80 - 1 = 14079 cuts off the last byte of the
    // 14080, and 100 keeps the first hundred.
    pixels.resize(static_cast<std::size_t>(bytes), 7);
    test::WriteFile(base + ".cg", pixels);
}

// Opening a fifo to read waits for a writer unless the open is non-blocking, and here no writer
// comes, so a careless open hangs. A failed mkfifo throws, as the row would otherwise test a
// missing file instead.
void Fifo(const std::string& path) {
    if (mkfifo(path.c_str(), 0644) != 0)
        throw std::runtime_error("mkfifo " + path + ": " + std::strerror(errno));
}

// A folder path of `length` bytes below root, every component shorter than
// NAME_MAX.
std::string DeepFolder(const fs::path& root, std::size_t length) {
    fs::path path = root;
    char c = 'a';
    // Each round adds a slash and 200 letters while at least one byte is left for the last
    // component. With a root of 20 bytes and a length of 3995, 19 rounds give 20 + 19 * 201 =
    // 3839, and the slash with 155 times z makes 3995. The last component has at most 200 bytes.
    while (path.native().size() + 201 < length)
        path /= std::string(200, c++);
    return (path / std::string(length - path.native().size() - 1, 'z')).string();
}

// The file a hook changes between the loader's size check and its open.
std::string hooked_path;
bool hook_armed = false;
std::function<void(const std::string&)> hook_change;

void BeforeOpen(const char* path) {
    // The paths are compared as text, which is why Hooked gives the same full name as argument and
    // as dropped file. Opens of other files, the colour file among them, pass unchanged.
    if (hook_armed && path == hooked_path) {
        // Disarmed before the change, so one rearm gives one change however often the load opens
        // the file.
        hook_armed = false;
        hook_change(path);
    }
}

Inputs Hooked(const std::string& base, std::function<void(const std::string&)> change) {
    Colours(base);
    hooked_path = base + ".cg";
    hook_change = std::move(change);
    Inputs in = One(base + ".cg", base + ".cg", false);
    in.rearm = [] {
        std::error_code ec;
        // The change of the load before may have left a fifo here, and opening that to write would
        // wait for a reader. On the first call there is nothing to remove.
        fs::remove(hooked_path, ec);
        // Pixels adds the extension itself, so the three characters of ".cg" come off first.
        Pixels(hooked_path.substr(0, hooked_path.size() - 3));
        hook_armed = true;
    };
    in.cgcl_inputs.clear(); // the hook lives in this process only
    return in;
}

// 999 names that form no pair, of four kinds in turn, then `last`.
Inputs Thousand(const test::TempDir& dir, bool last_valid) {
    Inputs in;
    fs::create_directory(dir.path() / "many");
    // For i from 0 to 998 the first three kinds come 250 times and the folder 249 times. The name
    // that may be valid stands last, so the viewer has to get past the fifos, folders and short
    // files to find it.
    for (int i = 0; i < 999; ++i) {
        const std::string base = dir / ("many/" + std::to_string(i));
        switch (i % 4) {
        case 0: // nothing there
            break;
        case 1:
            Colours(base), Pixels(base, 176 * 80 - 1);
            break;
        case 2:
            Colours(base), Fifo(base + ".cg");
            break;
        case 3:
            Colours(base), fs::create_directory(base + ".cg");
            break;
        }
        in.dropped.push_back(base + ".cg");
    }
    const std::string last = dir / "many/last";
    if (last_valid)
        Pair(last);
    else
        Pixels(last);
    in.dropped.push_back(last + ".cg");
    // The first argument is many/0.cg, which does not exist, so shown_at_start stays empty even
    // when the last name is valid. The drop is what searches the list.
    in.args = in.dropped;
    in.cgcl_inputs = in.dropped;
    if (last_valid) {
        in.shown_after_drop = last + ".cg";
        in.cgcl_valid = {last + ".cg"};
    }
    return in;
}

// make is called inside the test with that test's own folder, so building the table touches no
// file.
struct Row {
    const char* name;
    std::function<Inputs(const test::TempDir&)> make;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in its messages,
// where it would otherwise dump the bytes of the struct.
void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

// Each name becomes part of a test's name, so it must be unique and hold nothing but letters,
// digits and underscores.
const Row kRows[] = {
    {"a_valid_pair", [](const test::TempDir& d) { return One(d / "p.cg", d / "p.cg", true); }},
    {"both_files_missing",
     [](const test::TempDir& d) { return One(d / "none.cg", d / "none.cg", false); }},
    {"pixel_file_missing",
     [](const test::TempDir& d) {
         Colours(d / "c");
         // Named by its colour file, since either file of a pair may be given. The file named
         // exists here and its partner does not.
         return One(d / "c.cl", d / "c.cl", false);
     }},
    {"colour_file_missing",
     [](const test::TempDir& d) {
         Pixels(d / "g");
         return Grey(One(d / "g.cg", d / "g.cg", false));
     }},
    {"pixel_file_a_directory",
     [](const test::TempDir& d) {
         Colours(d / "d");
         fs::create_directory(d / "d.cg");
         return One(d / "d.cg", d / "d.cg", false);
     }},
    {"colour_file_a_directory",
     [](const test::TempDir& d) {
         Pixels(d / "d");
         fs::create_directory(d / "d.cl");
         return Grey(One(d / "d.cg", d / "d.cg", false));
     }},
    {"pixel_file_a_fifo",
     [](const test::TempDir& d) {
         Colours(d / "f");
         Fifo(d / "f.cg");
         return One(d / "f.cg", d / "f.cg", false);
     }},
    {"colour_file_a_fifo",
     [](const test::TempDir& d) {
         Pixels(d / "f");
         Fifo(d / "f.cl");
         return Grey(One(d / "f.cg", d / "f.cg", false));
     }},
    {"pixel_file_a_symlink_loop",
     [](const test::TempDir& d) {
         Colours(d / "l");
         // A link that points to its own name. The system gives up on it with ELOOP, for a size
         // check as well as for an open.
         fs::create_symlink("l.cg", d / "l.cg");
         return One(d / "l.cg", d / "l.cg", false);
     }},
    {"colour_file_a_symlink_loop",
     [](const test::TempDir& d) {
         Pixels(d / "l");
         fs::create_symlink("m", d / "l.cl");
         fs::create_symlink("l.cl", d / "m");
         return Grey(One(d / "l.cg", d / "l.cg", false));
     }},
    {"pixel_file_a_symlink_to_dev_zero",
     [](const test::TempDir& d) {
         Colours(d / "z");
         // Reading this device has no end, so a loader that reads until the end of the file would
         // fill memory. The byte limit and the watchdog in InProcess would catch that.
         fs::create_symlink("/dev/zero", d / "z.cg");
         return One(d / "z.cg", d / "z.cg", false);
     }},
    {"colour_file_a_symlink_to_dev_zero",
     [](const test::TempDir& d) {
         Pixels(d / "z");
         fs::create_symlink("/dev/zero", d / "z.cl");
         return Grey(One(d / "z.cg", d / "z.cg", false));
     }},
    {"pixel_file_10_GB_sparse",
     [](const test::TempDir& d) {
         Colours(d / "big");
         Pixels(d / "big");
         // 10 * 2^30 = 10737418240 bytes by size, but the added part is a hole that takes next to
         // no disk space. Reading it through would go far beyond kReadLimit.
         fs::resize_file(d / "big.cg", 10ull << 30);
         return One(d / "big.cg", d / "big.cg", false);
     }},
    {"colour_file_10_GB_sparse", // all after the first 512 bytes is ignored
     [](const test::TempDir& d) {
         Pair(d / "big");
         fs::resize_file(d / "big.cl", 10ull << 30);
         return One(d / "big.cg", d / "big.cg", true);
     }},
    {"pixel_file_shrinks_after_the_size_check",
     [](const test::TempDir& d) {
         // The size check sees the 14080 bytes that rearm wrote, and the open then finds 14079, so
         // the load must notice that the read came up short.
         return Hooked(d / "h", [](const std::string& p) { fs::resize_file(p, 176 * 80 - 1); });
     }},
    {"pixel_file_grows_after_the_size_check",
     [](const test::TempDir& d) {
         // Now 14081 bytes: a loader that reads the size it checked and stops would miss the extra
         // one, and the row expects the file to be refused.
         return Hooked(d / "h", [](const std::string& p) { fs::resize_file(p, 176 * 80 + 1); });
     }},
    {"pixel_file_becomes_a_fifo_after_the_size_check",
     [](const test::TempDir& d) {
         // A check of the file's kind by name has already passed when the fifo appears, so the
         // open itself must not wait for a writer.
         return Hooked(d / "h", [](const std::string& p) {
             fs::remove(p);
             Fifo(p);
         });
     }},
    {"colour_file_unreadable",
     [](const test::TempDir& d) {
         Pair(d / "u");
         // Mode 0 shuts out the owner as well, so the row also holds when an ordinary user runs
         // the tests and owns the file. Root would get through, hence as_nobody.
         fs::permissions(d / "u.cl", fs::perms::none);
         Inputs in = One(d / "u.cg", d / "u.cg", false);
         in.as_nobody = true;
         return Grey(in);
     }},
    {"pixel_file_unreadable", // its size can be read, its bytes not
     [](const test::TempDir& d) {
         Pair(d / "u");
         fs::permissions(d / "u.cg", fs::perms::none);
         Inputs in = One(d / "u.cg", d / "u.cg", false);
         in.as_nobody = true;
         return in;
     }},
    {"pair_in_a_folder_nobody_may_enter",
     [](const test::TempDir& d) {
         fs::create_directory(d / "locked");
         Pair(d / "locked/u");
         // Without the right to enter the folder not even the size of a file in it can be read,
         // unlike in the two rows above. TearDown opens the folder again.
         fs::permissions(d / "locked", fs::perms::none);
         Inputs in = One(d / "locked/u.cg", d / "locked/u.cg", false);
         in.as_nobody = true;
         return in;
     }},
    {"name_of_4000_bytes",
     [](const test::TempDir& d) {
         // The 5 bytes held back are "/p.cg", so the full name has 4000 bytes, below the 4096 of
         // PATH_MAX on Linux.
         const std::string folder = DeepFolder(d.path(), 4000 - 5);
         fs::create_directories(folder);
         Pair(folder + "/p");
         return One(folder + "/p.cg", folder + "/p.cg", true);
     }},
    {"name_of_5000_bytes", // past PATH_MAX: no file can have it
     [](const test::TempDir& d) {
         const std::string name = DeepFolder(d.path(), 5000 - 5) + "/p.cg";
         return One(name, name, false);
     }},
    {"names_not_utf8",
     [](const test::TempDir& d) {
         fs::create_directory(d / "\xE9t\xE9");
         // E9 and C3 are lead bytes without their continuation, 80 is a continuation without a
         // lead, and FF, FE and F5 do not occur in UTF-8. The caption must still carry these bytes
         // unchanged.
         const std::string base = d / "\xE9t\xE9/\xFF\xFE\x80 \xC3(\xF5";
         Pair(base);
         return One(base + ".cl", base + ".cl", true);
     }},
    {"names_in_upper_case", // as copied from the system these pictures come from
     [](const test::TempDir& d) {
         Pair(d / "A1");
         fs::rename(d / "A1.cg", d / "A1.CG");
         fs::rename(d / "A1.cl", d / "A1.CL");
         return One("A1.CG", d / "A1.CG", true);
     }},
    {"named_like_option_platformpluginpath",
     [](const test::TempDir& d) {
         // The folder exists and is empty: if Qt took the argument for its option, it would look
         // in there for its platform plugin.
         fs::create_directory(d / "plugins");
         Pair(d / "-platformpluginpath=plugins");
         // Given as a relative name, since an absolute path begins with a slash and could not pass
         // for an option. The name has no extension, and the pair must be found all the same.
         return One("-platformpluginpath=plugins", d / "-platformpluginpath=plugins", true);
     }},
    {"named_like_option_style",
     [](const test::TempDir& d) {
         Pair(d / "-style=x");
         return One("-style=x", d / "-style=x", true);
     }},
    {"named_like_option_help", // after "--", which ends the options
     [](const test::TempDir& d) {
         Pair(d / "--help");
         Inputs in = One("--help", d / "--help", true);
         // Alone, --help makes the viewer print its usage and exit, so this row needs the
         // separator. The cgcl calls put their own "--" before the inputs.
         in.args = {"--", "--help"};
         return in;
     }},
    {"named_like_option_platform_with_a_value", // Qt would exit: no such platform
     [](const test::TempDir& d) {
         Pair(d / "-platform");
         Inputs in = One("-platform", d / "-platform", true);
         in.args.push_back("nosuchplatform");
         return in;
     }},
    {"thousand_dropped_the_last_valid", [](const test::TempDir& d) { return Thousand(d, true); }},
    {"thousand_dropped_none_valid", [](const test::TempDir& d) { return Thousand(d, false); }},
};

// --- processes -----------------------------------------------------------

struct Identity {
    uid_t uid;
    gid_t gid;
};

// The user rows marked as_nobody run as: nobody, or whoever runs the tests
// when that is not root already.
std::optional<Identity> Unprivileged() {
    if (geteuid() != 0)
        return Identity{geteuid(), getegid()};
    const passwd* pw = getpwnam("nobody");
    // A nobody with user id 0 would drop no rights at all, so it counts as no such user, and the
    // test then fails the row rather than run it as root.
    if (pw == nullptr || pw->pw_uid == 0)
        return std::nullopt;
    return Identity{pw->pw_uid, pw->pw_gid};
}

// Drops the effective user for its lifetime; the saved one brings it back.
class RunningAs {
public:
    explicit RunningAs(std::optional<Identity> who) : active_(who && geteuid() == 0) {
        // The group goes first: once the effective user is no longer root, the group can no longer
        // be changed. The destructor takes the opposite order, since it needs root back before it
        // can restore the group.
        if (active_ && (setegid(who->gid) != 0 || seteuid(who->uid) != 0))
            throw std::runtime_error(std::string("seteuid: ") + std::strerror(errno));
    }
    ~RunningAs() {
        if (active_ && (seteuid(0) != 0 || setegid(0) != 0))
            std::abort();
    }
    RunningAs(const RunningAs&) = delete;
    RunningAs& operator=(const RunningAs&) = delete;

private:
    bool active_;
};

// Owns one process and its two log files, from the constructor to the destructor, which kills the
// process if it has not been reaped. Out and Err read the files as they are at that moment, so
// call Wait first to get the whole output.
class Child {
public:
    // Output goes to files in logs, none in the folder under test.
    Child(std::vector<std::string> argv, const std::string& cwd,
          const std::vector<std::string>& env, const std::string& logs,
          std::optional<Identity> as = std::nullopt)
        : out_(logs + "/" + std::to_string(++count_) + ".out"),
          err_(logs + "/" + std::to_string(count_) + ".err") {
        // execve wants writable, null-terminated arrays of pointers, hence the copies. They are
        // built before the fork because allocating memory in the child could hang on a lock that
        // another thread held at that moment.
        std::vector<char*> args, envp;
        for (std::string& a : argv)
            args.push_back(a.data());
        args.push_back(nullptr);
        std::vector<std::string> env_copy = env;
        for (std::string& e : env_copy)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        // The close-on-exec flag keeps these descriptors out of the programs started, while the
        // copies that dup2 makes on 0, 1 and 2 do not carry it. The logs are opened before the
        // identity changes, so an unprivileged child can write to files it could not open itself.
        const int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
        const int out = open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const int err = open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        pid_ = fork();
        if (pid_ == 0) {
            // Only async-signal-safe calls until the exec.
            dup2(in, 0), dup2(out, 1), dup2(err, 2);
            // Groups, then group id, then user id, as each step needs root and the last gives it
            // up. Setting the saved ids too leaves no way back. The exit codes tell the failed
            // step: 126 identity, 125 folder, 127 exec.
            if (as && geteuid() == 0 &&
                (setgroups(0, nullptr) != 0 || setresgid(as->gid, as->gid, as->gid) != 0 ||
                 setresuid(as->uid, as->uid, as->uid) != 0))
                _exit(126);
            // Done as the new user, so that user must be allowed to enter the folder. The test
            // grants others that right beforehand.
            if (chdir(cwd.c_str()) != 0)
                _exit(125);
            execve(args[0], args.data(), envp.data());
            _exit(127);
        }
        close(in), close(out), close(err);
        start_ = std::chrono::steady_clock::now();
    }
    ~Child() {
        // An empty status_ means the process has not been reaped. The blocking wait after SIGKILL
        // leaves no zombie, and by the time the logs are unlinked nobody writes to them.
        if (pid_ > 0 && !status_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        unlink(out_.c_str());
        unlink(err_.c_str());
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t pid() const { return pid_; }
    std::chrono::steady_clock::duration age() const {
        return std::chrono::steady_clock::now() - start_;
    }

    // The wait status once ended, waiting up to `limit`.
    std::optional<int> Wait(std::chrono::milliseconds limit) {
        const auto until = std::chrono::steady_clock::now() + limit;
        // A process can be reaped once, so its status is kept and later calls return it at once.
        // The check comes before the deadline, so a limit of 0 ms still asks the system once.
        while (!status_) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_)
                status_ = status;
            else if (std::chrono::steady_clock::now() >= until)
                break;
            else
                std::this_thread::sleep_for(10ms);
        }
        return status_;
    }

    std::string Out() const { return Slurp(out_); }
    std::string Err() const { return Slurp(err_); }

    // The main thread's system call when it is blocked in one, as numbered
    // in /proc; nullopt when it is running or gone.
    std::optional<long> BlockedIn() const {
        // While the thread runs, the file holds the word "running", which does not parse as a
        // number. When it is blocked, the line begins with the number of the call.
        std::ifstream in("/proc/" + std::to_string(pid_) + "/syscall");
        long number = 0;
        if (in >> number)
            return number;
        return std::nullopt;
    }

    std::uint64_t ProcField(const std::string& file, const std::string& key) const {
        std::ifstream in("/proc/" + std::to_string(pid_) + "/" + file);
        std::string line;
        while (std::getline(in, line))
            if (line.rfind(key, 0) == 0)
                return std::stoull(line.substr(key.size()));
        return 0;
    }

private:
    static std::string Slurp(const std::string& path) {
        const auto bytes = test::ReadFile(path);
        return {bytes.begin(), bytes.end()};
    }

    static inline int count_ = 0;
    // The declaration order matters: out_ is initialised first and raises count_, and err_ reuses
    // that number, so the first child gets 1.out and 1.err. The counter is shared, so children
    // running side by side in one folder keep their logs apart.
    std::string out_, err_;
    pid_t pid_ = -1;
    std::optional<int> status_;
    std::chrono::steady_clock::time_point start_;
};

std::string Describe(int status) {
    if (WIFEXITED(status))
        return "exit status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return std::string("signal ") + strsignal(WTERMSIG(status));
    return "wait status " + std::to_string(status);
}

// Where an event loop sits when it has nothing to do.
bool IsWaitForEvents(long call) {
    // Some architectures, such as 64-bit ARM, have no poll, select or epoll_wait calls of their
    // own, hence the conditions. The ones without a condition are there too.
    static const std::set<long> calls = {
#ifdef SYS_poll
        SYS_poll,
#endif
#ifdef SYS_select
        SYS_select,
#endif
#ifdef SYS_epoll_wait
        SYS_epoll_wait,
#endif
        SYS_ppoll,      SYS_pselect6, SYS_epoll_pwait,
    };
    return calls.count(call) != 0;
}

// The environment with Qt on its offscreen platform, a home of the child's
// own and no per-user folders it might not be allowed to use.
std::vector<std::string> ChildEnvironment(const std::string& home) {
    // Names are compared whole, up to the equals sign. The platform and the home must go before
    // new values are added, since a lookup takes the first entry of a name. Dropping both display
    // variables is what the no_display cases of the last test build on.
    static const std::set<std::string> dropped = {
        "QT_QPA_PLATFORM",          "HOME",           "XDG_RUNTIME_DIR",
        "XDG_CONFIG_HOME",          "XDG_CACHE_HOME", "XDG_DATA_HOME",
        "XDG_STATE_HOME",           "DISPLAY",        "WAYLAND_DISPLAY",
        "QT_STYLE_OVERRIDE",        "QT_PLUGIN_PATH", "QT_QPA_PLATFORMTHEME",
        "DBUS_SESSION_BUS_ADDRESS", "WAYLAND_SOCKET",
    };
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        if (dropped.count(entry.substr(0, entry.find('='))) == 0)
            env.push_back(entry);
    }
    env.push_back("QT_QPA_PLATFORM=offscreen");
    env.push_back("HOME=" + home);
    return env;
}

// Whether the viewer came to wait for events within 10 s, while still running.
bool ReachesItsEventLoop(Child& viewer) {
    // Samples the main thread every 20 ms. Wait(0ms) also keeps the status of a viewer that ended
    // early, so after a false result the caller can tell an ended process from a busy one.
    while (viewer.age() < 10s && !viewer.Wait(0ms)) {
        const auto call = viewer.BlockedIn();
        if (call && IsWaitForEvents(*call))
            return true;
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

// Every entry below root with its kind, size, inode and modification time, so
// that a file written, replaced or removed shows. Links are not followed.
void Walk(const std::string& root, const std::string& relative,
          std::map<std::string, std::string>& entries) {
    DIR* folder = opendir((root + relative).c_str());
    // A folder that may not be opened, such as the locked one when the tests do not run as root,
    // appears as an entry without its contents. That is the same before and after, so it makes no
    // difference to Changes.
    if (folder == nullptr)
        return;
    while (const dirent* e = readdir(folder)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        const std::string path = relative + "/" + name;
        struct stat st {};
        if (lstat((root + path).c_str(), &st) != 0)
            continue;
        std::ostringstream what;
        what << std::oct << st.st_mode << std::dec << ' ' << st.st_size << ' ' << st.st_ino << ' '
             << st.st_mtim.tv_sec << '.' << st.st_mtim.tv_nsec;
        // The path begins with a slash, which is cut off here: "/out/p.png" is stored as
        // "out/p.png", the form the expected changes use. The root itself gets no entry.
        entries[path.substr(1)] = what.str();
        if (S_ISDIR(st.st_mode))
            Walk(root, path, entries);
    }
    closedir(folder);
}

std::map<std::string, std::string> Listing(const fs::path& root) {
    std::map<std::string, std::string> entries;
    Walk(root.string(), "", entries);
    return entries;
}

// What changed from before to after, one line per entry.
std::set<std::string> Changes(const std::map<std::string, std::string>& before,
                              const std::map<std::string, std::string>& after) {
    std::set<std::string> changes;
    for (const auto& [name, what] : before) {
        const auto it = after.find(name);
        if (it == after.end())
            changes.insert("removed " + name);
        else if (it->second != what)
            changes.insert("changed " + name);
    }
    for (const auto& [name, what] : after)
        if (before.count(name) == 0)
            changes.insert("added " + name);
    return changes;
}

std::uint64_t BytesReadByThisProcess() {
    // rchar counts the bytes that read calls returned to the whole process, whether they came from
    // the disk or the cache. Two calls around a load therefore bound what it read.
    std::ifstream in("/proc/self/io");
    std::string key;
    std::uint64_t value = 0;
    while (in >> key >> value)
        if (key == "rchar:")
            return value;
    return 0;
}

// A hang in this process ends it with the row's name rather than waiting
// for the test's timeout.
char hang_message[256];

void OnHang(int) {
    // A signal handler may call little more than write and _exit, so the text is formatted in
    // advance by Watchdog.
    const ssize_t ignored = write(2, hang_message, std::strlen(hang_message));
    (void)ignored;
    _exit(1);
}

// A process has one alarm and there is one message buffer, so two of these must not overlap: the
// second would replace the first, and its end would cancel both. InProcess keeps each in a block
// of its own.
class Watchdog {
public:
    Watchdog(const char* row, const char* step, unsigned seconds) {
        std::snprintf(hang_message, sizeof hang_message,
                      "\nhostile: %s: %s did not finish within %u s\n", row, step, seconds);
        std::signal(SIGALRM, OnHang);
        alarm(seconds);
    }
    ~Watchdog() { alarm(0); }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;
};

// Up to this much may be read by a load: far less than the sparse files hold.
constexpr std::uint64_t kReadLimit = 4u << 20;

// --- the test ----------------------------------------------------------------

class Hostile : public test::ViewerTest, public testing::WithParamInterface<Row> {
protected:
    void TearDown() override {
        // The locked folder must be entered to be removed when not root.
        std::error_code ec;
        // Rows without such a folder leave an error in ec, which is ignored. This must come before
        // the base class cleans up.
        fs::permissions(dir.path() / "locked", fs::perms::owner_all, ec);
        test::ViewerTest::TearDown();
    }

    std::string Caption(const std::string& shown) const {
        return shown.empty() ? "vavaVA" : "vavaVA - " + shown;
    }

    void InProcess(const Row& row, const Inputs& in, std::optional<Identity> as) {
        const auto old = fs::current_path();
        // The arguments may be relative to the row's folder, so it is entered for the start,
        // before the user changes. The lesser identity then stays until the method returns, so the
        // drop runs under it as well.
        fs::current_path(dir.path());
        const RunningAs running_as(as);
        const std::string at_start = Caption(in.shown_at_start);
        {
            const Watchdog watchdog(row.name, "starting the viewer", 10);
            if (in.rearm)
                in.rearm();
            // Taken after rearm, so that the hook's own work on the files does not count against
            // the limit.
            const std::uint64_t before = BytesReadByThisProcess();
            Start(in.args);
            EXPECT_LT(BytesReadByThisProcess() - before, kReadLimit) << "read while starting";
        }
        // Still as the lesser user, which is why the test first checks that this user can reach
        // the old folder.
        fs::current_path(old);
        EXPECT_EQ(Form1->Caption(), AnsiString(at_start)) << "at start";
        // A window title is text, so bytes that are not UTF-8 become replacement characters in it.
        // The caption above is compared with the bytes themselves.
        EXPECT_EQ(TopLevel()->windowTitle(),
                  QString::fromUtf8(at_start.data(), static_cast<qsizetype>(at_start.size())));
        ShowWindow();
        if (in.shown_at_start.empty()) {
            EXPECT_EQ(BackgroundMismatches(window_colour, false), 0) << "at start";
        } else {
            EXPECT_EQ(PictureMismatches(), 0) << "at start";
            EXPECT_EQ(BackgroundMismatches(window_colour, true), 0) << "at start";
        }

        // Dropped onto a picture when none must be left, else onto a cleared window.
        const bool shown = !in.shown_after_drop.empty();
        // The right result is !shown both ways: loading none.cg must fail and leaves a cleared
        // window, and loading pair_cg must succeed and leaves a picture for the drop to remove.
        ASSERT_EQ(Form1->LoadImage(shown ? dir / "none.cg" : pair_cg), !shown);
        {
            const Watchdog watchdog(row.name, "the drop", 10);
            if (in.rearm)
                in.rearm();
            const std::uint64_t before = BytesReadByThisProcess();
            test::DropUriList(TopLevel(), in.dropped);
            EXPECT_LT(BytesReadByThisProcess() - before, kReadLimit) << "read in the drop";
            Settle();
        }
        EXPECT_EQ(host::LiveDrops(), 0) << "the drop handle was never finished";
        EXPECT_EQ(Form1->Caption(), AnsiString(Caption(in.shown_after_drop))) << "after the drop";
        if (shown) {
            EXPECT_EQ(PictureMismatches(), 0) << "after the drop";
        } else {
            // A failed load fills the surface with button_face, whereas a start without a picture
            // leaves it in window_colour.
            EXPECT_EQ(BackgroundMismatches(button_face, false), 0) << "after the drop";
        }
    }

    // The real viewer on the same arguments: it must reach its event loop,
    // stay up for two seconds, end on SIGTERM, write nothing, and say on
    // standard error only what `complaint` holds.
    void AsProcess(Child& viewer, const std::map<std::string, std::string>& before,
                   const std::string& complaint) {
        const bool idle = ReachesItsEventLoop(viewer);
        // An early end is looked for before idle is judged, as it explains a false value better
        // and comes with the viewer's own message.
        if (const auto ended = viewer.Wait(0ms)) {
            ADD_FAILURE() << "the viewer ended by itself: " << Describe(*ended) << "\n"
                          << viewer.Err();
            return;
        }
        EXPECT_TRUE(idle) << "the viewer did not come to wait for events within 10 s; "
                          << "its main thread is in system call "
                          << viewer.BlockedIn().value_or(-1);
        while (viewer.age() < 1s && !viewer.Wait(0ms))
            std::this_thread::sleep_for(20ms);
        if (const auto ended = viewer.Wait(0ms)) {
            ADD_FAILURE() << "the viewer ended by itself: " << Describe(*ended) << "\n"
                          << viewer.Err();
            return;
        }
        // These counts cover the process from its start, loading its libraries included, so the
        // limit of 64 MiB is wider than kReadLimit but far below the sparse files. They are read
        // before the kill, while the process still has its entries in /proc.
        EXPECT_LT(viewer.ProcField("io", "rchar:"), 64u << 20) << "bytes read by the viewer";
        // The field is in kB, so 1 << 20 of them is 1 GiB.
        EXPECT_LT(viewer.ProcField("status", "VmHWM:"), 1u << 20) << "peak memory in kB";
        kill(viewer.pid(), SIGTERM);
        const auto ended = viewer.Wait(5000ms);
        ASSERT_TRUE(ended) << "the viewer did not end within 5 s of SIGTERM";
        EXPECT_TRUE((WIFSIGNALED(*ended) && WTERMSIG(*ended) == SIGTERM) ||
                    (WIFEXITED(*ended) && WEXITSTATUS(*ended) == 0))
            << Describe(*ended);
        // Compared as a whole, so a stray warning from Qt fails the row too. The viewer has ended
        // by now, so the log is complete.
        EXPECT_EQ(viewer.Err(), complaint) << "the viewer's standard error";
        EXPECT_EQ(Changes(before, Listing(dir.path())), std::set<std::string>{})
            << "written by the viewer";
    }

    // The line the viewer must write for the row's name: the reason cgcl info
    // gives, or nothing when the pair is shown or no name was given.
    std::string Complaint(const Inputs& in, std::optional<Identity> as) {
        // For {"--", "--help"} this is 1 and the name is --help. For {"--"} alone it is also 1,
        // and the size test below finds no name. That test has to come before args[at] is read.
        const std::size_t at = !in.args.empty() && in.args[0] == "--" ? 1 : 0;
        if (!in.shown_at_start.empty() || in.args.size() <= at || in.args[at].empty())
            return "";
        const std::string name = in.args[at];
        Child info({CGCL_PATH, "info", "--", name}, dir.path(), ChildEnvironment(logs.path()),
                   logs.path(), as);
        // The failure texts are returned like a complaint: they cannot match what the viewer
        // wrote, so they show up in the comparison in AsProcess.
        if (!info.Wait(10000ms))
            return "cgcl info did not end within 10 s";
        const std::string line = info.Out();
        const std::string lead = host::EscapedForTerminal(name) + ": not valid: ";
        // The last "; " ends the reason, so a reason that itself joins two missing files with "; "
        // stays whole. What follows, the line's end included, is dropped, and a newline is put
        // back below.
        const std::size_t colours = line.rfind("; ");
        // The final condition covers a "; " that lies inside the name: the length passed to substr
        // would wrap round below zero.
        if (line.rfind(lead, 0) != 0 || colours == std::string::npos || colours < lead.size())
            return "cgcl info said: " + line;
        return "vavava: " + line.substr(lead.size(), colours - lead.size()) + "\n";
    }

    // cgcl info, export and (for one input) thumbnail on the row's inputs.
    void Cgcl(const Inputs& in, std::optional<Identity> as) {
        // Made no earlier than this, because AsProcess compares the row's folder with an older
        // listing, in which out would count as added.
        const fs::path out = dir.path() / "out";
        fs::create_directory(out);
        fs::permissions(out, fs::perms::all); // for the unprivileged rows
        const bool all_valid = in.cgcl_valid.size() == in.cgcl_inputs.size();
        const auto run = [&](std::vector<std::string> args) {
            args.insert(args.begin(), CGCL_PATH);
            args.insert(args.end(), in.cgcl_inputs.begin(), in.cgcl_inputs.end());
            return args;
        };
        // The ASSERT inside leaves this lambda and not Cgcl, so after a timeout the checks that
        // follow still run.
        const auto expect_status = [&](Child& c, int want, const char* what) {
            const auto status = c.Wait(10000ms);
            ASSERT_TRUE(status) << what << " did not end within 10 s";
            EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == want)
                << what << ": " << Describe(*status) << ", not exit status " << want << "\n"
                << c.Err().substr(0, 2000);
        };
        const auto stems = [&](const std::string& input) {
            // The folder and extension of the input fall away: "A1.CG" gives "added out/A1.png".
            return "added out/" + fs::path(input).stem().string() + ".png";
        };

        {
            const auto before = Listing(dir.path());
            std::vector<std::string> args = run({"info", "--"});
            Child info(args, dir.path(), ChildEnvironment(logs.path()), logs.path(), as);
            expect_status(info, all_valid ? 0 : 1, "cgcl info");
            std::istringstream lines(info.Out());
            std::string line;
            for (const std::string& input : in.cgcl_inputs) {
                std::getline(lines, line);
                const std::string want =
                    input + (in.cgcl_valid.count(input) ? ": valid; " : ": not valid: ");
                EXPECT_EQ(line.substr(0, want.size()), want) << "cgcl info";
            }
            EXPECT_EQ(Changes(before, Listing(dir.path())), std::set<std::string>{})
                << "written by cgcl info";
        }
        {
            const auto before = Listing(dir.path());
            Child exporter(run({"export", "-o", "out", "--"}), dir.path(),
                           ChildEnvironment(logs.path()), logs.path(), as);
            // A folder given to export is searched for pairs: these hold none,
            // which is an error of its own.
            const auto is_folder = [&](const std::string& input) {
                std::error_code ec;
                // An absolute input replaces dir in the join. Links are not followed, so a looping
                // link is no folder, and neither is a path that cannot be reached, whose error
                // goes to ec.
                return fs::is_directory(fs::symlink_status(dir.path() / input, ec));
            };
            // Waited for here so that Err holds the whole output. The status is judged after the
            // loop, which finds out whether to want 0 or 1.
            exporter.Wait(10000ms);
            bool any_failed = false;
            std::vector<std::string> not_named;
            std::set<std::string> written;
            const std::string err = exporter.Err();
            for (const std::string& input : in.cgcl_inputs) {
                if (in.cgcl_valid.count(input)) {
                    written.insert(stems(input));
                    // A new file in out also changes the folder's own modification time. The set
                    // holds this entry once, however many pictures are written.
                    written.insert("changed out");
                } else {
                    any_failed = true;
                    const std::string said =
                        is_folder(input) ? ": a folder with no pixel files" : ": not valid: ";
                    if (err.find("cgcl: " + input + said) == std::string::npos)
                        not_named.push_back(input);
                }
            }
            expect_status(exporter, any_failed ? 1 : 0, "cgcl export");
            EXPECT_EQ(not_named.size(), 0u)
                << "cgcl export does not name " << not_named.size() << " bad inputs, first "
                << (not_named.empty() ? "" : not_named[0]) << "\n"
                << err.substr(0, 2000);
            EXPECT_EQ(Changes(before, Listing(dir.path())), written) << "written by cgcl export";
        }
        if (in.cgcl_inputs.size() == 1) {
            const std::string input = in.cgcl_inputs[0];
            const auto before = Listing(dir.path());
            Child thumb({CGCL_PATH, "thumbnail", "--", input, "out/thumb.png"}, dir.path(),
                        ChildEnvironment(logs.path()), logs.path(), as);
            // Here a pair without a reachable colour file counts as a success, although info and
            // export had to refuse the same input.
            const bool made = all_valid || in.thumbnail_in_grey;
            expect_status(thumb, made ? 0 : 1, "cgcl thumbnail");
            if (made) {
                EXPECT_EQ(Changes(before, Listing(dir.path())),
                          (std::set<std::string>{"added out/thumb.png", "changed out"}));
            } else {
                EXPECT_NE(thumb.Err().find("cgcl: " + input + ": not valid: "), std::string::npos)
                    << "cgcl thumbnail does not name " << input << ":\n"
                    << thumb.Err();
                EXPECT_EQ(Changes(before, Listing(dir.path())), std::set<std::string>{})
                    << "written by cgcl thumbnail";
            }
        }
    }

    // Kept apart from dir, whose listings must show nothing but what the programs under test
    // wrote. It also serves as the home of the cgcl children.
    test::TempDir logs;
};

TEST_P(Hostile, NoCrashNoHangAndTheRightPicture) {
    const Row& row = GetParam();
    Inputs in = row.make(dir);
    std::optional<Identity> as;
    if (in.as_nobody) {
        as = Unprivileged();
        ASSERT_TRUE(as) << "this row needs an unprivileged user, and there is no user 'nobody'";
        {
            // A build in a folder only root may enter (or a chroot whose root
            // is such a folder) leaves such a user no way to the programs or
            // back to the tests' folder: there the row cannot say anything.
            const std::string here = fs::current_path().string();
            // AT_EACCESS makes the check use the effective ids, the ones RunningAs changes;
            // access() would ask for the real user, still root. The block ends the drop before the
            // folder's permissions are set below.
            const RunningAs probe(as);
            for (const std::string& needed :
                 {here, std::string(VAVAVA_PATH), std::string(CGCL_PATH)})
                if (::faccessat(AT_FDCWD, needed.c_str(), X_OK, AT_EACCESS) != 0)
                    GTEST_SKIP() << "an unprivileged user cannot reach " << needed << " here";
        }
        // Others may pass through the row's folder, not list it.
        fs::permissions(dir.path(),
                        fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    }

    // The process starts first and is checked last, so its two seconds
    // overlap the rest.
    const std::string home = dir / "home";
    // Inside the row's folder and made before the listing, so whatever the viewer leaves in its
    // home shows as a change. It is open to everyone because the viewer may run as nobody.
    fs::create_directory(home);
    fs::permissions(home, fs::perms::all);
    std::optional<Child> viewer;
    const auto before = Listing(dir.path());
    // A second process would not see the hook, and would find the file changing under it while
    // this one loads.
    if (!in.rearm) {
        std::vector<std::string> argv = {VAVAVA_PATH};
        argv.insert(argv.end(), in.args.begin(), in.args.end());
        viewer.emplace(argv, dir.path(), ChildEnvironment(home), logs.path(), as);
    }

    if (in.rearm)
        host::SetBeforeOpenHook(BeforeOpen);
    InProcess(row, in, as);
    // An ASSERT that fails in InProcess leaves that method alone, so these two lines still run.
    // The flag may still be set if the load did not open the file.
    host::SetBeforeOpenHook(nullptr);
    hook_armed = false;

    // Complaint is an argument, so its cgcl info run is over before the viewer is examined.
    if (viewer)
        AsProcess(*viewer, before, Complaint(in, as));
    if (!in.cgcl_inputs.empty())
        Cgcl(in, as);
}

INSTANTIATE_TEST_SUITE_P(Rows, Hostile, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<Row>& info) {
                             return std::string(info.param.name);
                         });

// --- the viewer's command line ---------------------------------------------

// The real viewer on command lines of its own: it answers and exits, or
// opens its window and stays up, and writes exactly what it should.
TEST(ViewerCommandLine, AnswersOpensOrSaysWhyNot) {
    const test::TempDir dir, logs;
    Pair(dir / "--help");
    Pair(dir / "p");
    Colours(dir / "broken");
    // Short on purpose: the case a_broken_pair expects these 100 bytes in the viewer's message.
    Pixels(dir / "broken", 100);
    const std::string home = dir / "home";
    fs::create_directory(home);
    const std::string no_display =
        "vavava: no display to open a window on (DISPLAY and WAYLAND_DISPLAY are unset)\n";
    // No process can end with this value, as exit statuses run from 0 to 255.
    constexpr int kStaysUp = -1; // reaches its event loop, ends on SIGTERM
    const struct {
        const char* name;
        std::vector<std::string> args;
        // A null pointer leaves the variable unset, which is not the same as an empty value.
        const char* platform; // QT_QPA_PLATFORM; no display in any case
        int exit;
        std::string out; // exact, unless out_begins
        std::string err;
        bool out_begins = false;
    } cases[] = {
        {"help", {"--help"}, nullptr, 0, "Usage: vavava ", "", true},
        {"version", {"--version"}, nullptr, 0, "vavava " VAVAVA_VERSION "\n", ""},
        {"version_not_alone_is_a_name",
         {"--version", "p.cg"},
         "offscreen",
         kStaysUp,
         "",
         "vavava: colour file --version.cl is missing; pixel file --version.cg is missing\n"},
        {"dash_dash_then_the_pair_named_help", {"--", "--help"}, "offscreen", kStaysUp, "", ""},
        {"dash_dash_alone_is_no_name", {"--"}, "offscreen", kStaysUp, "", ""},
        {"dash_dash_twice_names_dash_dash",
         {"--", "--"},
         "offscreen",
         kStaysUp,
         "",
         "vavava: colour file --.cl is missing; pixel file --.cg is missing\n"},
        {"no_display", {}, nullptr, 1, "", no_display},
        {"no_display_said_before_the_broken_pair", {"broken.cg"}, nullptr, 1, "", no_display},
        {"no_display_for_xcb", {"p.cg"}, "xcb", 1, "", no_display},
        {"no_display_for_wayland", {"p.cg"}, "wayland", 1, "", no_display},
        {"offscreen_needs_none", {"p.cg"}, "offscreen", kStaysUp, "", ""},
        {"minimal_needs_none", {"p.cg"}, "minimal", kStaysUp, "", ""},
        {"a_broken_pair",
         {"broken.cg"},
         "offscreen",
         kStaysUp,
         "",
         "vavava: pixel file broken.cg has 100 bytes where 14080 are needed\n"},
        {"a_name_with_an_escape_sequence",
         {"a\x1b[31m\n.cg"},
         "offscreen",
         kStaysUp,
         "",
         "vavava: colour file a\\033[31m\\n.cl is missing; pixel file a\\033[31m\\n.cg is "
         "missing\n"},
        {"no_name", {}, "offscreen", kStaysUp, "", ""},
        {"an_empty_name", {""}, "offscreen", kStaysUp, "", ""},
    };

    // Held by pointer because a Child can be neither copied nor moved. They are all started before
    // the first is checked, so their start-up times overlap.
    std::vector<std::unique_ptr<Child>> viewers;
    for (const auto& c : cases) {
        std::vector<std::string> env;
        // ChildEnvironment has set the offscreen platform, which is taken out again so that a case
        // without a platform really has none.
        for (const std::string& e : ChildEnvironment(home))
            if (!e.starts_with("QT_QPA_PLATFORM="))
                env.push_back(e);
        if (c.platform != nullptr)
            env.push_back(std::string("QT_QPA_PLATFORM=") + c.platform);
        std::vector<std::string> argv = {VAVAVA_PATH};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        viewers.push_back(std::make_unique<Child>(argv, dir.path(), env, logs.path()));
    }
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        Child& viewer = *viewers[i];
        if (c.exit == kStaysUp) {
            EXPECT_TRUE(ReachesItsEventLoop(viewer)) << c.name << ": no event loop";
            // Sent even when the event loop was not seen, so that the wait below is short and the
            // remaining checks still run.
            kill(viewer.pid(), SIGTERM);
        }
        const auto ended = viewer.Wait(10000ms);
        // Leaving the test here is enough to clean up: the destructors of the children kill those
        // still running.
        ASSERT_TRUE(ended) << c.name << ": did not end";
        // Stricter than AsProcess, which also accepts an exit with status 0 after SIGTERM.
        if (c.exit == kStaysUp)
            EXPECT_TRUE(WIFSIGNALED(*ended) && WTERMSIG(*ended) == SIGTERM)
                << c.name << ": " << Describe(*ended);
        else
            EXPECT_TRUE(WIFEXITED(*ended) && WEXITSTATUS(*ended) == c.exit)
                << c.name << ": " << Describe(*ended);
        const std::string out = viewer.Out();
        EXPECT_EQ(c.out_begins ? out.substr(0, c.out.size()) : out, c.out) << c.name;
        EXPECT_EQ(viewer.Err(), c.err) << c.name;
    }
    // Every key the viewer takes, from the one table of them.
    EXPECT_NE(viewers[0]->Out().find(keys::HelpText()), std::string::npos) << viewers[0]->Out();
}

} // namespace
