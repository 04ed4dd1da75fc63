// drag_source X Y PATH...: a window at (X, Y) that, when pressed, drags the
// paths as a text/uri-list of their raw bytes, as file managers do; prints
// how the drag ended. A second program, so that the drop crosses XDND.
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QWidget>

#include <cstdio>
#include <string>
#include <utility>

namespace {

class Source final : public QWidget {
public:
    explicit Source(QByteArray uri_list) : uri_list_(std::move(uri_list)) {}

protected:
    void mousePressEvent(QMouseEvent*) override {
        auto* mime = new QMimeData;
        mime->setData("text/uri-list", uri_list_);
        auto* drag = new QDrag(this);
        drag->setMimeData(mime);
        const Qt::DropAction action = drag->exec(Qt::CopyAction);
        std::printf("drag ended: %s\n", action == Qt::CopyAction ? "copied" : "not accepted");
        std::fflush(stdout);
    }

private:
    QByteArray uri_list_;
};

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s X Y PATH...\n", argv[0]);
        return 2;
    }
    QByteArray list;
    for (int i = 3; i < argc; ++i)
        list += "file://" + QByteArray(argv[i]).toPercentEncoding("/") + "\r\n";
    // Qt sees no argument: a path must not be taken for one of its options.
    int qt_argc = 1;
    QApplication app(qt_argc, argv);
    Source source(list);
    source.setWindowTitle("vavava drag source");
    source.setGeometry(std::stoi(argv[1]), std::stoi(argv[2]), 160, 100);
    source.show();
    return app.exec();
}
