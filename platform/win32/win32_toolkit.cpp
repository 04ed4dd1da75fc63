// The toolkit on plain Win32: the message loop with its idle calls and file
// watches, message boxes, the common Open dialog, the clipboard, the
// system colours and text. While a modal loop of the system's runs (a menu
// tracked, the window moved or sized, a message box or the dialog), it is
// that loop that finds the queue empty, and it knows nothing of ours: a
// timer of the toolkit's own window then does what our loop does when
// nothing waits.
#include "win32/win32_toolkit.h"

#include "rtl/file_changes.h"
#include "win32/win32_text_renderer.h"
#include "win32/win32_window.h"

#include <commdlg.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace host {

namespace {

std::uint32_t win32_system_color(int index) {
    const COLORREF c = GetSysColor(index);
    return static_cast<std::uint32_t>(GetRValue(c)) << 16 |
           static_cast<std::uint32_t>(GetGValue(c)) << 8 | GetBValue(c);
}

// The common dialogs' DLL, and the printing ones it brings with it, are
// loaded when the Open dialog is first asked for: linked in, Windows would
// load them before the first frame, which they would delay by a fifth.
// Only from the system's folder, so that no file beside the program stands
// in for it.
using OpenFileNameCall = BOOL(WINAPI*)(LPOPENFILENAMEA);
OpenFileNameCall open_file_name_call() {
    static const auto call = [] {
        const HMODULE dll = LoadLibraryExW(L"comdlg32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        const FARPROC proc = dll != nullptr ? GetProcAddress(dll, "GetOpenFileNameA") : nullptr;
        // Through void(*)(), the one pointer type a function pointer converts
        // to and from without a warning.
        return reinterpret_cast<OpenFileNameCall>(reinterpret_cast<void (*)()>(proc));
    }();
    return call;
}

// The dialog's filter: each label and its patterns, joined by ';', ended by
// a zero byte each, and the list by one more.
std::string dialog_filter(const std::vector<FileFilter>& filters) {
    std::string filter;
    for (const FileFilter& f : filters) {
        std::string patterns;
        for (const std::string& pattern : f.patterns)
            patterns += (patterns.empty() ? "" : ";") + pattern;
        if (patterns.empty())
            continue;
        filter += f.label + '\0' + patterns + '\0';
    }
    return filter + '\0';
}

class Win32IdleCall;
class Win32FileWatch;
class Win32Toolkit;

// The toolkit of this process, for the form windows' reports of modal loops.
Win32Toolkit* g_toolkit = nullptr;

// How often the timer looks while a modal loop runs: well inside the quiet
// time, so that changes are told about as soon as from our own loop.
constexpr UINT kModalTickMilliseconds = 20;
constexpr UINT_PTR kModalTimer = 1;

class Win32Toolkit final : public Toolkit {
public:
    ~Win32Toolkit() override {
        SetSystemColorResolver(nullptr);
        SetTextRenderer(nullptr);
        if (g_toolkit == this)
            g_toolkit = nullptr;
        if (own_window_ != nullptr)
            DestroyWindow(own_window_);
        if (icon_ != nullptr)
            DestroyIcon(icon_);
    }

    void Start(const ApplicationIdentity&) override {
        if (started_)
            return;
        started_ = true;
        const HINSTANCE instance = GetModuleHandleW(nullptr);
        RegisterFormWindowClass(instance);
        // A window of the toolkit's own owns what it puts on the clipboard
        // (a clipboard opened for no window cannot be given data), and has
        // the timer that serves modal loops: every modal loop dispatches
        // what is sent to a window, where a thread's own timer may be lost.
        own_window_ = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                      instance, nullptr);
        SetSystemColorResolver(win32_system_color);
        g_toolkit = this;
        text_renderer_ = CreateWin32TextRenderer();
        SetTextRenderer(text_renderer_.get());
    }

    void SetApplicationIcon(const IconImage& icon) override {
        // A 32-bit colour bitmap with its alpha, and a mask the system
        // ignores where there is alpha.
        BITMAPV5HEADER header{};
        header.bV5Size = sizeof header;
        header.bV5Width = icon.width;
        header.bV5Height = -icon.height;
        header.bV5Planes = 1;
        header.bV5BitCount = 32;
        header.bV5Compression = BI_BITFIELDS;
        header.bV5RedMask = 0x00FF0000;
        header.bV5GreenMask = 0x0000FF00;
        header.bV5BlueMask = 0x000000FF;
        header.bV5AlphaMask = 0xFF000000;
        void* bits = nullptr;
        const HDC screen = GetDC(nullptr);
        const HBITMAP color = CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header),
                                               DIB_RGB_COLORS, &bits, nullptr, 0);
        ReleaseDC(nullptr, screen);
        const HBITMAP mask = CreateBitmap(icon.width, icon.height, 1, 1, nullptr);
        if (color != nullptr && mask != nullptr && bits != nullptr) {
            std::memcpy(bits, icon.argb.data(), icon.argb.size() * sizeof icon.argb[0]);
            ICONINFO info{TRUE, 0, 0, mask, color};
            if (const HICON made = CreateIconIndirect(&info); made != nullptr) {
                if (icon_ != nullptr)
                    DestroyIcon(icon_);
                icon_ = made;
                SetFormWindowIcon(icon_);
            }
        }
        if (color != nullptr)
            DeleteObject(color);
        if (mask != nullptr)
            DeleteObject(mask);
    }

    std::unique_ptr<NativeWindow> CreateNativeWindow(WindowEvents& events) override {
        if (!started_)
            throw Exception("The application has not been initialised");
        return CreateWin32Window(events);
    }

    void RunMessageLoop() override {
        for (;;) {
            MSG message{};
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                if (message.message == WM_QUIT)
                    return;
                if (!TranslateFormShortcut(message)) {
                    TranslateMessage(&message);
                    DispatchMessageW(&message);
                }
                // Back in our loop, so any modal loop it started has ended.
                end_modal();
            }
            // Nothing waits, a held key's repeats included: the idle calls'
            // turn, one at a time, each followed by what came meanwhile.
            if (run_one_idle_call())
                continue;
            if (tell_one_file_watch())
                continue;
            wait();
        }
    }

    void QuitMessageLoop() override { PostQuitMessage(0); }

    void ShowErrorBox(const AnsiString& title, const AnsiString& message) override {
        // Both are bytes in the system code page, as the ANSI call reads them.
        const bool was_modal = modal_;
        BeginModal();
        MessageBoxA(GetActiveWindow(), message.c_str(), title.c_str(), MB_OK | MB_ICONERROR);
        if (!was_modal)
            end_modal();
    }

    std::optional<std::string> RunOpenDialog(const OpenDialogRequest& request) override {
        const std::string filter = dialog_filter(request.filters);
        // Room for far more than the ANSI file calls take: a name too long
        // for them comes back, and fails to load as a missing file does.
        std::vector<char> name(32768, '\0');
        if (request.file_name.size() < name.size())
            std::copy(request.file_name.begin(), request.file_name.end(), name.begin());
        OPENFILENAMEA dialog{};
        dialog.lStructSize = sizeof dialog;
        dialog.hwndOwner = GetActiveWindow();
        dialog.lpstrFilter = filter.size() > 1 ? filter.c_str() : nullptr;
        dialog.nFilterIndex = 1;
        dialog.lpstrFile = name.data();
        dialog.nMaxFile = static_cast<DWORD>(name.size());
        // Neither the file nor its folder has to exist, and the current
        // folder stays, so that relative names keep meaning what they meant.
        dialog.Flags = OFN_HIDEREADONLY | OFN_EXPLORER | OFN_NOCHANGEDIR;
        const OpenFileNameCall get_open_file_name = open_file_name_call();
        if (get_open_file_name == nullptr)
            throw Exception("The Open dialog is not available");
        const bool was_modal = modal_;
        BeginModal();
        const BOOL chosen = get_open_file_name(&dialog);
        if (!was_modal)
            end_modal();
        if (chosen == 0)
            return std::nullopt;
        return std::string(name.data());
    }

    void SetClipboardImage(const Surface& image) override {
        // CF_DIB: a bottom-up 32-bit DIB, its header and its rows in one
        // block of movable memory, which the clipboard takes over.
        const auto width = static_cast<std::size_t>(image.Width());
        const auto height = static_cast<std::size_t>(image.Height());
        const std::size_t row_bytes = width * 4;
        const HGLOBAL memory =
            GlobalAlloc(GMEM_MOVEABLE, sizeof(BITMAPINFOHEADER) + row_bytes * height);
        if (memory == nullptr)
            throw EOutOfResources("Not enough memory for the clipboard");
        auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(memory));
        if (header == nullptr) {
            GlobalFree(memory);
            throw EOutOfResources("Not enough memory for the clipboard");
        }
        *header = {};
        header->biSize = sizeof *header;
        header->biWidth = image.Width();
        header->biHeight = image.Height();
        header->biPlanes = 1;
        header->biBitCount = 32;
        header->biCompression = BI_RGB;
        auto* rows = reinterpret_cast<unsigned char*>(header + 1);
        for (std::size_t y = 0; y < height; ++y)
            std::memcpy(rows + (height - 1 - y) * row_bytes, image.Pixels() + y * width, row_bytes);
        GlobalUnlock(memory);
        if (OpenClipboard(own_window_) == 0) {
            GlobalFree(memory);
            throw Exception("The clipboard is in use by another program");
        }
        EmptyClipboard();
        const bool taken = SetClipboardData(CF_DIB, memory) != nullptr;
        CloseClipboard();
        if (!taken) {
            GlobalFree(memory);
            throw Exception("The clipboard did not take the picture");
        }
    }

    std::unique_ptr<IdleCall> CreateIdleCall(std::function<void()> call) override;

    std::unique_ptr<FileWatch> CreateFileWatch(std::function<void()> changed) override;

    // A modal loop of the system's begins: until our loop has control again,
    // the timer serves the idle calls and the file watches.
    void BeginModal() {
        if (modal_ || own_window_ == nullptr)
            return;
        modal_ = SetTimer(own_window_, kModalTimer, kModalTickMilliseconds, on_modal_tick) != 0;
    }
    // What our loop does when it finds nothing waiting, for as long as
    // nothing does.
    void ServeIdle() {
        for (;;) {
            // A timer's turn comes only when nothing else waits, so its
            // own message does not count as waiting.
            if (HIWORD(GetQueueStatus(QS_ALLINPUT & ~QS_TIMER)) != 0)
                return;
            if (run_one_idle_call())
                continue;
            take_file_changes();
            if (!tell_one_file_watch())
                return;
        }
    }

