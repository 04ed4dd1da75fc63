#include "qt/qt_window.h"

#include "rtl/sys_utils.h"
#include "uri/uri_list.h"
#include "vcl/menus.h"

#include <QAction>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QWheelEvent>
#include <QWidget>

#include <utility>

namespace host {

namespace {

// Menu captions come from the form resource, whose text is UTF-8.
QString text_of(const AnsiString& bytes) {
    return QString::fromUtf8(bytes.c_str(), bytes.Length());
}

constexpr std::pair<Key, Qt::Key> kNamedKeys[] = {
    {Key::Backspace, Qt::Key_Backspace},
    {Key::Tab, Qt::Key_Tab},
    {Key::Return, Qt::Key_Return},
    {Key::Escape, Qt::Key_Escape},
    {Key::Space, Qt::Key_Space},
    {Key::PageUp, Qt::Key_PageUp},
    {Key::PageDown, Qt::Key_PageDown},
    {Key::End, Qt::Key_End},
    {Key::Home, Qt::Key_Home},
    {Key::Left, Qt::Key_Left},
    {Key::Up, Qt::Key_Up},
    {Key::Right, Qt::Key_Right},
    {Key::Down, Qt::Key_Down},
    {Key::Insert, Qt::Key_Insert},
    {Key::Delete, Qt::Key_Delete},
    {Key::Plus, Qt::Key_Plus},
    {Key::Plus, Qt::Key_Equal},
    {Key::Minus, Qt::Key_Minus},
};

Key key_of(int qt_key, bool keypad) {
    if ((qt_key >= 'A' && qt_key <= 'Z') || (qt_key >= '0' && qt_key <= '9'))
        return static_cast<Key>(qt_key);
    if (keypad && qt_key == Qt::Key_Plus)
        return Key::NumpadPlus;
    if (keypad && qt_key == Qt::Key_Minus)
        return Key::NumpadMinus;
    if (qt_key >= Qt::Key_F1 && qt_key <= Qt::Key_F24)
        return static_cast<Key>(static_cast<int>(Key::F1) + (qt_key - Qt::Key_F1));
    for (const auto& [ours, theirs] : kNamedKeys)
        if (theirs == qt_key)
            return ours;
    return Key::None;
}

QKeySequence key_sequence(const KeyStroke& stroke) {
    const int key = static_cast<int>(stroke.key);
    int qt_key = 0;
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'))
        qt_key = key; // Qt's codes for these are their ASCII codes, as are ours
    else if (key >= static_cast<int>(Key::F1) && key < static_cast<int>(Key::F1) + 24)
        qt_key = Qt::Key_F1 + (key - static_cast<int>(Key::F1));
    else
        for (const auto& [ours, theirs] : kNamedKeys)
            if (ours == stroke.key)
                qt_key = theirs;
    if (qt_key == 0)
        return {};
    int modifiers = 0;
    if (stroke.ctrl)
        modifiers |= Qt::CTRL;
    if (stroke.shift)
        modifiers |= Qt::SHIFT;
    if (stroke.alt)
        modifiers |= Qt::ALT;
    return QKeySequence(qt_key | modifiers);
}

class ClientArea : public QWidget {
public:
    ClientArea(WindowEvents& events, QWidget* parent) : QWidget(parent), events_(events) {
        // A resize repaints only what it uncovers, as on Windows.
        setAttribute(Qt::WA_StaticContents);
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_NoSystemBackground);
    }

    void SetView(const SurfaceView& view) {
        if (view == view_)
            return;
        view_ = view;
        update();
    }

    // A changed area of the surface: the part of the client area that shows it.
    void UpdateSurface(const TRect& area) {
        if (view_ == SurfaceView{}) {
            update(area.Left, area.Top, area.Width(), area.Height());
            return;
        }
        const Surface& surface = events_.ClientSurface();
        const TRect r = ClientAreaOf(view_, {surface.Width(), surface.Height()}, area);
        if (!r.IsEmpty())
            update(r.Left, r.Top, r.Width(), r.Height());
    }

protected:
    void resizeEvent(QResizeEvent*) override { events_.Resized(width(), height()); }

