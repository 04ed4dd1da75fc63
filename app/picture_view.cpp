#include "app/picture_view.h"

#include <algorithm>
#include <cmath>

PictureView::PictureView(TForm& form) : form_(form) {
    form_.OnClientResize = [this](TObject*) { client_resized(); };
    form_.OnMouseWheel = [this](TObject*, TShiftState shift, int delta, bool& handled) {
        wheel_turned(shift, delta, handled);
    };
}

PictureView::~PictureView() {
    form_.OnClientResize = nullptr;
    form_.OnMouseWheel = nullptr;
}

void PictureView::client_resized() {
    // The screen, or its ratio, may be another now.
    if (form_.FullScreen() && fit_zoom_ && !picture_.IsEmpty())
        zoom_ = fitting_zoom(form_.WindowClientSize());
    else if (!picture_.IsEmpty())
        zoom_ = std::min(zoom_, MaxZoom());
    form_.SetViewScale(zoom_);
}

int PictureView::fitting_zoom(const host::Size& room) const {
    // Outside full screen the picture shows from the client area's corner.
    const bool full_screen = form_.FullScreen();
    const int width = full_screen ? picture_.Width() : picture_.Right;
    const int height = full_screen ? picture_.Height() : picture_.Bottom;
    if (picture_.IsEmpty() || width <= 0 || height <= 0)
        return kMaxZoom;
    // Blocks are whole device pixels, so what fits is counted in those.
    const double ratio = form_.DevicePixelRatio();
    const long long room_width = host::DevicePixels(room.width, ratio);
    const long long room_height = host::DevicePixels(room.height, ratio);
    int zoom = kMaxZoom;
    while (zoom > 1 && (1LL * width * host::BlockSize(zoom, ratio) > room_width ||
                        1LL * height * host::BlockSize(zoom, ratio) > room_height))
        --zoom;
    return zoom;
}

int PictureView::MaxZoom() const {
    if (form_.FullScreen())
        return fitting_zoom(form_.WindowClientSize());
    const auto room = form_.MaxWindowClientSize();
    return room ? fitting_zoom(*room) : kMaxZoom;
}

void PictureView::SetZoom(int factor) {
    // Without a picture there is nothing to fit a factor to.
    if (picture_.IsEmpty())
        return;
    if (form_.FullScreen())
        fit_zoom_ = false;
    zoom_to(factor, false);
}

void PictureView::zoom_to(int factor, bool show_whole) {
    factor = std::clamp(factor, 1, MaxZoom());
    if (factor == zoom_ && !(show_whole && zoom_ > 1))
        return;
    const bool full_screen = form_.FullScreen();
    if (factor != zoom_) {
        if (!full_screen && zoom_ == 1)
            client_at_1x_ = form_.WindowClientSize();
        zoom_ = factor;
        form_.SetViewScale(zoom_);
    }
    if (full_screen || !form_.HandleAllocated())
        return;
    if (zoom_ == 1) {
        if (client_at_1x_.width > 0 && client_at_1x_.height > 0)
            form_.SetWindowClientSize(client_at_1x_.width, client_at_1x_.height);
    } else if (!picture_.IsEmpty()) {
        // At a fractional ratio the window's size in device pixels is
        // rounded, by some window managers down: one device pixel to spare
        // keeps the last row of blocks.
        const double ratio = form_.DevicePixelRatio();
        const int spare = ratio == std::floor(ratio) ? 0 : 1;
        const int b = host::BlockSize(zoom_, ratio);
        form_.SetWindowClientSize(
            std::max(client_at_1x_.width, host::WindowPixels(picture_.Right * b + spare, ratio)),
            std::max(client_at_1x_.height, host::WindowPixels(picture_.Bottom * b + spare, ratio)));
    }
}

void PictureView::SetFullScreen(bool full_screen) {
    if (full_screen == form_.FullScreen())
        return;
    if (full_screen) {
        windowed_zoom_ = zoom_;
        fit_zoom_ = true;
    } else {
        zoom_ = windowed_zoom_;
    }
    // The form lays out its client area at once, and again when the window
    // manager has made the new size; the factor follows each time.
    form_.SetFullScreen(full_screen);
}

void PictureView::SetPicture(const TRect& area) {
    if (area == picture_)
        return;
    const bool appeared = picture_.IsEmpty() && !area.IsEmpty();
    picture_ = area;
    if (form_.FullScreen() && fit_zoom_ && !picture_.IsEmpty()) {
        zoom_ = fitting_zoom(form_.WindowClientSize());
        form_.SetViewScale(zoom_);
    } else if (!picture_.IsEmpty()) {
        zoom_to(zoom_, appeared);
    }
    form_.SetCentredArea(picture_);
}

void PictureView::wheel_turned(TShiftState shift, int delta, bool& handled) {
    // A fine-grained wheel adds up to notches.
    if (!shift.Contains(ssCtrl)) {
        wheel_ = 0;
        return;
    }
    handled = true;
    const long long turned = static_cast<long long>(wheel_) + delta;
    wheel_ = static_cast<int>(turned % 120);
    const long long notches = std::clamp(turned / 120, -1LL * kMaxZoom, 1LL * kMaxZoom);
    if (notches != 0)
        SetZoom(zoom_ + static_cast<int>(notches));
}
