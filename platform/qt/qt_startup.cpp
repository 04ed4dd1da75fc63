#include "qt/qt_startup.h"

#include <QApplication>
#include <QByteArray>
#include <QByteArrayList>
#include <QtGlobal>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace host {

namespace {

// Where libdbus looks for the session bus when no address is given: a socket
// named "bus" in the runtime folder, owned by the user (lstat, the real user
// id). A systemd user session puts its bus there and may give no address.
bool session_bus_at_standard_place() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr)
        return false;
    const std::string path = std::string(runtime) + "/bus";
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_uid == ::getuid();
}

// Where libdbus finds no session bus, it starts one (dbus-launch, which
// outlives us and writes below ~/.dbus) for the first program that asks for
// it. The menu bar no longer asks; the accessibility bridge asks the session
// bus where the accessibility bus is, unless AT_SPI_BUS_ADDRESS, the
// accessibility toolkit's own override, tells it. With no session bus there
// is no accessibility bus to be told of either, so it is pointed at one that
// cannot exist. With a session bus nothing changes.
void keep_off_the_session_bus() {
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") &&
        !qEnvironmentVariableIsSet("AT_SPI_BUS_ADDRESS") && !session_bus_at_standard_place())
        qputenv("AT_SPI_BUS_ADDRESS", "unix:path=/dev/null/no-accessibility-bus");
}

// On GNOME, XFCE and the other GTK desktops Qt loads its GTK platform theme
// plugin, and GTK with it: some sixty more shared libraries, three times the
// memory and two to three and a half times the time to the first frame.
// Unless the user names a theme in QT_QPA_PLATFORMTHEME, the viewer names the
// one Qt falls back on without plugins: "kde" for KDE (its colours and fonts,
// read from KDE's files), "gnome" for the GTK desktops, else "generic". Qt
// tries every name on its list as a plugin before it makes a theme of its
// own, and the desktop's names would bring the GTK plugin back: while Qt
// starts it is told not to heed the desktop, which afterwards it does again.
const char* own_platform_theme() {
    static const QByteArrayList gtk_desktops = {"GNOME", "X-CINNAMON", "UNITY",
                                                "MATE",  "XFCE",       "LXDE"};
    for (const QByteArray& desktop : qgetenv("XDG_CURRENT_DESKTOP").toUpper().split(':')) {
        if (desktop == "KDE")
            return "kde";
        if (gtk_desktops.contains(desktop))
            return "gnome";
    }
    return "generic";
}

} // namespace

QtStartup::QtStartup(std::string_view program_name) {
    // Of the command line only the program name reaches Qt: options such as
    // -platformpluginpath or -style in a file name must not reconfigure it.
    // The platform theme is the viewer's own option.
    const std::size_t length = std::min(program_name.size(), sizeof program_name_ - 1);
    program_name.copy(program_name_, length);
    program_name_[length] = '\0';
    // The menu bar is always the window's own; a native one would first ask
    // the desktop over D-Bus for a global menu.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
    keep_off_the_session_bus();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORMTHEME")) {
        std::strncpy(theme_, own_platform_theme(), sizeof theme_ - 1);
        argv_[argc_++] = theme_option_;
        argv_[argc_++] = theme_;
        QGuiApplication::setDesktopSettingsAware(false);
    }
}

void QtStartup::Started() {
    if (!Theme().empty())
        QGuiApplication::setDesktopSettingsAware(true);
}

} // namespace host
