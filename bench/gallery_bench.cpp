// What the gallery costs through the real form on our in-memory backend,
// next to the least it must do. In folders of 100, 10,000 and 100,000 pairs:
//
//   grid     Enter, until the grid is on the window with every tile in view
//            decoded, against its floor: the folder read with readdir, one
//            screenful of pairs loaded, and drawn at 1x on a surface of the
//            window's size filled once, the least a grid on the screen is
//            (goal: within 1.5x)
//   held     200 presses of Down that come before the viewer gets to any of
//            them, as a held key's repeats do: until the window settles
//            (goal: within 0.1 s, a held key never falls behind)
//   press    one press of Down, then the window settles, median (goal: 16 ms,
//            a frame, so that the repeats of a held key never pile up)
//
// and, after scrolling a screenful at a time through the 100,000 pairs, the
// memory the process has gained (VmRSS) against the tile cache's bound (goal:
// no more than the bound and a quarter).
#include "app/fmwzcgcl.h"
#include "bench_folders.h"
#include "headless/headless_toolkit.h"
#include "image/CorvaleWzCgCl.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <span>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kRounds = 9;
constexpr int kHeld = 200;
constexpr double kGoalRatio = 1.5;
constexpr double kGoalHeldUs = 100e3;
constexpr double kGoalPressUs = 16e3;

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double us_since(Clock::time_point t) {
    return std::chrono::duration<double, std::micro>(Clock::now() - t).count();
}

long rss_kb() {
    std::ifstream status("/proc/self/status");
    std::string key;
    long value = 0;
    while (status >> key) {
        if (key == "VmRSS:") {
            status >> value;
            return value;
        }
        status.ignore(4096, '\n');
    }
    return 0;
}

struct Viewer {
    host::HeadlessToolkit* toolkit;
    host::HeadlessWindow* window;
    void Press(host::Key key) { window->PressKey({key, false, false, false}); }
    void Settle() { toolkit->ProcessEvents(); }
};

// The floor: every name of the folder read, and count pairs loaded and
// drawn on a surface of the window's client size.
void floor_grid(const fs::path& folder, int count, host::Size client, std::uint32_t fill) {
    DIR* dir = ::opendir(folder.c_str());
    std::size_t names = 0;
    while (const dirent* entry = ::readdir(dir))
        names += entry->d_name[0] != 0;
    ::closedir(dir);
    host::Surface surface;
    surface.Resize(client.width, client.height, fill);
    TCanvas canvas(surface);
    for (int i = 0; i < count; ++i) {
        const CorvaleWzCgCl picture{AnsiString((folder / bench::name_of(i)).string() + ".cg")};
        if (!picture.IsValid())
            std::abort();
        canvas.Draw(i % 4 * pair_format::kWidth, i / 4 % 3 * pair_format::kHeight,
                    picture.GetBitmap());
    }
    if (surface.Pixel(0, 0) == fill)
        std::abort();
    if (names < 2u * static_cast<std::size_t>(count))
        std::abort();
}

} // namespace

