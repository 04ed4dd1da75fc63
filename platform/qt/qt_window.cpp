#include "qt/qt_window.h"

#include "rtl/sys_utils.h"
#include "uri/uri_list.h"
#include "vcl/menus.h"
#include "win/window_host.h"

#include <QAction>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string_view>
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

// One of the window's properties, read from the X server: a window ID.
std::optional<xcb_window_t> window_property(xcb_connection_t* x, xcb_window_t window,
                                            xcb_atom_t property) {
    xcb_generic_error_t* error = nullptr;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        x, xcb_get_property(x, 0, window, property, XCB_ATOM_WINDOW, 0, 1), &error);
    std::free(error);
    std::optional<xcb_window_t> value;
    if (reply != nullptr && xcb_get_property_value_length(reply) >= 4)
        value = *static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
    std::free(reply);
    return value;
}

// On X11 a window manager names a window of its own in the root window's
// _NET_SUPPORTING_WM_CHECK, and that window names itself; one that ended
// leaves the root's property behind, naming a window that is gone.
bool without_window_manager(WId window) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->connection() == nullptr)
        return false;
    xcb_connection_t* x = x11->connection();
    xcb_generic_error_t* error = nullptr;
    xcb_query_tree_reply_t* tree =
        xcb_query_tree_reply(x, xcb_query_tree(x, static_cast<xcb_window_t>(window)), &error);
    std::free(error);
    if (tree == nullptr)
        return false;
    const xcb_window_t root = tree->root;
    std::free(tree);
    constexpr std::string_view name = "_NET_SUPPORTING_WM_CHECK";
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        x, xcb_intern_atom(x, 1, static_cast<std::uint16_t>(name.size()), name.data()), nullptr);
    const xcb_atom_t check = atom != nullptr ? atom->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(atom);
    if (check == XCB_ATOM_NONE)
        return true;
    const std::optional<xcb_window_t> named = window_property(x, root, check);
    return !named || window_property(x, *named, check) != named;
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
        const Surface& surface = events_.ClientSurface();
        const TRect r = ClientAreaOf(view_, {surface.Width(), surface.Height()}, area);
        if (r.IsEmpty())
            return;
        // The window pixels that hold those device pixels.
        const double ratio = devicePixelRatioF();
        const int left = static_cast<int>(std::floor(r.Left / ratio));
        const int top = static_cast<int>(std::floor(r.Top / ratio));
        update(left, top, WindowPixels(r.Right, ratio) - left, WindowPixels(r.Bottom, ratio) - top);
    }

    void Resized() { events_.Resized(width(), height()); }

protected:
    void resizeEvent(QResizeEvent*) override { Resized(); }

    void mousePressEvent(QMouseEvent* event) override { pressed(event, false); }
    // Qt sends the second press of a double click as this alone.
    void mouseDoubleClickEvent(QMouseEvent* event) override { pressed(event, true); }

    void paintEvent(QPaintEvent* event) override {
        events_.Paint();
        const Surface& surface = events_.ClientSurface();
        const QImage image(reinterpret_cast<const uchar*>(surface.Pixels()), surface.Width(),
                           surface.Height(), surface.Width() * 4, QImage::Format_RGB32);
        // The view is in device pixels, and so is the painter from here on: at
        // a ratio such as 1.5 Qt would otherwise make blocks of 1 and 2 device
        // pixels in turn. No smoothing: every pixel becomes a crisp block.
        const double ratio = devicePixelRatioF();
        QPainter painter(this);
        painter.setWorldTransform(QTransform::fromScale(1 / ratio, 1 / ratio));
        const Size size{surface.Width(), surface.Height()};
        for (const QRect& r : event->region()) {
            const TRect device = Rect(static_cast<int>(std::floor(r.left() * ratio)),
                                      static_cast<int>(std::floor(r.top() * ratio)),
                                      static_cast<int>(std::ceil((r.left() + r.width()) * ratio)),
                                      static_cast<int>(std::ceil((r.top() + r.height()) * ratio)));
            if (!view_.part.IsEmpty())
                painter.fillRect(QRect(device.Left, device.Top, device.Width(), device.Height()),
                                 QColor::fromRgb(view_.background));
            // The whole blocks that cover r; Qt cuts them to the region.
            const TRect source = SurfaceAreaOf(view_, size, device);
            if (source.IsEmpty())
                continue;
            const TRect target = ClientAreaOf(view_, size, source);
            painter.drawImage(QRect(target.Left, target.Top, target.Width(), target.Height()),
                              image,
                              QRect(source.Left, source.Top, source.Width(), source.Height()));
        }
    }

