// The toolkit's floor: the least a Qt Widgets program with the viewer's menu
// bar and caption must do to show one pair. It starts Qt as the viewer does
// (platform/qt/qt_toolkit.cpp) where that changes what Qt loads or starts:
// no global menu asked for, no session bus started where there is none, no
// desktop theme plugin.
#include <QAction>
#include <QApplication>
#include <QByteArray>
#include <QByteArrayList>
#include <QFileDialog>
#include <QImage>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QString>
#include <QWidget>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "pair.h"

namespace {

class Picture : public QWidget {
public:
    void set_image(QImage image) {
        image_ = std::move(image);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.drawImage(0, 0, image_);
    }

private:
    QImage image_;
};

class Window : public QMainWindow {
public:
    Window() {
        QMenu* file = menuBar()->addMenu("&File");
        QAction* open = file->addAction("&Open");
        open->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
        connect(open, &QAction::triggered, this, [this] {
            const QString path =
                QFileDialog::getOpenFileName(this, "Open", QString(), "Pictures (*.cg)");
            if (!path.isEmpty())
                load(path.toStdString());
        });
        QAction* exit = file->addAction("E&xit");
        exit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
        connect(exit, &QAction::triggered, this, &QWidget::close);
        setCentralWidget(picture_);
        resize(237, 141);
        setWindowTitle("vavaVA");
    }

    bool load(const std::string& path) {
        std::string error;
        const auto rgb = ttff::load_pair(path, &error);
        if (rgb.empty()) {
            std::fprintf(stderr, "minimal_qt: %s\n", error.c_str());
            return false;
        }
        QImage image(ttff::kWidth, ttff::kHeight, QImage::Format_RGB32);
        for (int y = 0; y < ttff::kHeight; ++y) {
            auto* line = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
            for (int x = 0; x < ttff::kWidth; ++x)
                line[x] = 0xff000000u | rgb[std::size_t(y) * ttff::kWidth + x];
        }
        picture_->set_image(std::move(image));
        setWindowTitle("vavaVA - " + QString::fromStdString(path));
        return true;
    }

private:
    Picture* picture_ = new Picture;
};

// libdbus's place for the session bus when no address is given.
bool session_bus_at_standard_place() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr)
        return false;
    const std::string path = std::string(runtime) + "/bus";
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_uid == ::getuid();
}

// Without a session bus the accessibility bridge would have libdbus start one.
void keep_off_the_session_bus() {
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") &&
        !qEnvironmentVariableIsSet("AT_SPI_BUS_ADDRESS") && !session_bus_at_standard_place())
        qputenv("AT_SPI_BUS_ADDRESS", "unix:path=/dev/null/no-accessibility-bus");
}

// Qt's own theme for the desktop, so that no theme plugin (GTK's) loads.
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

int main(int argc, char** argv) {
    // Qt must not read our arguments as its own options.
    int qt_argc = 1;
    char theme_option[] = "-platformtheme";
    char theme[16] = "";
    char* qt_argv[] = {argv[0], nullptr, nullptr, nullptr};
    // The window's own menu bar: a native one would first ask the desktop over
    // D-Bus for a global menu.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
    keep_off_the_session_bus();
    const bool own_theme = qEnvironmentVariableIsEmpty("QT_QPA_PLATFORMTHEME");
    if (own_theme) {
        std::strncpy(theme, own_platform_theme(), sizeof theme - 1);
        qt_argv[qt_argc++] = theme_option;
        qt_argv[qt_argc++] = theme;
        QGuiApplication::setDesktopSettingsAware(false);
    }
    QApplication app(qt_argc, qt_argv);
    if (own_theme)
        QGuiApplication::setDesktopSettingsAware(true);
    Window window;
    if (argc > 1 && !window.load(argv[1]))
        return 1;
    window.show();
    return app.exec();
}