int main() {
    std::string pattern = (fs::temp_directory_path() / "vavava-gallery-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        return 2;
    const fs::path dir = pattern;
    std::vector<std::pair<int, fs::path>> folders;
    {
        bench::Linker linker(dir);
        for (int count : {100, 10000, 100000}) {
            const fs::path folder = dir / ("pairs" + std::to_string(count));
            fs::create_directory(folder);
            for (int i = 0; i < count; ++i)
                linker.Link(folder / bench::name_of(i), true);
            folders.emplace_back(count, folder);
        }
    }

    IsConsole = false;
    auto owned = std::make_unique<host::HeadlessToolkit>();
    host::HeadlessToolkit* toolkit = owned.get();
    host::InitApplication(std::move(owned));
    Application->Initialize();
    char program[] = "vavava";
    char* args[] = {program};
    host::SetCommandLine(std::span<char* const>(args, 1));
    Application->CreateForm(Form1);
    Form1->Show();
    toolkit->ProcessEvents();
    Viewer v{toolkit, &dynamic_cast<host::HeadlessWindow&>(*host::WindowOf(Form1->Handle()))};
    Gallery& gallery = Form1->GalleryView();

    std::printf("gallery: medians of %d rounds, floor and grid in turns; the floor is readdir "
                "+ one screenful loaded and drawn\n",
                kRounds);
    std::printf("  %-14s %7s %10s %10s %6s %9s %9s\n", "folder", "tiles", "floor ms", "grid ms",
                "ratio", "held ms", "press ms");
    bool ok = true;
    for (const auto& [count, folder] : folders) {
        Form1->LoadImage(AnsiString((folder / bench::name_of(0)).string() + ".cg"));
        v.Settle();
        std::vector<double> floor_us, grid_us, held_us, press_us;
        int tiles = 0;
        host::Size client;
        for (int round = 0; round < kRounds; ++round) {
            auto t = Clock::now();
            v.Press(host::Key::Return);
            v.Settle();
            grid_us.push_back(us_since(t));
            const gallery::Layout layout = gallery.CurrentLayout();
            tiles = layout.EndShown(gallery.Position(), Form1->ClientHeight());
            client = {Form1->ClientWidth(), Form1->ClientHeight()};
            if (!gallery.Shown() || gallery.Cache().Count() != static_cast<std::size_t>(tiles))
                std::abort();
            for (int i = 0; i < kHeld; ++i)
                v.Press(host::Key::Down);
            t = Clock::now();
            v.Settle();
            held_us.push_back(us_since(t));
            for (int i = 0; i < 5; ++i) {
                t = Clock::now();
                v.Press(host::Key::Down);
                v.Settle();
                press_us.push_back(us_since(t));
            }
            v.Press(host::Key::Escape);
            v.Settle();
            t = Clock::now();
            floor_grid(folder, tiles, client, host::ColorToRgb(Form1->Color));
            floor_us.push_back(us_since(t));
        }
        const double ratio = median(grid_us) / median(floor_us);
        std::printf("  %-14s %7d %10.2f %10.2f %5.2fx %9.2f %9.2f\n",
                    (std::to_string(count) + " pairs").c_str(), tiles, median(floor_us) / 1000,
                    median(grid_us) / 1000, ratio, median(held_us) / 1000, median(press_us) / 1000);
        ok = ok && ratio <= kGoalRatio && median(held_us) <= kGoalHeldUs &&
             median(press_us) <= kGoalPressUs;
    }

    // Through all of the largest folder, a screenful at a time.
    const auto& [count, folder] = folders.back();
    Form1->LoadImage(AnsiString((folder / bench::name_of(0)).string() + ".cg"));
    v.Press(host::Key::Return);
    v.Settle();
    const long before_kb = rss_kb();
    const auto t = Clock::now();
    while (gallery.Selection() < count - 1) {
        v.Press(host::Key::PageDown);
        v.Settle();
    }
    const double through_s = us_since(t) / 1e6;
    const long grown_kb = rss_kb() - before_kb;
    const long bound_kb = static_cast<long>(gallery.Cache().Limit() / 1024);
    std::printf("  through %d pairs a screenful at a time: %.2f s, %zu tiles kept (%.1f MB), "
                "memory grown by %.1f MB against a bound of %.1f MB\n",
                count, through_s, gallery.Cache().Count(), gallery.Cache().Bytes() / 1048576.0,
                grown_kb / 1024.0, bound_kb / 1024.0);
    ok = ok && grown_kb <= bound_kb + bound_kb / 4;

    host::DoneApplication();
    fs::remove_all(dir);
    std::printf("%s  the grid within %.1fx its floor, held keys settle within %.0f ms, a press "
                "within %.0f ms, memory within the cache's bound and a quarter\n",
                ok ? "PASS" : "FAIL", kGoalRatio, kGoalHeldUs / 1000, kGoalPressUs / 1000);
    return ok ? 0 : 1;
}
