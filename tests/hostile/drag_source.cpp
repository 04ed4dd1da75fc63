// drag_source [--copy-or-move] X Y PATH...: a window at (X, Y) that, when
// pressed, drags the paths as a text/uri-list of their raw bytes, as file
// managers do; prints how the drag ended. With --copy-or-move it offers Copy
// and Move with Move first, as a file manager may. A second program, so that
// the drop crosses XDND.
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
    Source(QByteArray uri_list, bool copy_or_move)
        : uri_list_(std::move(uri_list)), copy_or_move_(copy_or_move) {}

protected:
    void mousePressEvent(QMouseEvent*) override {
        auto* mime = new QMimeData;
        mime->setData("text/uri-list", uri_list_);
        auto* drag = new QDrag(this);
        drag->setMimeData(mime);
        const Qt::DropAction action =
            copy_or_move_ ? drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction)
                          : drag->exec(Qt::CopyAction);
        std::printf("drag ended: %s\n", action == Qt::CopyAction   ? "copied"
                                        : action == Qt::MoveAction ? "moved"
                                                                   : "not accepted");
        std::fflush(stdout);
    }

private:
    QByteArray uri_list_;
    bool copy_or_move_;
};

} // namespace

int main(int argc, char** argv) {
    const bool copy_or_move = argc > 1 && std::string(argv[1]) == "--copy-or-move";
    const int first = copy_or_move ? 2 : 1;
    if (argc < first + 3) {
        std::fprintf(stderr, "usage: %s [--copy-or-move] X Y PATH...\n", argv[0]);
        return 2;
    }
    QByteArray list;
    for (int i = first + 2; i < argc; ++i)
        list += "file://" + QByteArray(argv[i]).toPercentEncoding("/") + "\r\n";
    // Qt sees no argument: a path must not be taken for one of its options.
    int qt_argc = 1;
    QApplication app(qt_argc, argv);
    Source source(list, copy_or_move);
    source.setWindowTitle("vavava drag source");
    source.setGeometry(std::stoi(argv[first]), std::stoi(argv[first + 1]), 160, 100);
    source.show();
    return app.exec();
}
