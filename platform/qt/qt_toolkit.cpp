// The toolkit: one QApplication per process, its loop, message boxes and the
// system colours.
#include "qt/qt_toolkit.h"

#include "qt/qt_dark_mode.h"
#include "qt/qt_display.h"
#include "qt/qt_file_watch.h"
#include "qt/qt_idle_call.h"
#include "qt/qt_open_dialog.h"
#include "qt/qt_window.h"
#include "rtl/sys_utils.h"

#include <QApplication>
#include <QByteArray>
#include <QByteArrayList>
#include <QIcon>
#include <QImage>
#include <QMessageBox>
#include <QPalette>
#include <QPixmap>
#include <QSettings>
#include <QtGlobal>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace host {

namespace {

std::uint32_t qt_system_color(int index) {
    const QPalette palette = QApplication::palette();
    switch (index) {
    case 5:
        return palette.color(QPalette::Base).rgb();
    case 8:
        return palette.color(QPalette::Text).rgb();
    case 15:
        return palette.color(QPalette::Button).rgb();
    default:
        return palette.color(QPalette::Window).rgb();
    }
}

// A usable runtime folder, as the freedesktop base directories define it: a
// directory of ours, not a link, that only we may enter.
bool usable_runtime_folder(const char* path) {
    struct stat st {};
    return path != nullptr && path[0] == '/' && ::lstat(path, &st) == 0 && S_ISDIR(st.st_mode) &&
           st.st_uid == ::geteuid() && (st.st_mode & 07777) == 0700;
}

// While QApplication starts, Qt looks in the runtime folder for a sign that
// it runs in a sandbox, and when there is no usable one it creates a folder
// of its own in the temporary folder. The viewer writes nothing: for that
// moment Qt finds no runtime folder, and none can be made where it would
// look (below /dev/null, which is no folder). The two warnings this makes it
// print are left out.
class WithoutRuntimeFolder {
public:
    WithoutRuntimeFolder() {
        if (usable_runtime_folder(std::getenv("XDG_RUNTIME_DIR")))
            return;
        active_ = true;
        saved_runtime_ = save("XDG_RUNTIME_DIR");
        saved_tmpdir_ = save("TMPDIR");
        qunsetenv("XDG_RUNTIME_DIR");
        qputenv("TMPDIR", "/dev/null");
        previous_handler_ = qInstallMessageHandler(drop_runtime_warnings);
    }
    ~WithoutRuntimeFolder() {
        if (!active_)
            return;
        qInstallMessageHandler(previous_handler_);
        restore("XDG_RUNTIME_DIR", saved_runtime_);
        restore("TMPDIR", saved_tmpdir_);
    }
    WithoutRuntimeFolder(const WithoutRuntimeFolder&) = delete;
    WithoutRuntimeFolder& operator=(const WithoutRuntimeFolder&) = delete;

private:
    static std::optional<QByteArray> save(const char* name) {
        if (!qEnvironmentVariableIsSet(name))
            return std::nullopt;
        return qgetenv(name);
    }
    static void restore(const char* name, const std::optional<QByteArray>& value) {
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
    static void drop_runtime_warnings(QtMsgType type, const QMessageLogContext& context,
                                      const QString& message) {
        if (!message.startsWith(QLatin1String("QStandardPaths:")) && previous_handler_ != nullptr)
            previous_handler_(type, context, message);
        else if (!message.startsWith(QLatin1String("QStandardPaths:")))
            std::cerr << message.toStdString() << std::endl;
    }

    bool active_ = false;
    std::optional<QByteArray> saved_runtime_;
    std::optional<QByteArray> saved_tmpdir_;
    static inline QtMessageHandler previous_handler_ = nullptr;
};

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

// Without a display Qt aborts, with advice to reinstall; this is said
// instead, and the program ends as Qt ends it when its display goes away.
[[noreturn]] void no_window(const std::string& why) {
    std::cerr << "vavava: " << why << '\n' << std::flush;
    std::exit(1);
}

class QtToolkit final : public Toolkit {
public:
    ~QtToolkit() override {
        if (app_ != nullptr) {
            SetSystemColorResolver(nullptr);
            app_.reset();
        }
    }

