// What a form needs of a real window and of the toolkit that runs it, and
// what a window tells its form. The backends (platform/qt, platform/win32,
// platform/headless) implement the window side; the program's entry chooses
// one.
#pragma once

#include "rtl/ansi_string.h"
#include "rtl/canvas.h"
#include "vcl/classes.h"
#include "vcl/icon.h"
#include "win/shell.h"
#include "win/win_types.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TMainMenu;
class TMenuItem;

namespace host {

// How a window shows its form's surface, which holds the form's pixels at 1x:
// every surface pixel as a block x block square of the screen's device
// pixels, never smoothed. With part empty, the whole surface from the client
// area's top-left corner. Otherwise only that part of it, its top-left corner
// at (left, top) device pixels of the client area, and the rest of the client
// area in background.
struct SurfaceView {
    int block = 1;
    TRect part;
    int left = 0;
    int top = 0;
    std::uint32_t background = 0;
    friend bool operator==(const SurfaceView&, const SurfaceView&) = default;
};

// The side of a picture pixel's block, in device pixels, at factor zoom on a
// screen of ratio device pixels per window pixel: one whole number for every
// pixel, so that at a ratio of 1.5 no column is wider than the next.
int BlockSize(int zoom, double ratio);
// The device pixels that window pixels cover, as the toolkit rounds them, and
// the fewest window pixels that cover device pixels.
int DevicePixels(int window_pixels, double ratio);
int WindowPixels(int device_pixels, double ratio);

// Where the view shows that area of a surface of that size, in the client
// area's device pixels; empty when it does not show it.
TRect ClientAreaOf(const SurfaceView& view, const Size& surface, const TRect& area);
// The smallest area of the surface whose blocks cover that part of the client
// area (in device pixels).
TRect SurfaceAreaOf(const SurfaceView& view, const Size& surface, const TRect& client_area);

// A window's reports to its form. The form handles each inside the event
// boundary, so no exception reaches the toolkit's own frames.
class WindowEvents {
public:
    // Before the first paint of a window that is being shown.
    virtual void Showing() = 0;
    virtual void Resized(int client_width, int client_height) = 0;
    // Erases what was invalidated and fires OnPaint; the surface then holds
    // what the window must show.
    virtual void Paint() = 0;
    // True when the form lets itself be closed.
    virtual bool CloseRequested() = 0;
    virtual void MenuItemChosen(TMenuItem* item) = 0;
    // A key that no menu shortcut took: its virtual-key code and modifiers.
    virtual void KeyDown(unsigned short key, TShiftState shift) = 0;
    // The wheel turned by delta, in 120ths of a notch (positive away from the
    // user), with these modifiers held.
    virtual void MouseWheel(int delta, TShiftState shift) = 0;
    // A button pressed at (x, y) of the client area, in the window's pixels;
    // double_click for the second press of a double click.
    virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y,
                           bool double_click) = 0;
    // The user moved the vertical scroll bar to position.
    virtual void VerticalScrolled(int position) = 0;
    virtual void FilesDropped(std::vector<std::string> names) = 0;
    // A drop handle the system made (on Windows the shell's, with
    // WM_DROPFILES): the form's WM_DROPFILES gets this very handle.
    virtual void DropReceived(HDROP drop) = 0;
    // The client area's pixels.
    virtual const Surface& ClientSurface() const = 0;

protected:
    ~WindowEvents() = default;
};

// A form's window, as the chosen toolkit makes it.
class NativeWindow {
public:
    virtual ~NativeWindow() = default;
    NativeWindow(const NativeWindow&) = delete;
    NativeWindow& operator=(const NativeWindow&) = delete;
    // The handle the Win32 calls know the window by: on Windows the system's,
    // elsewhere the stand-in of win/window_host.h.
    virtual HWND Handle() = 0;
    virtual void SetCaption(const AnsiString& caption) = 0;
    // Outer geometry: the whole window with its menu bar.
    virtual void SetBounds(int left, int top, int width, int height) = 0;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    // Resizes the window so that its client area has this size; it moves only
    // as far as it must to stay on the screen.
    virtual void SetClientSize(int width, int height) = 0;
    // The largest client area the window can have on its screen outside full
    // screen: the screen's available area less the window's frame and menu bar.
    virtual Size MaxClientSize() const = 0;
    // Device pixels per window pixel on the window's screen (1.5 at 150 %).
    // When it changes the window reports a resize.
    virtual double DevicePixelRatio() const = 0;
    // Full screen, as the window manager makes it, without the menu bar;
    // leaving it restores the window's size and place.
    virtual void SetFullScreen(bool full_screen) = 0;
    // How the client area shows the surface from now on.
    virtual void SetView(const SurfaceView& view) = 0;
    // A vertical scroll bar beside the client area, which it narrows, over
    // range units of which page show from position on; a range of 0 takes
    // it away. A range no larger than the page shows it disabled.
    virtual void SetVerticalScrollBar(int range, int page, int position) = 0;
    // Rebuilds the menu bar from the menu's items; null removes it.
    virtual void SetMenu(TMainMenu* menu) = 0;
    virtual void SetVisible(bool visible) = 0;
    // That part of the surface changed, or must be painted: show it soon.
    virtual void Update(const TRect& area) = 0;

protected:
    NativeWindow() = default;
};