    void paintEvent(QPaintEvent* event) override {
        events_.Paint();
        const Surface& surface = events_.ClientSurface();
        const QImage image(reinterpret_cast<const uchar*>(surface.Pixels()), surface.Width(),
                           surface.Height(), surface.Width() * 4, QImage::Format_RGB32);
        // No smoothing: on a scaled screen and zoomed every pixel becomes a
        // crisp block.
        QPainter painter(this);
        if (view_ == SurfaceView{}) {
            for (const QRect& r : event->region())
                painter.drawImage(r, image, r);
            return;
        }
        const Size size{surface.Width(), surface.Height()};
        for (const QRect& r : event->region()) {
            if (!view_.part.IsEmpty())
                painter.fillRect(r, QColor::fromRgb(view_.background));
            // The whole blocks that cover r; Qt cuts them to the region.
            const TRect source = SurfaceAreaOf(
                view_, size, Rect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height()));
            if (source.IsEmpty())
                continue;
            const TRect target = ClientAreaOf(view_, size, source);
            painter.drawImage(QRect(target.Left, target.Top, target.Width(), target.Height()),
                              image,
                              QRect(source.Left, source.Top, source.Width(), source.Height()));
        }
    }

private:
    WindowEvents& events_;
    SurfaceView view_;
};

class FormWindow final : public QWidget, public NativeWindow {
public:
    explicit FormWindow(WindowEvents& events)
        : events_(events), client_(new ClientArea(events, this)) {
        // Keys that no shortcut takes come to the window itself.
        setFocusPolicy(Qt::StrongFocus);
    }

    void SetCaption(const AnsiString& caption) override {
        // The caption's bytes are in the system code page, as paths are.
        setWindowTitle(QString::fromStdString(TextForDisplay(caption.view())));
    }

    void SetBounds(int left, int top, int width, int height) override {
        move(left, top);
        resize(width, height);
        layout_children();
    }

    int Width() const override { return width(); }
    int Height() const override { return height(); }

    void SetClientSize(int width, int height) override {
        const QSize size(width, height + bar_height(width));
        // A window that grows past the screen's edge moves back onto it,
        // frame and all, as far as it fits.
        if (const QScreen* on = screen(); on != nullptr && isVisible()) {
            const QRect area = on->availableGeometry();
            const QRect frame = frameGeometry();
            const QSize outer = size + frame.size() - geometry().size();
            const int left =
                std::max(area.left(), std::min(frame.left(), area.right() + 1 - outer.width()));
            const int top =
                std::max(area.top(), std::min(frame.top(), area.bottom() + 1 - outer.height()));
            if (left != frame.left() || top != frame.top())
                move(left, top);
        }
        resize(size);
        layout_children();
    }

