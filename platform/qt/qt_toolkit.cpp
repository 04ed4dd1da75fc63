// The toolkit: one QApplication per process, its loop, message boxes and the
// system colours.
#include "vcl/form_resource.h"
#include "vcl/forms.h"
#include "vcl/icon.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QMessageBox>
#include <QPalette>
#include <QSettings>

#include <algorithm>

#include <iostream>

namespace host {

namespace {

QApplication* app = nullptr;

// QApplication keeps argc and argv for its whole life.
int qt_argc = 1;
char qt_program_name[256] = "vavava";
char* qt_argv[] = {qt_program_name, nullptr};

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

} // namespace

void InitToolkit() {
    if (app != nullptr)
        return;
    // Qt's own file dialog keeps its history in the user's settings, even when
    // cancelled. This program stores nothing: point Qt's settings at a path
    // that can never be created, so nothing is read or written.
    for (auto format : {QSettings::NativeFormat, QSettings::IniFormat})
        for (auto scope : {QSettings::UserScope, QSettings::SystemScope})
            QSettings::setPath(format, scope,
                               QStringLiteral("/dev/null/vavava-stores-no-settings"));

    // Only the program name reaches Qt: options such as -platformpluginpath
    // or -style in a file name must not reconfigure it.
    const std::string name = ParamStr(0).IsEmpty() ? std::string("vavava") : ParamStr(0).str();
    name.copy(qt_program_name, sizeof qt_program_name - 1);
    qt_program_name[std::min(name.size(), sizeof qt_program_name - 1)] = '\0';
    QCoreApplication::setApplicationName(QStringLiteral("vavava"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VAVAVA_VERSION));
    app = new QApplication(qt_argc, qt_argv);
    // The application ends when its main form closes, not with its last window.
    app->setQuitOnLastWindowClosed(false);
    SetSystemColorResolver(qt_system_color);

    const std::string_view ico = FindResource("MAINICON");
    const IconImage icon =
        DecodeIcon({reinterpret_cast<const unsigned char*>(ico.data()), ico.size()});
    if (!icon.argb.empty()) {
        const QImage image(reinterpret_cast<const uchar*>(icon.argb.data()), icon.width,
                           icon.height, QImage::Format_ARGB32);
        QApplication::setWindowIcon(QIcon(QPixmap::fromImage(image)));
    }
}

void RunMessageLoop() {
    if (app != nullptr)
        QApplication::exec();
}

void QuitMessageLoop() {
    if (app != nullptr)
        QApplication::quit();
}

void ShowErrorBox(const AnsiString& title, const AnsiString& message) {
    if (app == nullptr) {
        std::cerr << title.str() << ": " << message.str() << std::endl;
        return;
    }
    QMessageBox box(QMessageBox::Critical, QString::fromUtf8(title.c_str()),
                    QString::fromUtf8(message.c_str()), QMessageBox::Ok);
    box.exec();
}

void StopToolkit() {
    SetSystemColorResolver(nullptr);
    delete app;
    app = nullptr;
}

} // namespace host