// One entry of a dialog's filter: the label shows its patterns in parentheses
// at its end ("Text (*.a *.b)"), as desktops show filters; a text that
// already ends so is kept as it stands.
struct FileFilter {
    std::string label;
    std::vector<std::string> patterns;
    friend bool operator==(const FileFilter&, const FileFilter&) = default;
};

struct OpenDialogRequest {
    std::vector<FileFilter> filters;
    std::string file_name; // bytes; where the dialog opens
};

// A call the event loop makes once it has handled the events that have come
// by then, a held key's repeats among them. Requests made before it runs
// make one call; destroying it takes back a request.
class IdleCall {
public:
    virtual ~IdleCall() = default;
    virtual void Request() = 0;
};

// How long watched files must be left alone before a change is told: a pair
// being replaced is then told of once, after both of its files.
inline constexpr int kFileQuietMilliseconds = 100;
// The longest a change waits to be told, from the first of a burst: files
// that never rest are still told of, as they are at that moment.
inline constexpr int kFileChangeCeilingMilliseconds = 1000;

// When the changes a watch hears of are told, on a backend's clock in
// milliseconds: kFileQuietMilliseconds after the last change of a burst, and
// at the latest kFileChangeCeilingMilliseconds after its first. The backends
// pass on what the system reports and wake it when Due.
class QuietTime {
public:
    // A change, heard of at now.
    void Changed(long now);
    // When the changes heard of are to be told; nothing when none wait.
    std::optional<long> Due() const;
    // True, once, when now has reached Due: the burst is then over.
    bool Take(long now);
    // Forgets the changes heard of.
    void Clear() { first_.reset(); }

private:
    std::optional<long> first_;
    long last_ = 0;
};

// Tells of changes to files on disk: once one of the files watched has been
// written, replaced, made or removed, the event loop makes the watch's call
// when QuietTime says. Watching only reads. Destroying the watch ends it.
class FileWatch {
public:
    virtual ~FileWatch() = default;
    // These files from now on, in place of those before; none ends the watch.
    virtual void Watch(const std::vector<std::string>& paths) = 0;
    // Why the system gives no watch on some of them, in a few words; empty
    // when it watches them all.
    virtual std::string Trouble() const = 0;
};

// Who the program is, as its entry tells the application before the toolkit
// starts: the title of its message boxes and of what it says on standard
// error, the name the desktop knows it by (its launcher's file name, the
// window class on X11, the app ID on Wayland), and its version.
struct ApplicationIdentity {
    std::string title;
    std::string desktop_name;
    std::string version;
};

class Toolkit {
public:
    virtual ~Toolkit() = default;
    // Application->Initialize: once per process, before any window.
    virtual void Start(const ApplicationIdentity& identity) = 0;
    virtual void SetApplicationIcon(const IconImage& icon) = 0;
    virtual std::unique_ptr<NativeWindow> CreateNativeWindow(WindowEvents& events) = 0;
    virtual void RunMessageLoop() = 0;
    virtual void QuitMessageLoop() = 0;
    virtual void ShowErrorBox(const AnsiString& title, const AnsiString& message) = 0;
    // The chosen name as bytes, or nothing when the user cancelled.
    virtual std::optional<std::string> RunOpenDialog(const OpenDialogRequest& request) = 0;
    // Puts an image on the system's clipboard, pixel for pixel.
    virtual void SetClipboardImage(const Surface& image) = 0;
    virtual std::unique_ptr<IdleCall> CreateIdleCall(std::function<void()> call) = 0;
    virtual std::unique_ptr<FileWatch> CreateFileWatch(std::function<void()> changed) = 0;
};

// The toolkit the application runs on, which the entry chooses through
// InitApplication (forms.h). CurrentToolkit throws Exception when there is none.
void SetToolkit(std::unique_ptr<Toolkit> toolkit);
Toolkit& CurrentToolkit();

} // namespace host
