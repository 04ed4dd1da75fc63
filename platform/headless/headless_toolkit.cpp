/*
 * Plays the part of a window system in memory, for scripted runs. User actions, file changes and
 * the passing of time are posted to the toolkit as functions, and one loop runs them in turn,
 * painting the windows before each and making idle calls when no event waits. Windows, file
 * watches and requested idle calls stand in lists of the toolkit as bare pointers, which their
 * destructors take out again, so the toolkit must outlive them. A window copies what its client
 * has drawn into a screen surface of its own, but only in the areas marked as pending.
 */
#include "headless/headless_toolkit.h"

#include "vcl/menus.h"
#include "win/shell.h"

#include <algorithm>
#include <new>
#include <stdexcept>

namespace host {

namespace {

// More rounds than any script needs: a window that asks for a paint from
// inside its paint would otherwise keep the loop busy for ever.
constexpr int kMaxPaintRounds = 1000;

// Searches depth first in menu order, so the first match wins. The item passed in is not itself
// tested, only what lies below it.
TMenuItem* find_by_shortcut(TMenuItem* item, const KeyStroke& key) {
    for (int i = 0; i < item->Count(); ++i) {
        TMenuItem* child = item->Items(i);
        // An item with items below it only leads to them, so its own shortcut is passed over.
        if (child->Count() == 0 && DecodeShortCut(child->ShortCut) == key)
            return child;
        if (TMenuItem* found = find_by_shortcut(child, key))
            return found;
    }
    return nullptr;
}

} // namespace

// Stands in the toolkit's idle list only from a request until its call is made, or until it is
// destroyed.
class HeadlessIdleCall final : public IdleCall {
public:
    HeadlessIdleCall(HeadlessToolkit& toolkit, std::function<void()> call)
        : toolkit_(toolkit), call_(std::move(call)) {}
    ~HeadlessIdleCall() override { std::erase(toolkit_.idle_, this); }
    void Request() override {
        // Requests made before the call runs are merged into one: two in a row still give a single
        // call.
        if (std::find(toolkit_.idle_.begin(), toolkit_.idle_.end(), this) == toolkit_.idle_.end())
            toolkit_.idle_.push_back(this);
    }

private:
    friend class HeadlessToolkit;
    HeadlessToolkit& toolkit_;
    std::function<void()> call_;
};

// Registered for its whole life, but it notices nothing by itself: ChangeFiles marks it as changed
// and PassTime makes its call.
class HeadlessFileWatch final : public FileWatch {
public:
    HeadlessFileWatch(HeadlessToolkit& toolkit, std::function<void()> changed)
        : toolkit_(toolkit), changed_(std::move(changed)) {
        toolkit_.watches_.push_back(this);
    }
    ~HeadlessFileWatch() override { std::erase(toolkit_.watches_, this); }
    // The new list replaces the old one, and the quiet time is cleared with it, so that a change
    // to the old files does not count for the new.
    void Watch(const std::vector<std::string>& paths) override {
        files_ = paths;
        quiet_.Clear();
    }
    std::string Trouble() const override { return toolkit_.watch_trouble_; }

private:
    friend class HeadlessToolkit;
    HeadlessToolkit& toolkit_;
    std::function<void()> changed_;
    std::vector<std::string> files_;
    QuietTime quiet_;
};

std::unique_ptr<IdleCall> HeadlessToolkit::CreateIdleCall(std::function<void()> call) {
    return std::make_unique<HeadlessIdleCall>(*this, std::move(call));
}

std::unique_ptr<FileWatch> HeadlessToolkit::CreateFileWatch(std::function<void()> changed) {
    return std::make_unique<HeadlessFileWatch>(*this, std::move(changed));
}

// Paths are compared as plain text, so they must be spelled as they were given to Watch. The
// change is stamped with the clock as it stands when the event runs, and the watch's call waits
// for PassTime.
void HeadlessToolkit::ChangeFiles(std::vector<std::string> paths) {
    Post([this, paths = std::move(paths)] {
        for (HeadlessFileWatch* watch : watches_)
            if (std::find_first_of(watch->files_.begin(), watch->files_.end(), paths.begin(),
                                   paths.end()) != watch->files_.end())
                watch->quiet_.Changed(now_);
    });
}

// The clock moves only here, and stops at each due time on the way. From 1000, passing 500 with a
// watch due at 1200 sets the clock to 1200, makes the call, looks again, and ends at 1500. A watch
// due at 1600 waits for a later PassTime.
void HeadlessToolkit::PassTime(int milliseconds) {
    Post([this, milliseconds] {
        const long until = now_ + milliseconds;
        for (;;) {
            // Looked for afresh each time: a call may change or end watches.
            HeadlessFileWatch* next = nullptr;
            for (HeadlessFileWatch* watch : watches_)
                if (const auto due = watch->quiet_.Due();
                    due && *due <= until && (next == nullptr || *due < *next->quiet_.Due()))
                    next = watch;
            if (next == nullptr)
                break;
            now_ = *next->quiet_.Due();
            if (next->quiet_.Take(now_))
                next->changed_();
        }
        // Reached also when nothing was due, so that several short waits add up to a long one.
        now_ = until;
    });
}

// A file that two watches name is listed twice.
std::vector<std::string> HeadlessToolkit::WatchedFiles() const {
    std::vector<std::string> files;
    for (const HeadlessFileWatch* watch : watches_)
        files.insert(files.end(), watch->files_.begin(), watch->files_.end());
    return files;
}

std::unique_ptr<NativeWindow> HeadlessToolkit::CreateNativeWindow(WindowEvents& events) {
    if (!started_)
        throw Exception("The application has not been initialised");
    return std::make_unique<HeadlessWindow>(*this, events);
}

// Tells whether anything was painted, so that the caller can repeat until a round finds nothing to
// do. A window created during a round is not in the copy and waits for the next. The search must
// come before needs_paint, since the pointer may be to a window already destroyed.
bool HeadlessToolkit::paint_windows() {
    bool painted = false;
    // A copy: a paint handler may create or destroy windows.
    for (HeadlessWindow* window : std::vector<HeadlessWindow*>(windows_))
        if (std::find(windows_.begin(), windows_.end(), window) != windows_.end() &&
            window->needs_paint()) {
            window->paint();
            painted = true;
        }
    return painted;
}

// Returns true when it ends by a quit, false when neither events nor idle calls are left. Quitting
// is looked at after painting, so the last event's drawing still appears, while events behind it
// stay queued. Without until_quit a quit is ignored and the queue is emptied.
bool HeadlessToolkit::run(bool until_quit) {
    for (;;) {
        // What a user does comes at a human pace: every window is painted
        // before the next event arrives.
        for (int rounds = 0; paint_windows(); ++rounds)
            if (rounds == kMaxPaintRounds)
                throw std::logic_error("a window keeps asking to be painted");
        if (until_quit && quit_)
            return true;
        if (events_.empty() && !idle_.empty()) {
            // A copy: the call may end its own object.
            const std::function<void()> call = idle_.front()->call_;
            // Taken out before the call, so that a request made inside it is queued anew instead
            // of being taken for the one now running.
            idle_.pop_front();
            call();
            continue;
        }
        if (events_.empty())
            return false;
        // Taken out of the queue before it runs, since the event may post others or run the loop
        // again from inside, which must not meet it a second time.
        std::function<void()> event = std::move(events_.front());
        events_.pop_front();
        event();
    }
}

void HeadlessToolkit::ProcessEvents() { run(false); }

// A quit asked for before the loop starts is forgotten. ran_dry_ tells a script that ended without
// quitting from one that quit.
void HeadlessToolkit::RunMessageLoop() {
    quit_ = false;
    ran_dry_ = !run(true);
}

// Windows already open keep their bounds; the new sizes count from the next time one is placed.
void HeadlessToolkit::SetScreen(int width, int height, const TRect& available) {
    screen_ = {width, height};
    available_ = available;
}

// The request is recorded even when no answer is waiting, in which case the dialog ends as if
// nothing had been chosen. Answers are used up in the order they were queued.
std::optional<std::string> HeadlessToolkit::RunOpenDialog(const OpenDialogRequest& request) {
    dialogs_.push_back(request);
    if (answers_.empty())
        return std::nullopt;
    std::optional<std::string> answer = std::move(answers_.front());
    answers_.pop_front();
    return answer;
}

HeadlessWindow::HeadlessWindow(HeadlessToolkit& toolkit, WindowEvents& events)
    : toolkit_(toolkit), events_(events) {
    toolkit_.windows_.push_back(this);
}

HeadlessWindow::~HeadlessWindow() { std::erase(toolkit_.windows_, this); }

// width_ is that of the whole window, so a bar that shows is taken off it.
int HeadlessWindow::ClientWidth() const {
    return std::max(0, width_ - (scroll_bar_.range > 0 ? kScrollBarWidth : 0));
}

void HeadlessWindow::SetVerticalScrollBar(int range, int page, int position) {
    const bool shown = scroll_bar_.range > 0;
    // Stored before the resize below, because ClientWidth reads the range. A hidden window needs
    // no notice, as SetVisible reports its size when it is shown.
    scroll_bar_ = {range, page, position};
    // The bar comes and goes beside the client area, which makes room for it.
    if (shown != (range > 0) && visible_) {
        resize_screen();
        events_.Resized(ClientWidth(), ClientHeight());
    }
}

int HeadlessWindow::ClientHeight() const {
    return std::max(0, height_ - (menu_ != nullptr && !full_screen_ ? kMenuBarHeight : 0));
}

void HeadlessWindow::SetClientSize(int width, int height) {
    height += menu_ != nullptr ? kMenuBarHeight : 0;
    width += scroll_bar_.range > 0 ? kScrollBarWidth : 0;
    // As a window manager keeps a growing window on the screen.
    const TRect& area = toolkit_.AvailableArea();
    // The left and top edges win when the window does not fit. In an area from 0 to 1000, a window
    // at 600 that becomes 500 wide moves to 500; one 1200 wide would come to -200 and is put at 0.
    const int left = std::max(area.Left, std::min(left_, area.Right - width));
    const int top = std::max(area.Top, std::min(top_, area.Bottom - height));
    SetBounds(left, top, width, height);
}

Size HeadlessWindow::MaxClientSize() const {
    const TRect& area = toolkit_.AvailableArea();
    return {area.Width() - (scroll_bar_.range > 0 ? kScrollBarWidth : 0),
            area.Height() - (menu_ != nullptr ? kMenuBarHeight : 0)};
}

void HeadlessWindow::SetFullScreen(bool full_screen) {
    if (full_screen == full_screen_)
        return;
    // Set before SetBounds, whose Resized reports a client height that no longer leaves room for
    // the menu bar. The early return above also keeps the full screen's bounds from being saved as
    // the windowed ones.
    full_screen_ = full_screen;
    if (full_screen_) {
        windowed_ = Rect(left_, top_, left_ + width_, top_ + height_);
        SetBounds(0, 0, toolkit_.ScreenSize().width, toolkit_.ScreenSize().height);
    } else {
        SetBounds(windowed_.Left, windowed_.Top, windowed_.Width(), windowed_.Height());
    }
}

void HeadlessWindow::SetView(const SurfaceView& view) {
    if (view == view_)
        return;
    view_ = view;
    // The whole screen replaces the areas already pending, since it covers them.
    if (visible_)
        pending_.assign(1, Rect(0, 0, screen_.Width(), screen_.Height()));
}

void HeadlessWindow::SetBounds(int left, int top, int width, int height) {
    left_ = left;
    top_ = top;
    width_ = std::max(0, width);
    height_ = std::max(0, height);
    if (visible_) {
        resize_screen();
        events_.Resized(ClientWidth(), ClientHeight());
    }
}

void HeadlessWindow::SetVisible(bool visible) {
    if (visible == visible_)
        return;
    visible_ = visible;
    if (!visible) {
        pending_.clear();
        return;
    }
    // As a real window is shown: its size first, then the show, then the
    // whole client area painted.
    resize_screen();
    events_.Resized(ClientWidth(), ClientHeight());
    events_.Showing();
    // Comes after both notices and replaces the strips that resize_screen has just added, so the
    // first paint covers everything once.
    pending_.assign(1, Rect(0, 0, screen_.Width(), screen_.Height()));
}

void HeadlessWindow::resize_screen() {
    // The old size, in device pixels, against which the uncovered strips are measured.
    const int width = screen_.Width(), height = screen_.Height();
    try {
        const double ratio = toolkit_.DevicePixelRatio();
        screen_.Resize(DevicePixels(ClientWidth(), ratio), DevicePixels(ClientHeight(), ratio), 0);
    } catch (const std::bad_alloc&) {
        // As a toolkit's own backing store fails at such a size and lives on.
        screen_.Resize(0, 0, 0);
    }
    // What a larger window uncovers is painted, as a window system exposes it.
    if (visible_ && screen_.Width() > width)
        AddArea(pending_, Rect(width, 0, screen_.Width(), screen_.Height()));
    // Stops where the right strip begins, so no pixel is in both. Growing from 100 by 80 to 120 by
    // 90 adds 100 to 120 across the full height, then 0 to 100 from row 80 to 90. If the width
    // shrinks, the new width is the limit.
    if (visible_ && screen_.Height() > height)
        AddArea(pending_, Rect(0, height, std::min(width, screen_.Width()), screen_.Height()));
}

// The area is in the surface's pixels and is mapped through the view to where it shows in the
// window.
void HeadlessWindow::Update(const TRect& area) {
    const Surface& surface = events_.ClientSurface();
    const TRect shown = ClientAreaOf(view_, {surface.Width(), surface.Height()}, area);
    if (visible_ && !shown.IsEmpty())
        AddArea(pending_, shown);
}

void HeadlessWindow::paint() {
    std::vector<TRect> areas;
    // Emptied before the handler runs, so that what it marks during Paint is kept for the next
    // round and not lost.
    areas.swap(pending_);
    ++paints_;
    events_.Paint();
    // Fetched after Paint, as the handler may have changed the surface or its size.
    const Surface& surface = events_.ClientSurface();
    const Size size{surface.Width(), surface.Height()};
    const TRect screen = Rect(0, 0, screen_.Width(), screen_.Height());
    // Where the surface shows, and from which of its pixels.
    const TRect shown = ClientAreaOf(view_, size, Rect(0, 0, size.width, size.height));
    const TRect source = SurfaceAreaOf(view_, size, shown);
    const int k = std::max(view_.block, 1);
    for (const TRect& area : areas) {
        // With only a part in view the surface need not fill the window, so the background goes
        // down first and the pixels over it.
        if (!view_.part.IsEmpty()) {
            const TRect all = Intersect(area, screen);
            for (int y = all.Top; y < all.Bottom; ++y)
                std::fill_n(screen_.Row(y) + all.Left, all.Width(), view_.background);
        }
        const TRect part = Intersect(Intersect(area, screen), shown);
        for (int y = part.Top; y < part.Bottom; ++y) {
            // Each surface row is repeated k times: with k 3 and shown.Top 10, rows 10 to 12 take
            // the first source row and row 13 the second.
            const int sy = source.Top + (y - shown.Top) / k;
            const std::uint32_t* from =
                surface.Pixels() + static_cast<std::size_t>(sy) * size.width;
            std::uint32_t* to = screen_.Row(y);
            // Unscaled, a row is a copy: tests and benchmarks paint whole
            // screens of it.
            if (k == 1)
                std::copy_n(from + source.Left + (part.Left - shown.Left), part.Width(),
                            to + part.Left);
            else
                for (int x = part.Left; x < part.Right; ++x)
                    to[x] = from[source.Left + (x - shown.Left) / k];
        }
    }
}

void HeadlessWindow::post(std::function<void()> event) {
    // The toolkit is captured by itself because toolkit_ cannot be read through a window that is
    // gone. The event of such a window is dropped.
    toolkit_.Post([this, &toolkit = toolkit_, event = std::move(event)] {
        if (std::find(toolkit.windows_.begin(), toolkit.windows_.end(), this) !=
            toolkit.windows_.end())
            event();
    });
}

void HeadlessWindow::Resize(int width, int height) {
    post([this, width, height] { SetBounds(left_, top_, width, height); });
}

// Closing only hides the window; the object lives on until its owner destroys it.
void HeadlessWindow::PressCloseButton() {
    post([this] {
        if (events_.CloseRequested())
            SetVisible(false);
    });
}

void HeadlessWindow::ChooseMenu(std::initializer_list<std::string_view> captions) {
    // Copied into strings, since the list and the text it views may be gone when the event runs.
    // For the same reason a missing item throws from the loop and not from this call.
    std::vector<std::string> path(captions.begin(), captions.end());
    post([this, path] {
        if (menu_ == nullptr)
            throw std::logic_error("the window has no menu");
        TMenuItem* item = menu_->Items;
        for (const std::string& caption : path) {
            TMenuItem* next = nullptr;
            for (int i = 0; i < item->Count() && next == nullptr; ++i)
                if (item->Items(i)->Caption.str() == caption)
                    next = item->Items(i);
            if (next == nullptr)
                throw std::logic_error("no menu item " + caption);
            item = next;
        }
        events_.MenuItemChosen(item);
    });
}

// A menu shortcut goes first, and the key it uses up does not reach KeyDown.
void HeadlessWindow::PressKey(const KeyStroke& key) {
    post([this, key] {
        if (key.key == Key::None)
            return;
        if (TMenuItem* item = menu_ != nullptr ? find_by_shortcut(menu_->Items, key) : nullptr) {
            events_.MenuItemChosen(item);
            return;
        }
        events_.KeyDown(VirtualKeyOf(key.key), ShiftStateOf(key));
    });
}

void HeadlessWindow::TurnWheel(int delta, bool ctrl) {
    post([this, delta, ctrl] { events_.MouseWheel(delta, ShiftStateOf({Key::None, ctrl})); });
}

void HeadlessWindow::Click(int x, int y) {
    post([this, x, y] { events_.MouseDown(mbLeft, {}, x, y, false); });
}

// The window sees two presses, as from a real mouse: a plain one, then one marked as double.
void HeadlessWindow::DoubleClick(int x, int y) {
    Click(x, y);
    post([this, x, y] { events_.MouseDown(mbLeft, {}, x, y, true); });
}

// Only tells the window of the drag. The bar's stored position stays until SetVerticalScrollBar is
// called.
void HeadlessWindow::DragScrollBar(int position) {
    post([this, position] {
        if (scroll_bar_.range > 0)
            events_.VerticalScrolled(position);
    });
}

void HeadlessWindow::Drop(std::vector<std::string> names) {
    // Mutable so that the captured names can be moved on to the handler; the event runs only once.
    post([this, names = std::move(names)]() mutable {
        if (accepts_files_)
            events_.FilesDropped(std::move(names));
    });
}

void HeadlessWindow::DropHandle(HDROP drop) {
    post([this, drop] {
        if (accepts_files_)
            events_.DropReceived(drop);
        else
            DragFinish(drop);
    });
}

} // namespace host
