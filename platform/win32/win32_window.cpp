/*
 * Puts forms on top-level windows and carries traffic both ways: a form's calls become Win32
 * calls, and window messages become WindowEvents calls. RegisterFormWindowClass has to run before
 * the first window is created, as it supplies the module handle and the window procedure. The
 * address of the FormWindow, kept in the window's user data, leads from a raw HWND back to its
 * object, for messages and for shortcuts alike. Forms count in window pixels and the system in
 * device pixels, so sizes are scaled by the DPI ratio in both directions. Menu picks and shortcuts
 * share one numbered list of leaf items.
 */
#include "win32/win32_window.h"

#include "rtl/code_page.h"
#include "vcl/forms.h"
#include "vcl/menus.h"
#include "win/shell.h"
#include "win32/win32_toolkit.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace host {

namespace {

constexpr wchar_t kClassName[] = L"vavaVA.Form";
// style() adds or removes exactly these bits to go between windowed and full screen.
constexpr DWORD kWindowedStyle = WS_OVERLAPPEDWINDOW;

HINSTANCE g_instance = nullptr;
// Read when a window is created, so a later change leaves existing windows as they are.
HICON g_icon = nullptr;

// GetDpiForWindow came with Windows 10; before it every window has the
// system's DPI.
UINT dpi_of(HWND window) {
    using GetDpiForWindowProc = UINT(WINAPI*)(HWND);
    // Looked up by name, since a direct import would keep the program from starting where the
    // function is absent. The lookup runs once and its result is kept, null included.
    static const auto get_dpi = [] {
        const HMODULE user32 = GetModuleHandleW(L"user32.dll");
        const FARPROC proc =
            user32 != nullptr ? GetProcAddress(user32, "GetDpiForWindow") : nullptr;
        // Through void(*)(), the one pointer type a function pointer converts
        // to and from without a warning.
        return reinterpret_cast<GetDpiForWindowProc>(reinterpret_cast<void (*)()>(proc));
    }();
    // A DPI of zero means the call failed for this window; the system's DPI is then used.
    if (get_dpi != nullptr && window != nullptr)
        if (const UINT dpi = get_dpi(window); dpi != 0)
            return dpi;
    const HDC screen = GetDC(nullptr);
    const int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSX) : 96;
    if (screen != nullptr)
        ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<UINT>(dpi) : 96;
}

TRect rect_of(const RECT& r) { return Rect(r.left, r.top, r.right, r.bottom); }

// The work area of the window's monitor, in device pixels.
RECT work_area_of(HWND window) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    // The nearest monitor is asked for, so a window that lies off every screen still gets an area.
    // If the query fails, the primary monitor's work area is taken.
    if (GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &info) == 0)
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &info.rcWork, 0);
    return info.rcWork;
}

// The place nearest to (left, top) where a window of that size lies on the
// area, as far as it fits.
POINT on_area(const RECT& area, int left, int top, int width, int height) {
    // The left and top limits are applied last, so a window too large for the area keeps its top
    // left corner on it. On an area from 0 to 1920, a window 800 wide asked for at 1500 goes to
    // min(1500, 1120) = 1120; one 2000 wide gets min(1500, -80) = -80 and then max(0, -80) = 0.
    return {std::max(area.left, std::min<LONG>(left, area.right - width)),
            std::max(area.top, std::min<LONG>(top, area.bottom - height))};
}