private:
    void pressed(QMouseEvent* event, bool double_click) {
        TMouseButton button;
        switch (event->button()) {
        case Qt::LeftButton:
            button = mbLeft;
            break;
        case Qt::RightButton:
            button = mbRight;
            break;
        case Qt::MiddleButton:
            button = mbMiddle;
            break;
        default:
            return;
        }
        const Qt::KeyboardModifiers m = event->modifiers();
        const QPoint at = event->position().toPoint();
        events_.MouseDown(button,
                          ShiftStateOf({Key::None, (m & Qt::ControlModifier) != 0,
                                        (m & Qt::ShiftModifier) != 0, (m & Qt::AltModifier) != 0}),
                          at.x(), at.y(), double_click);
    }

    WindowEvents& events_;
    SurfaceView view_;
};

class FormWindow final : public QWidget, public NativeWindow, public HandleWindow {
public:
    explicit FormWindow(WindowEvents& events)
        : events_(events), client_(new ClientArea(events, this)) {
        // Keys that no shortcut takes come to the window itself.
        setFocusPolicy(Qt::StrongFocus);
    }

    void SetCaption(const AnsiString& caption) override {
        // The caption's bytes are in the system code page, as paths are.
        setWindowTitle(QString::fromStdString(ShownName(caption.view())));
    }

    void SetBounds(int left, int top, int width, int height) override {
        // The place asked for where the window fits on the screen, and
        // otherwise the nearest that does; a window larger than the screen is
        // cut to it. The frame is known only once a window manager has put
        // it round the window, and the window is placed again then.
        place_when_framed_ = !isVisible();
        QSize size(width, height);
        if (const QScreen* on = screen(); on != nullptr)
            size = size.boundedTo(on->availableGeometry().size() - frame_size());
        move(on_screen(QPoint(left, top), size + frame_size()));
        resize(size);
        layout_children();
    }

    int Width() const override { return width(); }
    int Height() const override { return height(); }

    void SetClientSize(int width, int height) override {
        const QSize size(width + scroll_bar_width(), height + bar_height(width));
        // A window that grows past the screen's edge moves back onto it,
        // frame and all, as far as it fits.
        if (isVisible()) {
            const QPoint frame = frameGeometry().topLeft();
            if (const QPoint place = on_screen(frame, size + frame_size()); place != frame)
                move(place);
        }
        resize(size);
        layout_children();
    }

