// The viewer's view of its picture on a form: zoom by whole factors, full
// screen, and Ctrl with the wheel. The form shows what it is told; the view
// decides the factor, from the picture it is told of and the screen.
#pragma once

#include "rtl/graphics.h"
#include "vcl/forms.h"

class PictureView {
public:
    static constexpr int kMaxZoom = 16;

    // Takes the form's OnClientResize and OnMouseWheel; lives no longer
    // than the form.
    explicit PictureView(TForm& form);
    // Gives the events back: the form may report a last resize as its
    // window goes.
    ~PictureView();
    PictureView(const PictureView&) = delete;
    PictureView& operator=(const PictureView&) = delete;

    // Where the picture is on the form's surface; empty when there is none.
    // A picture that comes at a factor kept without one is shown as a zoom
    // by hand would show it: no larger than fits, in a window sized for it.
    TRect Picture() const { return picture_; }
    void SetPicture(const TRect& area);

    // The form's surface stays at 1x and its window shows every pixel as a
    // block of host::BlockSize(Zoom(), its device pixel ratio) device
    // pixels. Outside full screen the window takes the size that shows the
    // whole picture at that factor, and back at 1x the size it had at 1x.
    int Zoom() const { return zoom_; }
    // Clamped to 1..MaxZoom(); without a picture the factor stays.
    void SetZoom(int factor);
    // kMaxZoom, or less where the picture would not fit: the screen's
    // available area, or in full screen the screen. A picture that comes
    // later is shown at no more than that either.
    int MaxZoom() const;

    // Full screen centres the picture on the form's Color at the largest
    // factor that fits, until SetZoom chooses one; leaving it restores the
    // window's size, place and factor.
    bool FullScreen() const { return form_.FullScreen(); }
    void SetFullScreen(bool full_screen);

private:
    // The form's client area changed: the factor follows the screen.
    void client_resized();
    // Ctrl with the wheel zooms, one factor per notch.
    void wheel_turned(TShiftState shift, int delta, bool& handled);
    int fitting_zoom(const host::Size& room) const;
    // The factor, clamped to what fits; outside full screen the window is
    // sized for it when it changes, or with show_whole above 1x anyway.
    void zoom_to(int factor, bool show_whole);

    TForm& form_;
    TRect picture_;
    int zoom_ = 1;
    int windowed_zoom_ = 1;
    // In full screen the factor follows the screen until SetZoom.
    bool fit_zoom_ = false;
    host::Size client_at_1x_;
    int wheel_ = 0; // 120ths of a notch not yet turned into a factor
};