// COLORREF has red in its low byte, the reverse of the value taken here: 0x112233 becomes
// 0x00332211.
COLORREF colorref_of(std::uint32_t rgb) {
    return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

// The high bit says the key is down. GetKeyState answers for the time of the message being
// handled, not for the keyboard as it is now, so the modifiers match the key or wheel event they
// are sent with.
bool held(int virtual_key) { return (GetKeyState(virtual_key) & 0x8000) != 0; }

TShiftState modifiers_held() {
    return ShiftStateOf({Key::None, held(VK_CONTROL), held(VK_SHIFT), held(VK_MENU)});
}

// The text a menu shows for a shortcut, after a tab.
std::wstring shortcut_text(const KeyStroke& stroke) {
    // Letters and digits have their character as key code, so a cast gives the name; function keys
    // count from F1, so F1 + 4 becomes "F5". Other keys give an empty text: add_item then shows no
    // shortcut but still registers it.
    const int key = static_cast<int>(stroke.key);
    std::wstring name;
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'))
        name = static_cast<wchar_t>(key);
    else if (key >= static_cast<int>(Key::F1) && key < static_cast<int>(Key::F1) + 24)
        name = L"F" + std::to_wstring(key - static_cast<int>(Key::F1) + 1);
    else
        return {};
    return std::wstring(stroke.ctrl ? L"Ctrl+" : L"") + (stroke.shift ? L"Shift+" : L"") +
           (stroke.alt ? L"Alt+" : L"") + name;
}

// Owns the window, its menu and its accelerator table. The events and the menu items are only
// referred to and must outlive their use here. The window stores this object's address, so the
// object must stay where it was made.
class FormWindow final : public NativeWindow {
public:
    explicit FormWindow(WindowEvents& events) : events_(events) {
        // Made at no size: the form's first SetBounds is then always a
        // resize, and tells the form its client area.
        window_ = CreateWindowExW(0, kClassName, L"", kWindowedStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                                  0, 0, nullptr, nullptr, g_instance, this);
        if (window_ == nullptr)
            throw Exception("The window cannot be created");
        if (g_icon != nullptr) {
            SendMessageW(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(g_icon));
            SendMessageW(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(g_icon));
        }
        // CreateWindowExW runs Procedure before it returns, while window_ is still null. Until
        // this is set report_size does nothing, so the form hears of no size during construction.
        created_ = true;
    }

    ~FormWindow() override {
        // The menu first: a window destroys the menu it holds, and the
        // handle might then be another's by the time it was freed again.
        drop_menu();
        if (window_ != nullptr) {
            // No more reports: the form is going.
            SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
            DestroyWindow(window_);
        }
    }

    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
        // WM_NCCREATE carries the pointer given to CreateWindowExW. Messages that come before it
        // find no object and get the default handling, as do those sent after the destructor has
        // cleared the pointer.
        if (message == WM_NCCREATE) {
            const auto* create = reinterpret_cast<const CREATESTRUCTW*>(l);
            SetWindowLongPtrW(window, GWLP_USERDATA,
                              reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        }
        auto* self = reinterpret_cast<FormWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (self == nullptr)
            return DefWindowProcW(window, message, w, l);
        // The form's own handlers keep their exceptions; none may unwind
        // through the system's frames that called this procedure.
        try {
            return self->handle(window, message, w, l);
        } catch (...) {
            HandleEscapedException();
            return 0;
        }
    }

    // On true the command has already been sent and handled within this call. The table stays in
    // use in full screen, so shortcuts work there although the menu bar is hidden.
    bool TranslateShortcut(MSG& message) {
        return accelerators_ != nullptr &&
               TranslateAcceleratorW(window_, accelerators_, &message) != 0;
    }

    HWND Handle() override { return window_; }

    void SetCaption(const AnsiString& caption) override {
        // The caption's bytes are in the system code page, as paths are.
        SetWindowTextW(window_, WideFromUtf8(ShownName(caption.view())).c_str());
    }

    // Takes the outer bounds, frame included. The size is cut first, so that on_area places the
    // window by the size it will really get.
    void SetBounds(int left, int top, int width, int height) override {
        const double ratio = DevicePixelRatio();
        const RECT area = work_area_of(window_);
        // A window larger than the screen is cut to it.
        const int w = std::min<int>(DevicePixels(width, ratio), area.right - area.left);
        const int h = std::min<int>(DevicePixels(height, ratio), area.bottom - area.top);
        const POINT at = on_area(area, DevicePixels(left, ratio), DevicePixels(top, ratio), w, h);
        SetWindowPos(window_, nullptr, at.x, at.y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
    }

    int Width() const override { return outer_size().width; }
    int Height() const override { return outer_size().height; }

    void SetClientSize(int width, int height) override {
        const double ratio = DevicePixelRatio();
        // AdjustWindowRectEx grows the client rectangle to the outer one. Its left and top can
        // turn negative, so the size is taken as the difference of the edges.
        RECT outer{0, 0, DevicePixels(width, ratio), DevicePixels(height, ratio)};
        AdjustWindowRectEx(&outer, style(), has_menu_bar(), 0);
        RECT now{};
        GetWindowRect(window_, &now);
        const int w = outer.right - outer.left;
        const int h = outer.bottom - outer.top;
        // A window that grows past the screen's edge moves back onto it,
        // frame and all, as far as it fits.
        const POINT at = on_area(work_area_of(window_), now.left, now.top, w, h);
        SetWindowPos(window_, nullptr, at.x, at.y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
    }

    // Answers for the windowed state: the frame and the menu bar are counted even while the form
    // is full screen.
    Size MaxClientSize() const override {
        const RECT area = work_area_of(window_);
        // Adjusting an empty rectangle leaves just the thickness of the frame.
        RECT frame{0, 0, 0, 0};
        AdjustWindowRectEx(&frame, kWindowedStyle, menu_ != nullptr, 0);
        const double ratio = DevicePixelRatio();
        const auto fit = [ratio](long device) {
            // Rounds down so that the result still fits: 1001 device pixels at a ratio of 1.5 are
            // 667.33, so 667. The tiny addition keeps a quotient that should be whole, but came
            // out a hair below, from losing a pixel. The max covers a frame that leaves no room.
            return std::max(0, static_cast<int>(std::floor(device / ratio + 1e-9)));
        };
        return {fit((area.right - area.left) - (frame.right - frame.left)),
                fit((area.bottom - area.top) - (frame.bottom - frame.top))};
    }

    // 96 DPI gives a ratio of 1, 144 DPI one of 1.5.
    double DevicePixelRatio() const override { return dpi_of(window_) / 96.0; }

    void SetFullScreen(bool full_screen) override {
        // A repeated call must stop here: it would save the full-screen placement over the
        // windowed one.
        if (full_screen == full_screen_)
            return;
        // Set before the calls of style() below, which read it.
        full_screen_ = full_screen;
        if (full_screen_) {
            // GetWindowPlacement needs the length. It is called before anything changes, and what
            // it saves includes whether the window was maximized.
            windowed_.length = sizeof windowed_;
            GetWindowPlacement(window_, &windowed_);
            MONITORINFO info{};
            info.cbSize = sizeof info;
            GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST), &info);
            ::SetMenu(window_, nullptr);
            SetWindowLongPtrW(window_, GWL_STYLE, style());
            // Covers the whole monitor, not just its work area. SWP_FRAMECHANGED has the system
            // recompute the frame, which it otherwise keeps cached across a change of style.
            SetWindowPos(window_, HWND_TOP, info.rcMonitor.left, info.rcMonitor.top,
                         info.rcMonitor.right - info.rcMonitor.left,
                         info.rcMonitor.bottom - info.rcMonitor.top,
                         SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
        } else {
            // Frame and menu return before the placement is restored. The last call moves and
            // sizes nothing; it only has the frame recomputed.
            SetWindowLongPtrW(window_, GWL_STYLE, style());
            ::SetMenu(window_, menu_);
            SetWindowPlacement(window_, &windowed_);
            SetWindowPos(window_, nullptr, 0, 0, 0, 0,
                         SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER |
                             SWP_FRAMECHANGED);
        }
    }

    void SetView(const SurfaceView& view) override {
        if (view == view_)
            return;
        view_ = view;
        ::InvalidateRect(window_, nullptr, FALSE);
    }

    void SetMenu(TMainMenu* menu) override {
        // The old menu goes first, as the lists are filled anew and command IDs start at one
        // again. A null menu leaves the window without a bar.
        drop_menu();
        if (menu != nullptr) {
            menu_ = CreateMenu();
            if (menu_ == nullptr)
                throw Exception("The menu bar cannot be created");
            for (int i = 0; i < menu->Items->Count(); ++i)
                add_item(menu_, menu->Items->Items(i));
            // A table cannot be made from no entries, so without shortcuts accelerators_ stays
            // null and TranslateShortcut answers false.
            if (!shortcuts_.empty())
                accelerators_ =
                    CreateAcceleratorTableW(shortcuts_.data(), static_cast<int>(shortcuts_.size()));
        }
        // In full screen the new bar is only kept; SetFullScreen attaches it on the way back.
        if (!full_screen_)
            ::SetMenu(window_, menu_);
    }

    void SetVisible(bool visible) override {
        // A window shown before it was ever resized tells its client area
        // first, as every later resize does.
        if (visible && !told_size_)
            report_size();
        ShowWindow(window_, visible ? SW_SHOW : SW_HIDE);
    }

    void Update(const TRect& area) override {
        // Maps an area of the surface through the view to client pixels and only marks it invalid.
        // The drawing waits for the next WM_PAINT.
        const Surface& surface = events_.ClientSurface();
        const TRect r = ClientAreaOf(view_, {surface.Width(), surface.Height()}, area);
        if (r.IsEmpty())
            return;
        const RECT device{r.Left, r.Top, r.Right, r.Bottom};
        ::InvalidateRect(window_, &device, FALSE);
    }

private:
    // A case that returns has dealt with the message; one that breaks also lets the system do its
    // default work.
    LRESULT handle(HWND window, UINT message, WPARAM w, LPARAM l) {
        switch (message) {
        case WM_SHOWWINDOW:
            return on_show_window(w != 0, l);
        case WM_SIZE:
            return on_size(w);
        case WM_DPICHANGED:
            return on_dpi_changed(*reinterpret_cast<const RECT*>(l));
        case WM_ERASEBKGND:
            return 1; // the paint covers every pixel
        case WM_PAINT:
            return on_paint();
        case WM_CLOSE:
            return on_close();
        // Menu picks and translated shortcuts both arrive here, with the same ID in the low word.
        case WM_COMMAND:
            return on_command(LOWORD(w));
        case WM_KEYDOWN:
            return on_key_down(w);
        case WM_SYSKEYDOWN:
            on_key_down(w);
            break; // Alt and F10 still reach the menu bar
        case WM_MOUSEWHEEL:
            return on_mouse_wheel(GET_WHEEL_DELTA_WPARAM(w));
        case WM_DROPFILES:
            return on_drop_files(reinterpret_cast<HDROP>(w));
        case WM_ENTERMENULOOP:
        case WM_ENTERSIZEMOVE:
            ModalLoopEntered();
            break;
        case WM_ENTERIDLE:
            ModalLoopIdle();
            break;
        default:
            break;
        }
        return DefWindowProcW(window, message, w, l);
    }

    LRESULT on_show_window(bool shown, LPARAM why) {
        // Shown by ShowWindow, not uncovered by a parent or restored.
        if (shown && why == 0)
            events_.Showing();
        return 0;
    }

    LRESULT on_size(WPARAM kind) {
        // A minimized window has an empty client area; the form keeps its last size instead.
        if (kind != SIZE_MINIMIZED)
            report_size();
        return 0;
    }

    LRESULT on_dpi_changed(const RECT& suggested) {
        // The system's size for the new DPI; the resize it makes reports the
        // new ratio with it.
        SetWindowPos(window_, nullptr, suggested.left, suggested.top,
                     suggested.right - suggested.left, suggested.bottom - suggested.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        // Reported by hand as well: if the window already has the suggested size no WM_SIZE comes,
        // yet the ratio has changed.
        report_size();
        return 0;
    }

    LRESULT on_paint() {
        PAINTSTRUCT paint{};
        const HDC dc = BeginPaint(window_, &paint);
        if (dc == nullptr)
            return 0;
        // The form draws before its surface is read, so the size and pixels used below are those
        // after the drawing.
        events_.Paint();
        const Surface& surface = events_.ClientSurface();
        const Size size{surface.Width(), surface.Height()};
        if (!view_.part.IsEmpty()) {
            const HBRUSH brush = CreateSolidBrush(colorref_of(view_.background));
            FillRect(dc, &paint.rcPaint, brush);
            DeleteObject(brush);
        }
        // The whole blocks that cover the invalid area; the system clips
        // them to it.
        const TRect source = SurfaceAreaOf(view_, size, rect_of(paint.rcPaint));
        if (!source.IsEmpty()) {
            const TRect target = ClientAreaOf(view_, size, source);
            // A top-down DIB of just the source's rows, so that the source
            // rectangle starts at its first row whatever the DIB's direction.
            BITMAPINFO info{};
            info.bmiHeader.biSize = sizeof info.bmiHeader;
            // The full surface width is given, as it sets the step from row to row, and
            // source.Left picks the first column. For source rows 100 to 150 the height is -50,
            // the minus meaning top-down, and rows points at pixel 100 * width. Rows of 32-bit
            // pixels have no padding.
            info.bmiHeader.biWidth = size.width;
            info.bmiHeader.biHeight = -source.Height();
            info.bmiHeader.biPlanes = 1;
            info.bmiHeader.biBitCount = 32;
            info.bmiHeader.biCompression = BI_RGB;
            const std::uint32_t* rows =
                surface.Pixels() + static_cast<std::size_t>(source.Top) * size.width;
            // Pixels are repeated or dropped, not blended, so an enlarged surface keeps hard
            // edges.
            SetStretchBltMode(dc, COLORONCOLOR);
            StretchDIBits(dc, target.Left, target.Top, target.Width(), target.Height(), source.Left,
                          0, source.Width(), source.Height(), rows, &info, DIB_RGB_COLORS, SRCCOPY);
        }
        EndPaint(window_, &paint);
        return 0;
    }

    LRESULT on_close() {
        // The form decides; the window lives on until the form lets it go.
        if (events_.CloseRequested())
            ShowWindow(window_, SW_HIDE);
        // DefWindowProcW would destroy the window on WM_CLOSE, so it is not called; the destructor
        // does that.
        return 0;
    }

    LRESULT on_command(WORD id) {
        // IDs count from one, so ID 3 is items_[2]. Zero and numbers past the list are ignored.
        if (id >= 1 && id <= items_.size())
            events_.MenuItemChosen(items_[id - 1]);
        return 0;
    }

    LRESULT on_key_down(WPARAM key) {
        events_.KeyDown(static_cast<unsigned short>(key), modifiers_held());
        return 0;
    }

    LRESULT on_mouse_wheel(int delta) {
        events_.MouseWheel(delta, modifiers_held());
        return 0;
    }

    LRESULT on_drop_files(HDROP drop) {
        // The shell's own handle: the form reads it and frees it.
        events_.DropReceived(drop);
        return 0;
    }

    void report_size() {
        if (!created_)
            return;
        RECT client{};
        GetClientRect(window_, &client);
        const double ratio = DevicePixelRatio();
        // Set before the call, so that a handler that shows the window gets no second report from
        // SetVisible.
        told_size_ = true;
        events_.Resized(WindowPixels(client.right - client.left, ratio),
                        WindowPixels(client.bottom - client.top, ratio));
    }

    Size outer_size() const {
        RECT outer{};
        GetWindowRect(window_, &outer);
        const double ratio = DevicePixelRatio();
        return {WindowPixels(outer.right - outer.left, ratio),
                WindowPixels(outer.bottom - outer.top, ratio)};
    }

    DWORD style() const {
        // Starts from the present style, so bits outside the windowed ones, such as WS_VISIBLE,
        // are kept.
        const auto now = static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_STYLE));
        return full_screen_ ? (now & ~kWindowedStyle) : (now | kWindowedStyle);
    }

    bool has_menu_bar() const { return menu_ != nullptr && !full_screen_; }

    // Adds an item and, by recursion, everything below it. An item with children gets no command
    // ID, as it only opens its submenu.
    void add_item(HMENU into, TMenuItem* item) {
        std::wstring text = WideFromUtf8(item->Caption.view());
        if (item->Count() > 0) {
            const HMENU submenu = CreatePopupMenu();
            if (submenu == nullptr)
                throw Exception("A menu cannot be created");
            for (int i = 0; i < item->Count(); ++i)
                add_item(submenu, item->Items(i));
            // Once appended, the submenu belongs to its parent, and destroying the bar frees it
            // too.
            AppendMenuW(into, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(submenu),
                        text.c_str());
            return;
        }
        if (text == L"-") {
            AppendMenuW(into, MF_SEPARATOR, 0, nullptr);
            return;
        }
        items_.push_back(item);
        // Taken after the push, so the first leaf gets 1 and zero stays unused.
        const auto id = static_cast<WORD>(items_.size());
        if (const KeyStroke stroke = DecodeShortCut(item->ShortCut); stroke.key != Key::None) {
            if (const std::wstring shown = shortcut_text(stroke); !shown.empty())
                text += L"\t" + shown;
            // With FVIRTKEY the table matches virtual keys instead of characters; the modifier
            // flags count only with it.
            BYTE flags = FVIRTKEY;
            flags |= stroke.ctrl ? FCONTROL : 0;
            flags |= stroke.shift ? FSHIFT : 0;
            flags |= stroke.alt ? FALT : 0;
            shortcuts_.push_back({flags, VirtualKeyOf(stroke.key), id});
        }
        AppendMenuW(into, MF_STRING, id, text.c_str());
    }

    void drop_menu() {
        // In full screen the bar is not attached, so there is nothing to detach. The fields are
        // cleared below so that a second call does not free the same handles again.
        if (window_ != nullptr && !full_screen_)
            ::SetMenu(window_, nullptr);
        if (menu_ != nullptr)
            DestroyMenu(menu_);
        if (accelerators_ != nullptr)
            DestroyAcceleratorTable(accelerators_);
        menu_ = nullptr;
        accelerators_ = nullptr;
        items_.clear();
        shortcuts_.clear();
    }

    WindowEvents& events_;
    HWND window_ = nullptr;
    bool created_ = false;
    bool told_size_ = false;
    SurfaceView view_;
    // Held here too because in full screen the window itself has no menu.
    HMENU menu_ = nullptr;
    HACCEL accelerators_ = nullptr;
    // The leaf items by command ID less one, and their shortcuts.
    std::vector<TMenuItem*> items_;
    std::vector<ACCEL> shortcuts_;
    bool full_screen_ = false;
    // Meaningful only while full_screen_ is set: the placement to go back to.
    WINDOWPLACEMENT windowed_{};
};

} // namespace