    Size MaxClientSize() const override {
        const QScreen* on = screen();
        if (on == nullptr)
            return {QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
        const QSize frame = frame_size();
        const QRect area = on->availableGeometry();
        const int width = area.width() - frame.width();
        return {width - scroll_bar_width(), area.height() - frame.height() - bar_height(width)};
    }

    double DevicePixelRatio() const override { return devicePixelRatioF(); }

    void SetFullScreen(bool full_screen) override {
        full_screen_ = full_screen;
        if (menu_bar_ != nullptr)
            menu_bar_->setVisible(!full_screen_);
        // The window manager makes it full screen and, on leaving, puts the
        // window back as it was. Where there is none the window does both.
        if (full_screen_ && isVisible() && without_window_manager(winId())) {
            windowed_ = geometry();
            took_screen_ = true;
            if (const QScreen* on = screen(); on != nullptr)
                setGeometry(on->geometry());
            raise();
        } else if (full_screen_) {
            showFullScreen();
        } else if (took_screen_) {
            took_screen_ = false;
            setGeometry(windowed_);
        } else {
            showNormal();
        }
        layout_children();
    }

    void SetView(const SurfaceView& view) override { client_->SetView(view); }

    void SetVerticalScrollBar(int range, int page, int position) override {
        if (range <= 0) {
            if (scroll_bar_ != nullptr) {
                scroll_bar_->deleteLater();
                scroll_bar_->hide();
                scroll_bar_ = nullptr;
                layout_children();
            }
            return;
        }
        const bool coming = scroll_bar_ == nullptr;
        if (coming) {
            scroll_bar_ = new QScrollBar(Qt::Vertical, this);
            // The keys are the form's.
            scroll_bar_->setFocusPolicy(Qt::NoFocus);
            QObject::connect(scroll_bar_, &QScrollBar::valueChanged, this, [this](int value) {
                if (!setting_scroll_bar_)
                    events_.VerticalScrolled(value);
            });
        }
        setting_scroll_bar_ = true;
        scroll_bar_->setRange(0, std::max(0, range - page));
        scroll_bar_->setPageStep(std::max(1, page));
        scroll_bar_->setSingleStep(std::max(1, page / 10));
        scroll_bar_->setValue(position);
        scroll_bar_->setEnabled(range > page);
        setting_scroll_bar_ = false;
        // Last: the narrower client is told at once, and what the form sets
        // for it meanwhile is what the bar keeps.
        if (coming) {
            scroll_bar_->show();
            layout_children();
        }
    }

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

    HWND Handle() override { return HandleOf(*this); }
    void SetAcceptFiles(bool accept) override { setAcceptDrops(accept); }

protected:
    void resizeEvent(QResizeEvent*) override { layout_children(); }

    void moveEvent(QMoveEvent*) override {
        // The window manager's frame has come: the window keeps to the screen
        // with it, once.
        if (!place_when_framed_ || frame_size().isEmpty())
            return;
        place_when_framed_ = false;
        const QPoint frame = frameGeometry().topLeft();
        if (const QPoint place = on_screen(frame, frameGeometry().size()); place != frame)
            move(place);
    }

    void showEvent(QShowEvent* event) override {
        if (event->spontaneous())
            return;
        // On another screen the ratio of device pixels may be another too.
        if (QWindow* window = windowHandle(); window != nullptr && !watches_screen_) {
            watches_screen_ = true;
            QObject::connect(window, &QWindow::screenChanged, this, [this] { client_->Resized(); });
        }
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

    // What the window manager's frame adds to the window; nothing before it
    // has put one round the window.
    QSize frame_size() const { return frameGeometry().size() - geometry().size(); }

    // The place nearest to at where a frame of that size lies on the screen's
    // available area, as far as it fits.
    QPoint on_screen(QPoint at, QSize outer) const {
        const QScreen* on = screen();
        if (on == nullptr)
            return at;
        const QRect area = on->availableGeometry();
        return {std::max(area.left(), std::min(at.x(), area.right() + 1 - outer.width())),
                std::max(area.top(), std::min(at.y(), area.bottom() + 1 - outer.height()))};
    }

    // The menu bar's height at that width; none in full screen.
    // On a scaled screen it reaches down to a whole device pixel: a client
    // area that began between two would lose a row of blocks at its foot.
    int bar_height(int width) const {
        if (menu_bar_ == nullptr || full_screen_)
            return 0;
        const int wanted = menu_bar_->heightForWidth(width);
        const int height = wanted >= 0 ? wanted : menu_bar_->sizeHint().height();
        const double ratio = devicePixelRatioF();
        for (int bar = height; bar < height + 16; ++bar)
            if (std::abs(bar * ratio - std::round(bar * ratio)) < 1e-6)
                return bar;
        return height;
    }

    void layout_children() {
        const int bar = bar_height(width());
        if (menu_bar_ != nullptr && !full_screen_)
            menu_bar_->setGeometry(0, 0, width(), bar);
        const int scroll = scroll_bar_width();
        const int client_height = std::max(0, height() - bar);
        if (scroll_bar_ != nullptr)
            scroll_bar_->setGeometry(std::max(0, width() - scroll), bar, scroll, client_height);
        client_->setGeometry(0, bar, std::max(0, width() - scroll), client_height);
    }

    int scroll_bar_width() const {
        return scroll_bar_ != nullptr ? scroll_bar_->sizeHint().width() : 0;
    }

    WindowEvents& events_;
    ClientArea* client_;
    QMenuBar* menu_bar_ = nullptr;
    QScrollBar* scroll_bar_ = nullptr;
    // While the form sets the bar, its moves are not the user's.
    bool setting_scroll_bar_ = false;
    bool full_screen_ = false;
    // Full screen made by the window itself, and where it was before.
    bool took_screen_ = false;
    QRect windowed_;
    bool place_when_framed_ = false;
    bool watches_screen_ = false;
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
