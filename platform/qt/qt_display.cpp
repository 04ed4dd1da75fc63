#include "qt/qt_display.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QtGlobal>

#include <algorithm>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace host {

namespace {

// The platforms Qt 6 tries in turn: those QT_QPA_PLATFORM names, else Wayland
// where its display is named or the session says Wayland, then X (its
// default here).
QByteArrayList platforms_qt_tries() {
    const QByteArray chosen = qgetenv("QT_QPA_PLATFORM");
    if (!chosen.isEmpty())
        return chosen.split(';');
    QByteArrayList platforms;
    if (qEnvironmentVariableIsSet("WAYLAND_DISPLAY") || qgetenv("XDG_SESSION_TYPE") == "wayland")
        platforms.append("wayland");
    platforms.append("xcb");
    return platforms;
}

int connect_socket(const QByteArray& name) {
    QByteArray path = name;
    if (!name.startsWith('/')) {
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        if (!runtime.startsWith('/'))
            return -1;
        path = runtime + '/' + name;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (static_cast<std::size_t>(path.size()) >= sizeof address.sun_path)
        return -1;
    std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 &&
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

DisplayProbe::DisplayProbe() {
    for (const QByteArray& choice : platforms_qt_tries()) {
        // Each choice may carry options after ':' ("xcb:nograb").
        const QByteArray name = choice.split(':').front().trimmed().toLower();
        if (name.startsWith("wayland"))
            answered_ = connect_wayland();
        else if (name == "xcb")
            answered_ = connect_x();
        else
            answered_ = true;
        if (answered_)
            return;
    }
}

DisplayProbe::~DisplayProbe() {
    if (x_ != nullptr)
        xcb_disconnect(x_);
    if (wayland_ >= 0)
        ::close(wayland_);
}

std::string DisplayProbe::tried() const {
    std::string names;
    for (const std::string& name : tried_)
        names += (names.empty() ? "" : " or ") + name;
    return names;
}

void DisplayProbe::note_tried(const std::string& name) {
    if (std::find(tried_.begin(), tried_.end(), name) == tried_.end())
        tried_.push_back(name);
}

// libxcb reads DISPLAY, the X authority and the server's address exactly as
// for Qt's own connection; Qt's X platform links it, so it costs nothing.
bool DisplayProbe::connect_x() {
    const QByteArray display = qgetenv("DISPLAY");
    if (display.isEmpty())
        return false;
    if (x_ == nullptr) {
        xcb_connection_t* connection = xcb_connect(nullptr, &x_screen_);
        if (xcb_connection_has_error(connection) != 0) {
            xcb_disconnect(connection);
            note_tried(display.toStdString());
            return false;
        }
        x_ = connection;
    }
    return true;
}

// The compositor's socket, found as libwayland-client finds it: an absolute
// WAYLAND_DISPLAY, else that name (wayland-0 by default) in the runtime
// folder. A connection already made (WAYLAND_SOCKET) is taken to answer.
bool DisplayProbe::connect_wayland() {
    if (!qEnvironmentVariableIsEmpty("WAYLAND_SOCKET") || on_wayland_)
        return on_wayland_ = true;
    QByteArray name = qgetenv("WAYLAND_DISPLAY");
    if (name.isEmpty())
        name = "wayland-0";
    wayland_ = connect_socket(name);
    on_wayland_ = wayland_ >= 0;
    if (!on_wayland_)
        note_tried(name.toStdString());
    return on_wayland_;
}

} // namespace host