private:
    friend class Win32IdleCall;
    friend class Win32FileWatch;

    static void CALLBACK on_modal_tick(HWND, UINT, UINT_PTR, DWORD) {
        if (g_toolkit != nullptr)
            g_toolkit->ServeIdle();
    }
    void end_modal() {
        if (!modal_)
            return;
        KillTimer(own_window_, kModalTimer);
        modal_ = false;
    }

    bool run_one_idle_call();
    // Takes what the system has told the watches, without waiting.
    void take_file_changes();
    // Makes the call of one watch whose quiet time is over; false when none.
    bool tell_one_file_watch();
    // Until a message comes, a watch hears of a change, or the first quiet
    // time falls due.
    void wait();

    bool started_ = false;
    bool modal_ = false;
    HWND own_window_ = nullptr;
    std::unique_ptr<TextRenderer> text_renderer_;
    HICON icon_ = nullptr;
    std::deque<Win32IdleCall*> idle_;
    std::vector<Win32FileWatch*> watches_;
};

class Win32IdleCall final : public IdleCall {
public:
    Win32IdleCall(Win32Toolkit& toolkit, std::function<void()> call)
        : toolkit_(toolkit), call_(std::move(call)) {}
    ~Win32IdleCall() override { std::erase(toolkit_.idle_, this); }
    void Request() override {
        if (std::find(toolkit_.idle_.begin(), toolkit_.idle_.end(), this) == toolkit_.idle_.end())
            toolkit_.idle_.push_back(this);
    }

private:
    friend class Win32Toolkit;
    Win32Toolkit& toolkit_;
    std::function<void()> call_;
};

