// What one press of the Right key costs in a folder of 10,000 pairs, next to
// the least any step must do: read the folder with readdir, and load one
// pair. Both are timed in this one run, in turns.
#include "image/CorvaleWzCgCl.h"
#include "app/fmwzcgcl.h"
#include "headless/headless_toolkit.h"
#include "pair_writer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <dirent.h>
#include <filesystem>
#include <span>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kPairs = 10000;
constexpr int kSteps = 200;
constexpr int kRounds = 5;

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The floor: every name of the folder read, and one pair loaded.
void floor_step(const std::string& folder, const std::string& pair) {
    DIR* dir = ::opendir(folder.c_str());
    std::size_t names = 0;
    while (const dirent* entry = ::readdir(dir))
        names += entry->d_name[0] != 0;
    ::closedir(dir);
    const CorvaleWzCgCl picture{AnsiString(pair)};
    if (!picture.IsValid() || names < kPairs)
        std::abort();
}

} // namespace

int main() {
    std::string pattern = (fs::temp_directory_path() / "vavava-steps-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        return 2;
    const fs::path dir = pattern;
    // One pair on disk, linked under 10,000 names: the folder is what counts.
    pairfile::WritePair((dir / "master").string(), [](int x, int y) { return (x * 3 + y) & 0xFF; },
                        std::vector<unsigned>(256, 0x03E0));
    const fs::path folder = dir / "pics";
    fs::create_directory(folder);
    char name[32];
    for (int i = 0; i < kPairs; ++i) {
        std::snprintf(name, sizeof name, "pic%d", i);
        fs::create_hard_link(dir / "master.cg", folder / (std::string(name) + ".cg"));
        fs::create_hard_link(dir / "master.cl", folder / (std::string(name) + ".cl"));
    }

    IsConsole = false;
    auto owned = std::make_unique<host::HeadlessToolkit>();
    host::HeadlessToolkit* toolkit = owned.get();
    host::InitApplication(std::move(owned));
    Application->Initialize();
    const std::string first = (folder / "pic0.cg").string();
    char program[] = "vavava";
    char* argv[] = {program, const_cast<char*>(first.c_str())};
    host::SetCommandLine(std::span<char* const>(argv, 2));
    Application->CreateForm(Form1);
    Form1->Show();
    toolkit->ProcessEvents();
    auto& window = dynamic_cast<host::HeadlessWindow&>(*Form1->Handle());

    std::vector<double> step_us, floor_us;
    for (int round = 0; round < kRounds; ++round) {
        Form1->LoadImage(AnsiString(first));
        toolkit->ProcessEvents();
        auto t = Clock::now();
        for (int i = 0; i < kSteps; ++i) {
            window.PressKey({host::Key::Right, false, false, false});
            toolkit->ProcessEvents();
        }
        step_us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t).count() /
                          kSteps);
        t = Clock::now();
        for (int i = 0; i < kSteps; ++i)
            floor_step(folder.string(), first);
        floor_us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t).count() /
                           kSteps);
    }
    // 200 steps from pic0 in natural order end at pic200.
    const bool moved =
        Form1->Caption() == AnsiString("vavaVA - " + (folder / "pic200.cg").string());
    host::DoneApplication();
    fs::remove_all(dir);

    const double step = median(step_us), floor = median(floor_us), ratio = step / floor;
    std::printf("step: %d pairs in the folder, %d steps a round, %d rounds, median per step:\n",
                kPairs, kSteps, kRounds);
    std::printf("  Right key (read, order, load)     %9.1f us\n", step);
    std::printf("  floor (readdir alone + one load)  %9.1f us\n", floor);
    std::printf("  ratio                             %9.2fx\n", ratio);
    const bool ok = moved && ratio <= 1.5;
    std::printf("%s  a step costs at most 1.5x the floor%s\n", ok ? "PASS" : "FAIL",
                moved ? "" : " (and the steps did not land on pic200)");
    return ok ? 0 : 1;
}
