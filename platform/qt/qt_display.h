// Whether the display Qt is about to open answers, asked before Qt starts:
// where none does, Qt aborts with advice to reinstall.
#pragma once

#include <string>
#include <vector>

struct xcb_connection_t;

namespace host {

// Tries the platforms Qt will try, in its order, and connects to the display
// of each until one answers. The connection is held until this is destroyed,
// after Qt has made its own: an X server whose last client leaves resets, and
// refuses connections meanwhile.
class DisplayProbe {
public:
    DisplayProbe();
    ~DisplayProbe();
    DisplayProbe(const DisplayProbe&) = delete;
    DisplayProbe& operator=(const DisplayProbe&) = delete;

    // True where a display answered, or where Qt would try a platform of
    // another kind first (offscreen, ...) that is left to Qt.
    bool answered() const { return answered_; }
    // The displays that did not answer, in Qt's order: "wayland-9 or :99".
    std::string tried() const;
    // The X server that answered, and the number of its screen DISPLAY names.
    xcb_connection_t* x() const { return x_; }
    int x_screen() const { return x_screen_; }
    bool wayland() const { return on_wayland_; }

private:
    bool connect_x();
    bool connect_wayland();
    void note_tried(const std::string& name);

    xcb_connection_t* x_ = nullptr;
    int x_screen_ = 0;
    int wayland_ = -1;
    bool on_wayland_ = false;
    bool answered_ = false;
    std::vector<std::string> tried_;
};

} // namespace host
