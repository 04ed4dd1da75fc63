// The desktop's settings for the end-to-end tests, as the desktops keep them:
//
//   e2e_settings dconf FILE KEY VALUE   writes a dconf database holding the
//                                       string VALUE at KEY
//   e2e_settings xsettings THEME        on $DISPLAY, owns screen 0's X settings
//                                       with Net/ThemeName THEME, as a settings
//                                       manager does; says "ready" and stays
//                                       until ended
#include "desktop_settings_writer.h"

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

int usage() {
    std::fprintf(stderr, "usage: e2e_settings dconf FILE KEY VALUE | xsettings THEME\n");
    return 2;
}

xcb_atom_t atom(xcb_connection_t* x, const char* name) {
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(
            x, xcb_intern_atom(x, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr),
        &std::free);
    return reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

int own_xsettings(const std::string& theme) {
    xcb_connection_t* x = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(x) != 0) {
        std::fprintf(stderr, "e2e_settings: cannot open display\n");
        return 1;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x)).data;
    const xcb_window_t window = xcb_generate_id(x);
    xcb_create_window(x, 0, window, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      screen->root_visual, 0, nullptr);
    const xcb_atom_t settings = atom(x, "_XSETTINGS_SETTINGS");
    const std::string property = settingsfile::XSettingsProperty(
        {{"Net/DoubleClickTime", 0, ""}, {"Xft/RGBA", 2, ""}, {"Net/ThemeName", 1, theme}});
    xcb_change_property(x, XCB_PROP_MODE_REPLACE, window, settings, settings, 8,
                        static_cast<std::uint32_t>(property.size()), property.data());
    xcb_set_selection_owner(x, window, atom(x, "_XSETTINGS_S0"), XCB_CURRENT_TIME);
    // A round trip, so that the server has done all of it before "ready".
    atom(x, "_XSETTINGS_S0");
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;)
        ::pause();
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "dconf") == 0) {
        std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
        const std::string database =
            settingsfile::DconfDatabase({{argv[3], settingsfile::StringVariant(argv[4])}});
        out.write(database.data(), static_cast<std::streamsize>(database.size()));
        return out.flush() ? 0 : 1;
    }
    if (argc == 3 && std::strcmp(argv[1], "xsettings") == 0)
        return own_xsettings(argv[2]);
    return usage();
}
