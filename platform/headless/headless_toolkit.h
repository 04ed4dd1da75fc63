// An in-memory window backend of ours: windows are surfaces in memory, and
// what a user would do comes from a script the test writes. Posted events are
// delivered in order; before each one, and at the end, every window paints
// what was invalidated, one paint for everything pending, as a real toolkit
// merges its updates. Idle calls run whenever no event is left. Files change
// and time passes only when the script says so.
#pragma once

#include "vcl/menus.h"
#include "vcl/toolkit.h"
#include "win/window_host.h"

#include <deque>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace host {

class HeadlessWindow;
class HeadlessIdleCall;
class HeadlessFileWatch;

class HeadlessToolkit final : public Toolkit {
public:
    // Its windows must be gone before it goes.
    HeadlessToolkit() = default;
    HeadlessToolkit(const HeadlessToolkit&) = delete;
    HeadlessToolkit& operator=(const HeadlessToolkit&) = delete;

    void Post(std::function<void()> event) { events_.push_back(std::move(event)); }
    // Answers for the next open dialogs, in order; a dialog with no answer
    // left is cancelled.
    void AnswerOpenDialog(std::optional<std::string> answer) {
        answers_.push_back(std::move(answer));
    }
    // What happens on disk: the watches that hold one of these files see it
    // change now. Posted to the queue.
    void ChangeFiles(std::vector<std::string> paths);
    // Time passing: what falls due meanwhile (a watch's quiet time) runs,
    // in its turn. Posted to the queue.
    void PassTime(int milliseconds);
    // From now on every watch answers Trouble with why, as where the system
    // gives no watch.
    void SetWatchTrouble(std::string why) { watch_trouble_ = std::move(why); }
    // Delivers the posted events, paints and runs the idle calls, until
    // nothing is left.
    void ProcessEvents();

    bool Started() const { return started_; }
    const ApplicationIdentity& Identity() const { return identity_; }
    const IconImage& ApplicationIcon() const { return icon_; }
    const std::vector<OpenDialogRequest>& Dialogs() const { return dialogs_; }
    const std::vector<std::pair<std::string, std::string>>& ErrorBoxes() const {
        return error_boxes_;
    }
    // The last message loop ended because the script ran out, not by a quit.
    bool RanDry() const { return ran_dry_; }
    // The screen the windows are on, 1024 x 768 unless set, and the part of
    // it that windows may take (all of it unless set).
    void SetScreen(int width, int height, const TRect& available);
    Size ScreenSize() const { return screen_; }
    const TRect& AvailableArea() const { return available_; }
    // Device pixels per window pixel, 1 unless set: a window's Screen() holds
    // its client area in device pixels. Set it before windows are shown.
    void SetDevicePixelRatio(double ratio) { ratio_ = ratio; }
    double DevicePixelRatio() const { return ratio_; }
    // Every image put on the clipboard, in order.
    const std::vector<Surface>& ClipboardImages() const { return clipboard_; }
    // The files all watches hold, in the order they were given.
    std::vector<std::string> WatchedFiles() const;

    void Start(const ApplicationIdentity& identity) override {
        started_ = true;
        identity_ = identity;
    }
    void SetApplicationIcon(const IconImage& icon) override { icon_ = icon; }
    std::unique_ptr<NativeWindow> CreateNativeWindow(WindowEvents& events) override;
    void RunMessageLoop() override;
    void QuitMessageLoop() override { quit_ = true; }
    void ShowErrorBox(const AnsiString& title, const AnsiString& message) override {
        error_boxes_.emplace_back(title.str(), message.str());
    }
    std::optional<std::string> RunOpenDialog(const OpenDialogRequest& request) override;
    void SetClipboardImage(const Surface& image) override { clipboard_.push_back(image); }
    std::unique_ptr<IdleCall> CreateIdleCall(std::function<void()> call) override;
    std::unique_ptr<FileWatch> CreateFileWatch(std::function<void()> changed) override;

private:
    friend class HeadlessWindow;
    friend class HeadlessIdleCall;
    friend class HeadlessFileWatch;
    bool paint_windows();
    // False when the script ran out before a quit.
    bool run(bool until_quit);