bool Win32Toolkit::run_one_idle_call() {
    if (idle_.empty())
        return false;
    // A copy: the call may end its own object.
    const std::function<void()> call = idle_.front()->call_;
    idle_.pop_front();
    call();
    return true;
}

std::unique_ptr<IdleCall> Win32Toolkit::CreateIdleCall(std::function<void()> call) {
    return std::make_unique<Win32IdleCall>(*this, std::move(call));
}

// The milliseconds of the quiet times, on a clock that never goes back.
long watch_clock() { return static_cast<long>(GetTickCount64()); }

// The system's reports are waited for on the watch's event in the message
// loop and go to the quiet time, which the wait's timeout wakes when due.
class Win32FileWatch final : public FileWatch {
public:
    Win32FileWatch(Win32Toolkit& toolkit, std::function<void()> changed)
        : toolkit_(toolkit), changed_(std::move(changed)) {
        toolkit_.watches_.push_back(this);
    }
    ~Win32FileWatch() override { std::erase(toolkit_.watches_, this); }
    void Watch(const std::vector<std::string>& paths) override {
        changes_.Watch(paths);
        quiet_.Clear();
    }
    std::string Trouble() const override { return changes_.Trouble(); }

private:
    friend class Win32Toolkit;
    void take() {
        if (changes_.TakeChanges())
            quiet_.Changed(watch_clock());
    }

