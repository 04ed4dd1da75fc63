// The toolkit's floor: the least a Qt Widgets program with the viewer's menu
// bar and caption must do to show one pair. It starts Qt as the viewer does,
// through the viewer's own start-up (platform/qt/qt_startup.h): no global
// menu asked for, no session bus started where there is none, no desktop
// theme plugin.
#include "qt/qt_startup.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QImage>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QString>
#include <QWidget>

#include <cstdio>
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

} // namespace

int main(int argc, char** argv) {
    // Qt must not read our arguments as its own options.
    host::QtStartup startup(argv[0]);
    QApplication app(startup.Argc(), startup.Argv());
    startup.Started();
    Window window;
    if (argc > 1 && !window.load(argv[1]))
        return 1;
    window.show();
    return app.exec();
}