    std::deque<std::function<void()>> events_;
    std::deque<std::optional<std::string>> answers_;
    std::vector<HeadlessWindow*> windows_;
    std::deque<HeadlessIdleCall*> idle_; // requested, in order
    std::vector<HeadlessFileWatch*> watches_;
    long now_ = 0; // milliseconds of the script's time
    std::string watch_trouble_;
    std::vector<OpenDialogRequest> dialogs_;
    std::vector<std::pair<std::string, std::string>> error_boxes_;
    IconImage icon_;
    Size screen_{1024, 768};
    TRect available_ = Rect(0, 0, 1024, 768);
    double ratio_ = 1;
    std::vector<Surface> clipboard_;
    bool started_ = false;
    ApplicationIdentity identity_;
    bool quit_ = false;
    bool ran_dry_ = false;
};

class HeadlessWindow final : public NativeWindow, public HandleWindow {
public:
    static constexpr int kMenuBarHeight = 20;
    static constexpr int kScrollBarWidth = 16;

    // The vertical scroll bar as the form last set it; range 0: none.
    struct ScrollBar {
        int range = 0;
        int page = 0;
        int position = 0;
    };

    HeadlessWindow(HeadlessToolkit& toolkit, WindowEvents& events);
    ~HeadlessWindow() override;

    // What a user does, posted to the toolkit's queue.
    void Resize(int width, int height);
    void PressCloseButton();
    // The menu item reached through these captions ("&File", "E&xit").
    void ChooseMenu(std::initializer_list<std::string_view> captions);
    // Chooses the first menu item whose shortcut is this key; a key no
    // shortcut takes goes to the form.
    void PressKey(const KeyStroke& key);
    // Turns the wheel by delta 120ths of a notch over the window.
    void TurnWheel(int delta, bool ctrl);
    // A press of the left button at (x, y) of the client area; twice, a
    // double click.
    void Click(int x, int y);
    void DoubleClick(int x, int y);
    // The user drags the scroll bar to position.
    void DragScrollBar(int position);
    void Drop(std::vector<std::string> names);
    // A drop handle as the system hands one to a window; one that the window
    // does not take is freed.
    void DropHandle(HDROP drop);

    const AnsiString& Caption() const { return caption_; }
    int Left() const { return left_; }
    int Top() const { return top_; }
    bool Visible() const { return visible_; }
    bool AcceptsFiles() const { return accepts_files_; }
    bool FullScreen() const { return full_screen_; }
    const SurfaceView& View() const { return view_; }
    TMainMenu* Menu() const { return menu_; }
    const ScrollBar& VerticalScrollBar() const { return scroll_bar_; }
    int ClientWidth() const;
    int ClientHeight() const;
    // What the window has shown so far, in device pixels, and how many
    // paints it took.
    const Surface& Screen() const { return screen_; }
    int Paints() const { return paints_; }

    void SetCaption(const AnsiString& caption) override { caption_ = caption; }
    void SetBounds(int left, int top, int width, int height) override;
    int Width() const override { return width_; }
    int Height() const override { return height_; }
    void SetClientSize(int width, int height) override;
    Size MaxClientSize() const override;
    double DevicePixelRatio() const override { return toolkit_.DevicePixelRatio(); }
    void SetFullScreen(bool full_screen) override;
    void SetView(const SurfaceView& view) override;
    void SetMenu(TMainMenu* menu) override { menu_ = menu; }
    void SetVerticalScrollBar(int range, int page, int position) override;
    void SetVisible(bool visible) override;
    void Update(const TRect& area) override;
    HWND Handle() override { return HandleOf(*this); }
    void SetAcceptFiles(bool accept) override { accepts_files_ = accept; }

private:
    friend class HeadlessToolkit;
    bool needs_paint() const { return !pending_.empty(); }
    void paint();
    void resize_screen();
    // Posts event, dropped if this window is gone by the time it comes.
    void post(std::function<void()> event);

    HeadlessToolkit& toolkit_;
    WindowEvents& events_;
    AnsiString caption_;
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    bool visible_ = false;
    bool accepts_files_ = false;
    bool full_screen_ = false;
    TRect windowed_; // the bounds before full screen
    SurfaceView view_;
    TMainMenu* menu_ = nullptr;
    ScrollBar scroll_bar_;
    std::vector<TRect> pending_;
    Surface screen_;
    int paints_ = 0;
};

} // namespace host