    void Start() override {
        if (app_ != nullptr)
            return;
        // Qt's own file dialog keeps its history in the user's settings, even
        // when cancelled. This program stores nothing: point Qt's settings at a
        // path that can never be created, so nothing is read or written.
        for (auto format : {QSettings::NativeFormat, QSettings::IniFormat})
            for (auto scope : {QSettings::UserScope, QSettings::SystemScope})
                QSettings::setPath(format, scope,
                                   QStringLiteral("/dev/null/vavava-stores-no-settings"));

        // Of the command line only the program name reaches Qt: options such
        // as -platformpluginpath or -style in a file name must not reconfigure
        // it. The platform theme is the viewer's own option.
        const std::string name = ParamStr(0).IsEmpty() ? std::string("vavava") : ParamStr(0).str();
        name.copy(program_name_, sizeof program_name_ - 1);
        program_name_[std::min(name.size(), sizeof program_name_ - 1)] = '\0';
        // Both tie the windows to the installed launcher and its icon: the
        // name is the window class on X11 (StartupWMClass in the launcher),
        // the desktop file name the app ID on Wayland.
        QCoreApplication::setApplicationName(QStringLiteral("org.vavava.vavava"));
        QGuiApplication::setDesktopFileName(QStringLiteral("org.vavava.vavava"));
        QCoreApplication::setApplicationVersion(QStringLiteral(VAVAVA_VERSION));
        // The menu bar is always the window's own; a native one would first
        // ask the desktop over D-Bus for a global menu.
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
        keep_off_the_session_bus();
        const bool own_theme = qEnvironmentVariableIsEmpty("QT_QPA_PLATFORMTHEME");
        if (own_theme) {
            std::strncpy(theme_, own_platform_theme(), sizeof theme_ - 1);
            argv_[argc_++] = theme_option_;
            argv_[argc_++] = theme_;
            QGuiApplication::setDesktopSettingsAware(false);
        }
        {
            const WithoutRuntimeFolder no_runtime_folder;
            // Inside, so that it finds the runtime folder as Qt will.
            const DisplayProbe display;
            if (!display.answered())
                no_window(qEnvironmentVariableIsEmpty("DISPLAY") &&
                                  qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
                              ? "no display to open a window on (DISPLAY and WAYLAND_DISPLAY "
                                "are unset)"
                              : "cannot open display " + display.tried());
            app_ = std::make_unique<QApplication>(argc_, argv_);
            // Qt's own theme for GTK desktops does not follow their dark
            // preference; the GTK theme that would is what is kept out.
            if (own_theme && std::strcmp(theme_, "gnome") == 0 && GtkDesktopPrefersDark(display))
                QApplication::setPalette(DarkPalette());
        }
        if (own_theme)
            QGuiApplication::setDesktopSettingsAware(true);
        // The application ends when its main form closes, not with its last window.
        app_->setQuitOnLastWindowClosed(false);
        SetSystemColorResolver(qt_system_color);
    }

    void SetApplicationIcon(const IconImage& icon) override {
        const QImage image(reinterpret_cast<const uchar*>(icon.argb.data()), icon.width,
                           icon.height, QImage::Format_ARGB32);
        QApplication::setWindowIcon(QIcon(QPixmap::fromImage(image)));
    }

    std::unique_ptr<NativeWindow> CreateNativeWindow(WindowEvents& events) override {
        if (app_ == nullptr)
            throw Exception("The application has not been initialised");
        return CreateQtWindow(events);
    }

    void RunMessageLoop() override {
        if (app_ != nullptr)
            QApplication::exec();
    }

    void QuitMessageLoop() override {
        if (app_ != nullptr)
            QApplication::quit();
    }

    void ShowErrorBox(const AnsiString& title, const AnsiString& message) override {
        if (app_ == nullptr) {
            std::cerr << title.str() << ": " << message.str() << std::endl;
            return;
        }
        QMessageBox box(QMessageBox::Critical, QString::fromUtf8(title.c_str()),
                        QString::fromUtf8(message.c_str()), QMessageBox::Ok);
        box.exec();
    }

    std::optional<std::string> RunOpenDialog(const OpenDialogRequest& request) override {
        return RunQtOpenDialog(request);
    }

    void SetClipboardImage(const Surface& image) override { SetQtClipboardImage(image); }

    std::unique_ptr<IdleCall> CreateIdleCall(std::function<void()> call) override {
        return CreateQtIdleCall(std::move(call));
    }

    std::unique_ptr<FileWatch> CreateFileWatch(std::function<void()> changed) override {
        return CreateQtFileWatch(std::move(changed));
    }

private:
    std::unique_ptr<QApplication> app_;
    // QApplication keeps argc and argv for its whole life.
    int argc_ = 1;
    char program_name_[256] = "vavava";
    char theme_option_[16] = "-platformtheme";
    char theme_[16] = "";
    char* argv_[4] = {program_name_, nullptr, nullptr, nullptr};
};

} // namespace

std::unique_ptr<Toolkit> CreateQtToolkit() { return std::make_unique<QtToolkit>(); }

} // namespace host
