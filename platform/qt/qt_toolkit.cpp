// The toolkit: one QApplication per process, its loop, message boxes and the
// system colours.
#include "qt_toolkit.h"

#include "qt_open_dialog.h"
#include "qt_window.h"
#include "vcl/sys_utils.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QMessageBox>
#include <QPalette>
#include <QPixmap>
#include <QSettings>

#include <algorithm>
#include <iostream>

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

        // Only the program name reaches Qt: options such as -platformpluginpath
        // or -style in a file name must not reconfigure it.
        const std::string name = ParamStr(0).IsEmpty() ? std::string("vavava") : ParamStr(0).str();
        name.copy(program_name_, sizeof program_name_ - 1);
        program_name_[std::min(name.size(), sizeof program_name_ - 1)] = '\0';
        QCoreApplication::setApplicationName(QStringLiteral("vavava"));
        // Ties the windows to the installed launcher and its icon.
        QGuiApplication::setDesktopFileName(QStringLiteral("org.vavava.vavava"));
        QCoreApplication::setApplicationVersion(QStringLiteral(VAVAVA_VERSION));
        app_ = std::make_unique<QApplication>(argc_, argv_);
        // The application ends when its main form closes, not with its last window.
        app_->setQuitOnLastWindowClosed(false);
        SetSystemColorResolver(qt_system_color);
    }

    void SetApplicationIcon(const IconImage& icon) override {
        const QImage image(reinterpret_cast<const uchar*>(icon.argb.data()), icon.width,
                           icon.height, QImage::Format_ARGB32);
        QApplication::setWindowIcon(QIcon(QPixmap::fromImage(image)));
    }

    std::unique_ptr<NativeWindow> CreateWindow(WindowEvents& events) override {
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

private:
    std::unique_ptr<QApplication> app_;
    // QApplication keeps argc and argv for its whole life.
    int argc_ = 1;
    char program_name_[256] = "vavava";
    char* argv_[2] = {program_name_, nullptr};
};

} // namespace

std::unique_ptr<Toolkit> CreateQtToolkit() { return std::make_unique<QtToolkit>(); }

} // namespace host
