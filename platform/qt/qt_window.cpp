// A form's window: a top-level widget with the menu bar and a client area that
// shows the form's surface.
#include "vcl/forms.h"
#include "win/shell.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>

namespace host {

namespace {

QString text_of(const AnsiString& bytes) {
    // Invalid bytes show as U+FFFD; the bytes themselves stay untouched.
    return QString::fromUtf8(bytes.c_str(), bytes.Length());
}

int qt_key(int vk) {
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9'))
        return vk; // Qt's key codes for these are their ASCII codes, as are the virtual keys
    if (vk >= 0x70 && vk <= 0x87)
        return Qt::Key_F1 + (vk - 0x70);
    switch (vk) {
    case 0x08:
        return Qt::Key_Backspace;
    case 0x09:
        return Qt::Key_Tab;
    case 0x0D:
        return Qt::Key_Return;
    case 0x1B:
        return Qt::Key_Escape;
    case 0x20:
        return Qt::Key_Space;
    case 0x21:
        return Qt::Key_PageUp;
    case 0x22:
        return Qt::Key_PageDown;
    case 0x23:
        return Qt::Key_End;
    case 0x24:
        return Qt::Key_Home;
    case 0x25:
        return Qt::Key_Left;
    case 0x26:
        return Qt::Key_Up;
    case 0x27:
        return Qt::Key_Right;
    case 0x28:
        return Qt::Key_Down;
    case 0x2D:
        return Qt::Key_Insert;
    case 0x2E:
        return Qt::Key_Delete;
    default:
        return 0;
    }
}

QKeySequence key_sequence(TShortCut shortcut) {
    const int key = qt_key(shortcut & 0xFF);
    if (key == 0)
        return {};
    int modifiers = 0;
    if (shortcut & scCtrl)
        modifiers |= Qt::CTRL;
    if (shortcut & scShift)
        modifiers |= Qt::SHIFT;
    if (shortcut & scAlt)
        modifiers |= Qt::ALT;
    return QKeySequence(key | modifiers);
}

class ClientArea : public QWidget {
public:
    ClientArea(TForm& form, QWidget* parent) : QWidget(parent), form_(form) {
        // A resize repaints only what it uncovers, as on the original desktop.
        setAttribute(Qt::WA_StaticContents);
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void resizeEvent(QResizeEvent*) override {
        EventBoundary([&] { form_.HostResized(width(), height()); });
    }

    void paintEvent(QPaintEvent* event) override {
        EventBoundary([&] { form_.HostPaint(); });
        const Surface& surface = form_.Surface();
        const QImage image(reinterpret_cast<const uchar*>(surface.Pixels()), surface.Width(),
                           surface.Height(), surface.Width() * 4, QImage::Format_RGB32);
        // No smoothing: on a scaled screen every pixel becomes a crisp block.
        QPainter painter(this);
        for (const QRect& r : event->region())
            painter.drawImage(r, image, r);
    }

private:
    TForm& form_;
};

class FormWindow final : public QWidget, public NativeWindow {
public:
    explicit FormWindow(TForm& form) : form_(form), client_(new ClientArea(form, this)) {}

    void SetCaption(const AnsiString& caption) override { setWindowTitle(text_of(caption)); }

    void SetBounds(int left, int top, int width, int height) override {
        move(left, top);
        resize(width, height);
        layout_children();
    }

    int Width() const override { return width(); }
    int Height() const override { return height(); }

    void SetMenu(TMainMenu* menu) override {
        delete menu_bar_;
        menu_bar_ = nullptr;
        if (menu != nullptr) {
            menu_bar_ = new QMenuBar(this);
            menu_bar_->setNativeMenuBar(false);
            for (int i = 0; i < menu->Items->Count(); ++i)
                add_item(menu_bar_, nullptr, menu->Items->Items(i));
            menu_bar_->show();
        }
        layout_children();
    }

    void SetVisible(bool visible) override { QWidget::setVisible(visible); }

    void Update(const TRect& area) override {
        client_->update(area.Left, area.Top, area.Width(), area.Height());
    }

    void SetAcceptDrops(bool accept) override { setAcceptDrops(accept); }

protected:
    void resizeEvent(QResizeEvent*) override { layout_children(); }

    void showEvent(QShowEvent* event) override {
        if (!event->spontaneous())
            EventBoundary([&] { form_.HostShowing(); });
    }

    void closeEvent(QCloseEvent* event) override {
        bool closes = false;
        EventBoundary([&] { closes = form_.HostCloseRequested(); });
        if (closes)
            event->accept();
        else
            event->ignore();
    }

    void dragEnterEvent(QDragEnterEvent* event) override {
        if (!local_files(event->mimeData()).empty())
            event->acceptProposedAction();
    }

    void dragMoveEvent(QDragMoveEvent* event) override {
        if (!local_files(event->mimeData()).empty())
            event->acceptProposedAction();
    }

    void dropEvent(QDropEvent* event) override {
        std::vector<std::string> names = local_files(event->mimeData());
        if (names.empty())
            return;
        event->acceptProposedAction();
        EventBoundary([&] { form_.HostDropFiles(std::move(names)); });
    }

private:
    // QMimeData::urls() would replace bytes that are not UTF-8; read the raw list.
    static std::vector<std::string> local_files(const QMimeData* mime) {
        if (mime == nullptr || !mime->hasFormat("text/uri-list"))
            return {};
        const QByteArray list = mime->data("text/uri-list");
        return DecodeUriList(
            std::string_view(list.constData(), static_cast<std::size_t>(list.size())));
    }

    void add_item(QMenuBar* bar, QMenu* menu, TMenuItem* item) {
        if (item->Count() > 0) {
            QMenu* submenu = bar != nullptr ? bar->addMenu(text_of(item->Caption))
                                            : menu->addMenu(text_of(item->Caption));
            for (int i = 0; i < item->Count(); ++i)
                add_item(nullptr, submenu, item->Items(i));
            return;
        }
        QAction* action = bar != nullptr ? bar->addAction(text_of(item->Caption))
                                         : menu->addAction(text_of(item->Caption));
        action->setShortcut(key_sequence(item->ShortCut));
        // Shortcuts work while the menu is closed too.
        addAction(action);
        QObject::connect(action, &QAction::triggered, this,
                         [item] { EventBoundary([item] { item->Click(); }); });
    }

    void layout_children() {
        int bar_height = 0;
        if (menu_bar_ != nullptr) {
            bar_height = menu_bar_->heightForWidth(width());
            if (bar_height < 0)
                bar_height = menu_bar_->sizeHint().height();
            menu_bar_->setGeometry(0, 0, width(), bar_height);
        }
        client_->setGeometry(0, bar_height, width(), std::max(0, height() - bar_height));
    }

    TForm& form_;
    ClientArea* client_;
    QMenuBar* menu_bar_ = nullptr;
};

} // namespace

std::unique_ptr<NativeWindow> CreateNativeWindow(TForm& form) {
    return std::make_unique<FormWindow>(form);
}

} // namespace host
