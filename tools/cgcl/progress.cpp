/*
 * Keeps one stderr line up to date: Step draws it and sets on_screen_, and Clear erases it only
 * when something was drawn.
 */
#include "cgcl/progress.h"

#include <cstdio>
#include <unistd.h>
#include <utility>

namespace cgcl {

Progress::Progress(std::size_t total, std::string done)
    : total_(total), done_(std::move(done)), shown_(total >= 50 && ::isatty(STDERR_FILENO)) {}

void Progress::Step(std::size_t done) {
    if (!shown_)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (done != total_ && now - last_ < std::chrono::milliseconds(100))
        return;
    last_ = now;
    on_screen_ = true;
    // The return goes back without erasing, so the new text covers the old as long as done only
    // grows.
    std::fprintf(stderr, "\rcgcl: %s %zu of %zu", done_.c_str(), done, total_);
    std::fflush(stderr);
}

void Progress::Clear() {
    if (on_screen_)
        std::fputs("\r\033[K", stderr);
    on_screen_ = false;
}

} // namespace cgcl
