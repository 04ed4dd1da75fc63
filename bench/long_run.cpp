// Loads 100,000 pairs in a row through the real main form (on the in-memory
// window backend) and compares the peak memory after the first 1,000 loads
// with the peak after all of them: anything a load leaks shows as growth.
#include "app/fmwzcgcl.h"
#include "headless/headless_toolkit.h"
#include "pair_writer.h"
#include "win/gdi_host.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <span>
#include <string>
#include <unistd.h>

namespace {

// The process's peak resident memory, in KiB.
long peak_kib() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmHWM:"))
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

} // namespace

int main() {
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "vavava-long-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        return 2;
    const fs::path dir = pattern;
    // Valid, missing, short and colourless pairs, in turn.
    pairfile::WritePair((dir / "p").string(), [](int x, int y) { return (x + y) & 0xFF; },
                        std::vector<unsigned>(256, 0x7FFF));
    pairfile::WritePair((dir / "short").string(), [](int x, int) { return x; },
                        std::vector<unsigned>{0x7C00});
    fs::resize_file(dir / "short.cg", 100);
    pairfile::WriteBytes((dir / "nocl.cg").string(), std::vector<unsigned char>(14080));
    const std::string names[] = {(dir / "p.cg").string(), (dir / "none.cg").string(),
                                 (dir / "short.cl").string(), (dir / "nocl.cg").string(),
                                 (dir / "p.cl").string()};

    IsConsole = false;
    auto owned = std::make_unique<host::HeadlessToolkit>();
    host::HeadlessToolkit* toolkit = owned.get();
    host::InitApplication(std::move(owned));
    Application->Initialize();
    char program[] = "vavava";
    char* argv[] = {program};
    host::SetCommandLine(std::span<char* const>(argv, 1));
    Application->CreateForm(Form1);
    Form1->Show();

    // Three loads in five fail, each with its line on standard error: 60,000
    // lines that say nothing here. They go to /dev/null, and standard error
    // comes back for the summary.
    std::fflush(stderr);
    const int saved_stderr = ::dup(STDERR_FILENO);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_stderr < 0 || null < 0 || ::dup2(null, STDERR_FILENO) < 0)
        return 2;
    ::close(null);

    constexpr int kFirst = 1000, kAll = 100000;
    long after_first = 0;
    int shown = 0;
    for (int i = 0; i < kAll; ++i) {
        shown += Form1->LoadImage(names[i % 5]);
        // Paint now and then, as a window on screen would.
        if (i % 100 == 0)
            toolkit->ProcessEvents();
        if (i + 1 == kFirst)
            after_first = peak_kib();
    }
    toolkit->ProcessEvents();
    const long after_all = peak_kib();
    std::cerr << std::flush;
    ::dup2(saved_stderr, STDERR_FILENO);
    ::close(saved_stderr);
    host::DoneApplication();
    const int live = host::LiveGdiObjects();
    fs::remove_all(dir);

    const long growth = after_all - after_first;
    std::printf("long run: %d loads (%d shown), peak memory after %d: %ld KiB, after %d: %ld KiB, "
                "growth %ld KiB; live GDI objects at the end: %d\n",
                kAll, shown, kFirst, after_first, kAll, after_all, growth, live);
    const bool ok = growth <= 1024 && live == 0;
    std::printf("%s  peak memory after %d and after %d loads agree within 1 MB, nothing leaked\n",
                ok ? "PASS" : "FAIL", kFirst, kAll);
    return ok ? 0 : 1;
}
