#include "vcl/toolkit.h"

#include "rtl/sys_utils.h"

#include <algorithm>
#include <cmath>

namespace host {

namespace {

// The part of the surface the view shows.
TRect shown_part(const SurfaceView& view, const Size& surface) {
    const TRect whole = Rect(0, 0, surface.width, surface.height);
    return view.part.IsEmpty() ? whole : Intersect(view.part, whole);
}

int floor_div(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
int ceil_div(int a, int b) { return -floor_div(-a, b); }

} // namespace

int BlockSize(int zoom, double ratio) {
    return std::max(1, static_cast<int>(std::lround(zoom * ratio)));
}

int DevicePixels(int window_pixels, double ratio) {
    return static_cast<int>(std::lround(window_pixels * ratio));
}

int WindowPixels(int device_pixels, double ratio) {
    // Less a hair: a quotient that is whole but for rounding is not taken up.
    return static_cast<int>(std::ceil(device_pixels / ratio - 1e-9));
}

TRect ClientAreaOf(const SurfaceView& view, const Size& surface, const TRect& area) {
    const TRect part = shown_part(view, surface);
    const TRect shown = Intersect(area, part);
    if (shown.IsEmpty())
        return {};
    const int k = std::max(view.block, 1);
    const auto x = [&](int sx) { return view.left + (sx - part.Left) * k; };
    const auto y = [&](int sy) { return view.top + (sy - part.Top) * k; };
    return Rect(x(shown.Left), y(shown.Top), x(shown.Right), y(shown.Bottom));
}

TRect SurfaceAreaOf(const SurfaceView& view, const Size& surface, const TRect& client_area) {
    const TRect part = shown_part(view, surface);
    const int k = std::max(view.block, 1);
    const TRect covered = Rect(part.Left + floor_div(client_area.Left - view.left, k),
                               part.Top + floor_div(client_area.Top - view.top, k),
                               part.Left + ceil_div(client_area.Right - view.left, k),
                               part.Top + ceil_div(client_area.Bottom - view.top, k));
    return Intersect(covered, part);
}

void QuietTime::Changed(long now) {
    if (!first_)
        first_ = now;
    last_ = now;
}

std::optional<long> QuietTime::Due() const {
    if (!first_)
        return std::nullopt;
    return std::min(last_ + kFileQuietMilliseconds, *first_ + kFileChangeCeilingMilliseconds);
}

bool QuietTime::Take(long now) {
    const std::optional<long> due = Due();
    if (!due || now < *due)
        return false;
    first_.reset();
    return true;
}

namespace {

// A plain pointer, never a static owner: a toolkit may end the process with
// exit() from inside its own event loop (Qt does when the X server goes), and
// a static destructor would then tear the toolkit down beneath that loop.
// Only SetToolkit ever deletes it.
Toolkit*& current() {
    static Toolkit* toolkit = nullptr;
    return toolkit;
}

} // namespace

void SetToolkit(std::unique_ptr<Toolkit> toolkit) {
    delete current();
    current() = toolkit.release();
}

Toolkit& CurrentToolkit() {
    if (current() == nullptr)
        throw Exception("No window toolkit has been chosen");
    return *current();
}

} // namespace host
