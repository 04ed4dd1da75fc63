// What the stepping keys cost through the real form, next to the least any
// step must do: read the folder with readdir, and load one pair. Both are
// timed in this one run, in turns, in five folders: 100, 10,000 and 100,000
// pairs, two pairs with 100,000 pixel files between them that have no
// colour file, and 20,000 pairs every other one of which has its pixel file
// cut short, so that each press passes over one that is not valid. Each
// folder is measured so:
//
//   step     one press, then the window settles; the folder is unchanged
//   changed  the same, but the folder's time changes before every press, so
//            that every press must read it again
//   held     200 presses come before the viewer gets to any of them (a held
//            key's repeats): the time until the last one is shown, with the
//            folder unchanged, and changed just before (which costs a read
//            of the folder, at 100,000 pairs most of 0.1 s on its own)
//
// The goals: a press costs at most 1.5x the floor, changed folder or not,
// and a held key in an unchanged folder settles within 0.1 s.
#include "app/fmwzcgcl.h"
#include "bench_folders.h"
#include "headless/headless_toolkit.h"
#include "image/CorvaleWzCgCl.h"
#include "pair_writer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using bench::Linker;
using bench::name_of;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kMinSamples = 5;
constexpr std::size_t kMaxSamples = 200;
// Each folder is measured for about this long: before the listing was kept,
// a step past 100,000 names took seconds.
constexpr double kBudgetUs = 3e6;
constexpr int kHeld = 200;
constexpr int kHeldRounds = 5;
constexpr double kGoalRatio = 1.5;
constexpr double kGoalHeldUs = 100e3;

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double us_since(Clock::time_point t) {
    return std::chrono::duration<double, std::micro>(Clock::now() - t).count();
}

// Sets the folder's time, an hour ago plus tick nanoseconds: long enough ago
// to be trusted, and different for each tick.
void set_folder_time(const fs::path& folder, long tick) {
    timespec times[2];
    ::clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= 3600;
    times[0].tv_nsec = tick % 1000000000;
    times[1] = times[0];
    if (::utimensat(AT_FDCWD, folder.c_str(), times, 0) != 0)
        std::abort();
}

struct Folder {
    const char* what;
    fs::path path;
    // The pairs in natural order, by name without extension.
    std::vector<std::string> pairs;
};

Folder make_pairs(const fs::path& dir, Linker& linker, int count) {
    Folder f{nullptr, dir / ("pairs" + std::to_string(count)), {}};
    fs::create_directory(f.path);
    for (int i = 0; i < count; ++i) {
        f.pairs.push_back(name_of(i));
        linker.Link(f.path / f.pairs.back(), true);
    }
    return f;
}

Folder make_lonely(const fs::path& dir, Linker& linker, int count) {
    Folder f{"2 pairs, 100,000 pixel files without colours between them", dir / "lonely", {}};
    fs::create_directory(f.path);
    linker.Link(f.path / "a", true);
    for (int i = 0; i < count; ++i)
        linker.Link(f.path / name_of(i), false);
    linker.Link(f.path / "z", true);
    f.pairs = {"a", "z"};
    return f;
}

Folder make_cut(const fs::path& dir, Linker& linker, int count) {
    Folder f{"20,000 pairs, every other one cut short", dir / "cut", {}};
    fs::create_directory(f.path);
    for (int i = 0; i < count; ++i) {
        linker.Link(f.path / name_of(i), true, i % 2 == 0);
        if (i % 2 == 1)
            f.pairs.push_back(name_of(i));
    }
    return f;
}

// The floor: every name of the folder read, and one pair loaded.
void floor_step(const Folder& f) {
    DIR* dir = ::opendir(f.path.c_str());
    std::size_t names = 0;
    while (const dirent* entry = ::readdir(dir))
        names += entry->d_name[0] != 0;
    ::closedir(dir);
    const CorvaleWzCgCl picture{AnsiString((f.path / f.pairs[0]).string() + ".cg")};
    if (!picture.IsValid() || names < f.pairs.size() * 2)
        std::abort();
}

struct Viewer {
    host::HeadlessToolkit* toolkit;
    host::HeadlessWindow* window;

    void Show(const Folder& f, std::size_t pair) {
        Form1->LoadImage(AnsiString((f.path / f.pairs[pair]).string() + ".cg"));
        toolkit->ProcessEvents();
    }
    void Press(host::Key key) { window->PressKey({key, false, false, false}); }
    bool Shows(const Folder& f, std::size_t pair) const {
        return Form1->Caption() ==
               AnsiString("vavaVA - " + (f.path / f.pairs[pair]).string() + ".cg");
    }
};

struct Result {
    double floor_us, step_us, changed_us, held_us, held_changed_us;
    bool landed;
};