    Win32Toolkit& toolkit_;
    std::function<void()> changed_;
    FileChanges changes_;
    QuietTime quiet_;
};

std::unique_ptr<FileWatch> Win32Toolkit::CreateFileWatch(std::function<void()> changed) {
    return std::make_unique<Win32FileWatch>(*this, std::move(changed));
}

bool Win32Toolkit::tell_one_file_watch() {
    const long now = watch_clock();
    for (Win32FileWatch* watch : watches_)
        if (watch->quiet_.Take(now)) {
            // A copy: the call may end its own watch.
            const std::function<void()> changed = watch->changed_;
            changed();
            return true;
        }
    return false;
}

void Win32Toolkit::take_file_changes() {
    // A copy: a watch told of may end another.
    const std::vector<Win32FileWatch*> watches = watches_;
    for (Win32FileWatch* watch : watches)
        if (HANDLE event = watch->changes_.Event();
            event != nullptr && WaitForSingleObject(event, 0) == WAIT_OBJECT_0)
            watch->take();
}

void Win32Toolkit::wait() {
    std::vector<HANDLE> events;
    std::vector<Win32FileWatch*> owners;
    DWORD timeout = INFINITE;
    const long now = watch_clock();
    for (Win32FileWatch* watch : watches_) {
        if (HANDLE event = watch->changes_.Event(); event != nullptr) {
            events.push_back(event);
            owners.push_back(watch);
        }
        if (const std::optional<long> due = watch->quiet_.Due())
            timeout = std::min(timeout, static_cast<DWORD>(std::max(*due - now, 0L)));
    }
    // The wait takes so many handles besides the queue; watches past them
    // are heard of when another wakes the loop.
    if (events.size() > MAXIMUM_WAIT_OBJECTS - 1) {
        events.resize(MAXIMUM_WAIT_OBJECTS - 1);
        owners.resize(events.size());
    }
    const DWORD woken =
        MsgWaitForMultipleObjectsEx(static_cast<DWORD>(events.size()), events.data(), timeout,
                                    QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    if (woken >= WAIT_OBJECT_0 && woken < WAIT_OBJECT_0 + events.size())
        owners[woken - WAIT_OBJECT_0]->take();
}

} // namespace

std::unique_ptr<Toolkit> CreateWin32Toolkit() { return std::make_unique<Win32Toolkit>(); }

void ModalLoopEntered() {
    if (g_toolkit != nullptr)
        g_toolkit->BeginModal();
}

void ModalLoopIdle() {
    if (g_toolkit == nullptr)
        return;
    g_toolkit->BeginModal();
    g_toolkit->ServeIdle();
}

} // namespace host
