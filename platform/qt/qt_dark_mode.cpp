#include "qt/qt_dark_mode.h"

#include "desktop/dconf_database.h"
#include "desktop/xsettings.h"
#include "qt/qt_display.h"
#include "rtl/regular_file_stream.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QColor>
#include <QPalette>
#include <QtGlobal>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <xcb/xcb.h>

namespace host {

namespace {

// Larger than any settings file a desktop writes; anything larger is not read.
constexpr std::uint64_t kMostSettingsBytes = 16u << 20;

// The user's dconf database, where the settings daemon keeps what GNOME's
// settings say; read as a file, without the daemon or the session bus.
std::optional<std::string> user_dconf_database() {
    std::string path;
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && config[0] == '/')
        path = config;
    else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
        path = std::string(home) + "/.config";
    else
        return std::nullopt;
    RegularFileStream in((path + "/dconf/user").c_str());
    if (!in.is_open() || in.size() > kMostSettingsBytes)
        return std::nullopt;
    std::string bytes(static_cast<std::size_t>(in.size()), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

bool gnome_prefers_dark() {
    const auto database = user_dconf_database();
    return database &&
           DconfString(*database, "/org/gnome/desktop/interface/color-scheme") == "prefer-dark";
}

template <typename Reply> using Owned = std::unique_ptr<Reply, decltype(&std::free)>;

xcb_atom_t existing_atom(xcb_connection_t* x, xcb_intern_atom_cookie_t cookie) {
    const Owned<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(x, cookie, nullptr),
                                               &std::free);
    return reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

xcb_intern_atom_cookie_t ask_atom(xcb_connection_t* x, const std::string& name) {
    // Only an atom that exists: asking makes none.
    return xcb_intern_atom(x, 1, static_cast<std::uint16_t>(name.size()), name.c_str());
}

// The X settings of the screen's settings manager, where one runs.
std::optional<std::string> x_settings(xcb_connection_t* x, int screen) {
    const auto selection_cookie = ask_atom(x, "_XSETTINGS_S" + std::to_string(screen));
    const auto settings_cookie = ask_atom(x, "_XSETTINGS_SETTINGS");
    const xcb_atom_t selection = existing_atom(x, selection_cookie);
    const xcb_atom_t settings = existing_atom(x, settings_cookie);
    if (selection == XCB_ATOM_NONE || settings == XCB_ATOM_NONE)
        return std::nullopt;
    const Owned<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(x, xcb_get_selection_owner(x, selection), nullptr),
        &std::free);
    if (owner == nullptr || owner->owner == XCB_WINDOW_NONE)
        return std::nullopt;
    // The owner may be gone by now; then the reply is an error, and none.
    const Owned<xcb_get_property_reply_t> property(
        xcb_get_property_reply(x,
                               xcb_get_property(x, 0, owner->owner, settings, settings, 0,
                                                static_cast<std::uint32_t>(kMostSettingsBytes / 4)),
                               nullptr),
        &std::free);
    if (property == nullptr || property->type != settings || property->format != 8)
        return std::nullopt;
    return std::string(static_cast<const char*>(xcb_get_property_value(property.get())),
                       static_cast<std::size_t>(xcb_get_property_value_length(property.get())));
}

bool x_theme_is_dark(xcb_connection_t* x, int screen) {
    const auto settings = x_settings(x, screen);
    if (!settings)
        return false;
    const auto theme = XSettingsString(*settings, "Net/ThemeName");
    return theme && QByteArray::fromStdString(*theme).toLower().endsWith("-dark");
}

} // namespace

// GNOME says it in its color-scheme setting (its X settings do not carry it);
// the other GTK desktops in the name of the GTK theme of their X settings
// ("Adwaita-dark"). Under Wayland there are no X settings, and the GNOME
// setting is the one GTK itself follows there.
bool GtkDesktopPrefersDark(const DisplayProbe& display) {
    bool gnome = false;
    for (const QByteArray& desktop : qgetenv("XDG_CURRENT_DESKTOP").toUpper().split(':'))
        gnome = gnome || desktop == "GNOME";
    if (display.x() != nullptr && !gnome)
        return x_theme_is_dark(display.x(), display.x_screen());
    return (display.x() != nullptr || display.wayland()) && gnome_prefers_dark();
}

QPalette DarkPalette() {
    const QColor window(53, 53, 53), base(36, 36, 36), text(240, 240, 240), disabled(128, 128, 128),
        highlight(42, 130, 218);
    QPalette palette(window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::ToolTipBase, base);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, disabled);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, QColor(255, 80, 80));
    palette.setColor(QPalette::Highlight, highlight);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, highlight.lighter(130));
    palette.setColor(QPalette::LinkVisited, highlight.lighter(110));
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, disabled);
    palette.setColor(QPalette::Disabled, QPalette::Highlight, window.lighter(130));
    return palette;
}

} // namespace host
