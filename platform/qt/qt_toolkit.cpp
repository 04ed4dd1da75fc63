// The toolkit: one QApplication per process, its loop, message boxes, the
// system colours and text.
#include "qt/qt_toolkit.h"

#include "qt/qt_dark_mode.h"
#include "qt/qt_display.h"
#include "qt/qt_file_watch.h"
#include "qt/qt_idle_call.h"
#include "qt/qt_open_dialog.h"
#include "qt/qt_startup.h"
#include "qt/qt_text_renderer.h"
#include "qt/qt_window.h"
#include "rtl/sys_utils.h"

#include <QApplication>
#include <QByteArray>
#include <QIcon>
#include <QImage>
#include <QMessageBox>
#include <QPalette>
#include <QPixmap>
#include <QSettings>
#include <QtGlobal>

#include <cstdlib>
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
    case 13:
        return palette.color(QPalette::Highlight).rgb();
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

// Without a display Qt aborts, with advice to reinstall; this is said
// instead, and the program ends as Qt ends it when its display goes away.
[[noreturn]] void no_window(const std::string& title, const std::string& why) {
    std::cerr << title << ": " << why << '\n' << std::flush;
    std::exit(1);
}

class QtToolkit final : public Toolkit {
public:
    ~QtToolkit() override {
        if (app_ != nullptr) {
            SetSystemColorResolver(nullptr);
            SetTextRenderer(nullptr);
            text_renderer_.reset();
            app_.reset();
        }
    }

    void Start(const ApplicationIdentity& identity) override {
        if (app_ != nullptr)
            return;
        // Qt's own file dialog keeps its history in the user's settings, even
        // when cancelled. This program stores nothing: point Qt's settings at a
        // path that can never be created, so nothing is read or written.
        for (auto format : {QSettings::NativeFormat, QSettings::IniFormat})
            for (auto scope : {QSettings::UserScope, QSettings::SystemScope})
                QSettings::setPath(format, scope, QStringLiteral("/dev/null/no-settings-stored"));
        startup_.emplace(ParamStr(0).IsEmpty() ? identity.title : ParamStr(0).str());
        // Both tie the windows to the installed launcher and its icon: the
        // name is the window class on X11 (StartupWMClass in the launcher),
        // the desktop file name the app ID on Wayland.
        QCoreApplication::setApplicationName(QString::fromStdString(identity.desktop_name));
        QGuiApplication::setDesktopFileName(QString::fromStdString(identity.desktop_name));
        QCoreApplication::setApplicationVersion(QString::fromStdString(identity.version));
        {
            const WithoutRuntimeFolder no_runtime_folder;
            // Inside, so that it finds the runtime folder as Qt will.
            const DisplayProbe display;
            if (!display.answered())
                no_window(identity.title,
                          qEnvironmentVariableIsEmpty("DISPLAY") &&
                                  qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
                              ? "no display to open a window on (DISPLAY and WAYLAND_DISPLAY "
                                "are unset)"
                              : "cannot open display " + display.tried());
            app_ = std::make_unique<QApplication>(startup_->Argc(), startup_->Argv());
            // Qt's own theme for GTK desktops does not follow their dark
            // preference; the GTK theme that would is what is kept out.
            if (startup_->Theme() == "gnome" && GtkDesktopPrefersDark(display))
                QApplication::setPalette(DarkPalette());
        }
        startup_->Started();
        // The application ends when its main form closes, not with its last window.
        app_->setQuitOnLastWindowClosed(false);
        SetSystemColorResolver(qt_system_color);
        text_renderer_ = CreateQtTextRenderer();
        SetTextRenderer(text_renderer_.get());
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
    // QApplication keeps the command line it is given for its whole life.
    std::optional<QtStartup> startup_;
    std::unique_ptr<QApplication> app_;
    // Uses the application's font, so it goes first.
    std::unique_ptr<TextRenderer> text_renderer_;
};

} // namespace

std::unique_ptr<Toolkit> CreateQtToolkit() { return std::make_unique<QtToolkit>(); }

} // namespace host