    Size MaxClientSize() const override {
        const QScreen* on = screen();
        if (on == nullptr)
            return {QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
        // The frame is known once the window manager has put it round the window.
        const QSize frame = frameGeometry().size() - geometry().size();
        const QRect area = on->availableGeometry();
        const int width = area.width() - frame.width();
        return {width, area.height() - frame.height() - bar_height(width)};
    }

    void SetFullScreen(bool full_screen) override {
        full_screen_ = full_screen;
        if (menu_bar_ != nullptr)
            menu_bar_->setVisible(!full_screen_);
        // The window manager makes it full screen and, on leaving, puts the
        // window back as it was.
        if (full_screen_)
            showFullScreen();
        else
            showNormal();
        layout_children();
    }

    void SetView(const SurfaceView& view) override { client_->SetView(view); }

    void SetMenu(TMainMenu* menu) override {
        delete menu_bar_;
        menu_bar_ = nullptr;
        if (menu != nullptr) {
            menu_bar_ = new QMenuBar(this);
            menu_bar_->setNativeMenuBar(false);
            for (int i = 0; i < menu->Items->Count(); ++i)
                add_item(*menu_bar_, menu->Items->Items(i));
            menu_bar_->show();
        }
        layout_children();
    }

    void SetVisible(bool visible) override { QWidget::setVisible(visible); }

    void Update(const TRect& area) override { client_->UpdateSurface(area); }

    void SetAcceptFiles(bool accept) override { setAcceptDrops(accept); }

protected:
    void resizeEvent(QResizeEvent*) override { layout_children(); }

    void showEvent(QShowEvent* event) override {
        if (!event->spontaneous())
            events_.Showing();
    }

    void closeEvent(QCloseEvent* event) override {
        if (events_.CloseRequested())
            event->accept();
        else
            event->ignore();
    }

    void keyPressEvent(QKeyEvent* event) override {
        const Key key = key_of(event->key(), (event->modifiers() & Qt::KeypadModifier) != 0);
        if (key == Key::None) {
            QWidget::keyPressEvent(event);
            return;
        }
        const Qt::KeyboardModifiers m = event->modifiers();
        events_.KeyDown(VirtualKeyOf(key),
                        ShiftStateOf({key, (m & Qt::ControlModifier) != 0,
                                      (m & Qt::ShiftModifier) != 0, (m & Qt::AltModifier) != 0}));
    }

    void wheelEvent(QWheelEvent* event) override {
        const Qt::KeyboardModifiers m = event->modifiers();
        events_.MouseWheel(
            event->angleDelta().y(),
            ShiftStateOf({Key::None, (m & Qt::ControlModifier) != 0, (m & Qt::ShiftModifier) != 0,
                          (m & Qt::AltModifier) != 0}));
        event->accept();
    }

    // The viewer only reads what is dropped: every drop is taken as a copy,
    // whatever the source proposes, so that a source that honours Move never
    // deletes the files. A source that offers no copy is refused.
    static bool take_as_copy(QDropEvent* event) {
        if (!(event->possibleActions() & Qt::CopyAction) || local_files(event->mimeData()).empty())
            return false;
        event->setDropAction(Qt::CopyAction);
        event->accept();
        return true;
    }

    void dragEnterEvent(QDragEnterEvent* event) override { take_as_copy(event); }

    void dragMoveEvent(QDragMoveEvent* event) override { take_as_copy(event); }

    void dropEvent(QDropEvent* event) override {
        if (take_as_copy(event))
            events_.FilesDropped(local_files(event->mimeData()));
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

    // Menus and the bar share addMenu and addAction, but not a base class.
    template <class Container> void add_item(Container& container, TMenuItem* item) {
        if (item->Count() > 0) {
            QMenu* submenu = container.addMenu(text_of(item->Caption));
            for (int i = 0; i < item->Count(); ++i)
                add_item(*submenu, item->Items(i));
            return;
        }
        QAction* action = container.addAction(text_of(item->Caption));
        action->setShortcut(key_sequence(DecodeShortCut(item->ShortCut)));
        // Shortcuts work while the menu is closed too.
        addAction(action);
        QObject::connect(action, &QAction::triggered, this,
                         [this, item] { events_.MenuItemChosen(item); });
    }

    // The menu bar's height at that width; none in full screen.
    int bar_height(int width) const {
        if (menu_bar_ == nullptr || full_screen_)
            return 0;
        const int height = menu_bar_->heightForWidth(width);
        return height >= 0 ? height : menu_bar_->sizeHint().height();
    }

    void layout_children() {
        const int bar = bar_height(width());
        if (menu_bar_ != nullptr && !full_screen_)
            menu_bar_->setGeometry(0, 0, width(), bar);
        client_->setGeometry(0, bar, width(), std::max(0, height() - bar));
    }

    WindowEvents& events_;
    ClientArea* client_;
    QMenuBar* menu_bar_ = nullptr;
    bool full_screen_ = false;
};

} // namespace

std::unique_ptr<NativeWindow> CreateQtWindow(WindowEvents& events) {
    return std::make_unique<FormWindow>(events);
}

void SetQtClipboardImage(const Surface& image) {
    // A copy: the clipboard keeps the image after the surface is gone.
    QGuiApplication::clipboard()->setImage(QImage(reinterpret_cast<const uchar*>(image.Pixels()),
                                                  image.Width(), image.Height(), image.Width() * 4,
                                                  QImage::Format_RGB32)
                                               .copy());
}

} // namespace host