// Floor, step and changed step in turns, one press each, so that the load
// of a shared machine falls on all three alike. The presses go back and
// forth between the first two pairs.
Result measure(Viewer& v, const Folder& f, long& tick) {
    std::vector<double> floor_us, step_us, changed_us, held_us, held_changed_us;
    bool landed = true;
    v.Show(f, 0);
    std::size_t at = 0;
    const auto press = [&](bool change_folder) {
        if (change_folder)
            set_folder_time(f.path, ++tick);
        const auto t = Clock::now();
        v.Press(at == 0 ? host::Key::Right : host::Key::Left);
        v.toolkit->ProcessEvents();
        const double us = us_since(t);
        at = 1 - at;
        landed = landed && v.Shows(f, at);
        return us;
    };
    const auto start = Clock::now();
    while (floor_us.size() < kMaxSamples &&
           (floor_us.size() < kMinSamples || us_since(start) < kBudgetUs)) {
        auto t = Clock::now();
        floor_step(f);
        floor_us.push_back(us_since(t));
        step_us.push_back(press(false));
        changed_us.push_back(press(true));
    }
    for (int round = 0; round < 2 * kHeldRounds; ++round) {
        // The repeats of a held key, all come before the first is handled.
        v.Show(f, 0);
        const bool change_folder = round % 2 == 1;
        if (change_folder)
            set_folder_time(f.path, ++tick);
        for (int i = 0; i < kHeld; ++i)
            v.Press(host::Key::Right);
        const auto t = Clock::now();
        v.toolkit->ProcessEvents();
        (change_folder ? held_changed_us : held_us).push_back(us_since(t));
        landed = landed && v.Shows(f, std::min<std::size_t>(kHeld, f.pairs.size() - 1));
    }
    v.Show(f, 0);
    return {median(floor_us), median(step_us),         median(changed_us),
            median(held_us),  median(held_changed_us), landed};
}

} // namespace

int main(int argc, char** argv) {
    // --make-folders DIR: only the folders, for bench/step/run.sh to step
    // through in the real viewer.
    if (argc == 3 && std::string_view(argv[1]) == "--make-folders") {
        Linker linker(argv[2]);
        make_pairs(argv[2], linker, 10000);
        make_lonely(argv[2], linker, 100000);
        return 0;
    }
    std::string pattern = (fs::temp_directory_path() / "vavava-steps-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        return 2;
    const fs::path dir = pattern;
    std::vector<Folder> folders;
    {
        Linker linker(dir);
        for (int count : {100, 10000, 100000})
            folders.push_back(make_pairs(dir, linker, count));
        folders.push_back(make_lonely(dir, linker, 100000));
        folders.push_back(make_cut(dir, linker, 20000));
    }
    long tick = 0;
    for (Folder& f : folders)
        set_folder_time(f.path, ++tick);

    IsConsole = false;
    auto owned = std::make_unique<host::HeadlessToolkit>();
    host::HeadlessToolkit* toolkit = owned.get();
    host::InitApplication(std::move(owned));
    Application->Initialize();
    const std::string first = (folders[0].path / "p00000.cg").string();
    char program[] = "vavava";
    char* args[] = {program, const_cast<char*>(first.c_str())};
    host::SetCommandLine(std::span<char* const>(args, 2));
    Application->CreateForm(Form1);
    Form1->Show();
    toolkit->ProcessEvents();
    Viewer viewer{toolkit, &dynamic_cast<host::HeadlessWindow&>(*host::WindowOf(Form1->Handle()))};

    std::printf("step: medians per press, floor and presses in turns; the floor is readdir alone "
                "+ one load\n");
    std::printf("  %-58s %9s %9s %6s %9s %6s %8s %8s\n", "folder", "floor us", "step us", "ratio",
                "changed", "ratio", "held ms", "changed");
    bool ok = true;
    for (const Folder& f : folders) {
        const Result r = measure(viewer, f, tick);
        const std::string what =
            f.what != nullptr ? f.what : std::to_string(f.pairs.size()) + " pairs";
        const double step_ratio = r.step_us / r.floor_us, changed_ratio = r.changed_us / r.floor_us;
        std::printf("  %-58s %9.1f %9.1f %5.2fx %9.1f %5.2fx %8.2f %8.2f%s\n", what.c_str(),
                    r.floor_us, r.step_us, step_ratio, r.changed_us, changed_ratio,
                    r.held_us / 1000, r.held_changed_us / 1000,
                    r.landed ? "" : "  (a press did not land where it should)");
        ok = ok && r.landed && step_ratio <= kGoalRatio && changed_ratio <= kGoalRatio &&
             r.held_us <= kGoalHeldUs;
    }
    host::DoneApplication();
    fs::remove_all(dir);
    std::printf("%s  every press costs at most %.1fx the floor, and held keys settle within %.0f "
                "ms\n",
                ok ? "PASS" : "FAIL", kGoalRatio, kGoalHeldUs / 1000);
    return ok ? 0 : 1;
}