std::wstring WideFromUtf8(std::string_view utf8) {
    // MultiByteToWideChar treats a size of zero as an error, so empty text is answered here.
    if (utf8.empty())
        return {};
    const int size = static_cast<int>(utf8.size());
    // The first call only measures. The size is passed, so the text needs no null at its end and
    // none is counted: the three bytes of a euro sign give a length of 1.
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(std::max(length, 0)), L'\0');
    if (length > 0)
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length);
    return wide;
}

void RegisterFormWindowClass(HINSTANCE instance) {
    g_instance = instance;
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    // No CS_HREDRAW or CS_VREDRAW: a resize repaints only what it uncovers.
    window_class.lpfnWndProc = FormWindow::Procedure;
    window_class.hInstance = instance;
    window_class.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    window_class.lpszClassName = kClassName;
    // A class that is already registered is accepted, so a repeated call does not fail.
    if (RegisterClassExW(&window_class) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        throw Exception("The window class cannot be registered");
}

void SetFormWindowIcon(HICON icon) { g_icon = icon; }

std::unique_ptr<NativeWindow> CreateWin32Window(WindowEvents& events) {
    return std::make_unique<FormWindow>(events);
}

bool TranslateFormShortcut(MSG& message) {
    // Messages posted to the thread have no window, and so no form.
    if (message.hwnd == nullptr)
        return false;
    // Keys go to the window with the focus, which may be a child; the shortcuts belong to its
    // top-level window.
    const HWND root = GetAncestor(message.hwnd, GA_ROOT);
    wchar_t name[64] = L"";
    // Only windows of this class hold a FormWindow in their user data; elsewhere it could be
    // anything, so the name is checked before the cast.
    if (root == nullptr || GetClassNameW(root, name, 64) == 0 ||
        std::wstring_view(name) != kClassName)
        return false;
    auto* window = reinterpret_cast<FormWindow*>(GetWindowLongPtrW(root, GWLP_USERDATA));
    return window != nullptr && window->TranslateShortcut(message);
}

} // namespace host
