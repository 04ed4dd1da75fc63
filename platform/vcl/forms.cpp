/*
 * Runs forms and the application over an exchangeable window toolkit. A TForm keeps its own
 * caption, bounds, menu and view and passes them on once native() has created its window. The
 * window reports back through the WindowEvents methods, which call the form's handlers inside
 * event_boundary. Sizes flow from Resized through lay_out and resize_surface to surface_, drawing
 * goes to that surface, and invalid_ collects what the next Paint must erase and redraw.
 * InitApplication comes first, then Initialize, CreateForm and Run, with DoneApplication last.
 */
#include "vcl/forms.h"

#include "vcl/resources.h"
#include "win/shell_host.h"

#include <algorithm>
#include <exception>
#include <new>

TApplication* Application = nullptr;

namespace {

host::ExceptionSink& exception_sink() {
    static host::ExceptionSink sink;
    return sink;
}

// HandleEscapedException rethrows the current exception to learn its type, so it has to be called
// from within the catch block.
template <class F> void event_boundary(F&& handler) {
    try {
        handler();
    } catch (...) {
        host::HandleEscapedException();
    }
}

// The parts of after that before does not cover, as rectangles.
std::vector<TRect> newly_exposed(const TRect& before, const TRect& after) {
    // Both rectangles start at 0,0. Growing from 10x8 to 12x9 gives the right strip (10,0,12,9)
    // and the bottom strip (0,8,10,9); the min keeps the two from overlapping, and keeps the
    // bottom strip inside a form that got narrower.
    std::vector<TRect> parts;
    if (before.IsEmpty()) {
        if (!after.IsEmpty())
            parts.push_back(after);
        return parts;
    }
    if (after.Right > before.Right)
        parts.push_back(Rect(before.Right, 0, after.Right, after.Bottom));
    if (after.Bottom > before.Bottom)
        parts.push_back(Rect(0, before.Bottom, std::min(before.Right, after.Right), after.Bottom));
    return parts;
}

} // namespace

TForm::TForm(TComponent* AOwner, const char* class_name, const host::MethodTable& methods)
    : TComponent(AOwner), VertScrollBar(&vert_scroll_bar_), canvas_(surface_) {
    // The callback holds this, so the form must stay at its address for as long as the surface can
    // call it.
    surface_.on_changed = [this](const TRect& area) { surface_changed(area); };
    const std::string_view text = host::FindEmbeddedResource(class_name);
    if (text.empty())
        throw EReadError(AnsiString("Resource ") + class_name + " not found");
    const host::FormObject description = host::ParseFormResource(text);
    if (description.class_name != class_name)
        throw EReadError(AnsiString("The resource ") + class_name + " describes " +
                         AnsiString(description.class_name));
    ReadDescription(description, methods);
}

void TForm::ReadDescription(const host::FormObject& description, const host::MethodTable& methods) {
    // The reader creates the components first, so p.menu can already point to one of them.
    // Properties the description leaves out come back empty, and value_or then keeps the form's
    // present value.
    const host::FormProperties p = host::FormReader::Read(*this, *this, description, methods);
    Name = p.name;
    if (p.caption)
        SetCaption(*p.caption);
    Color = p.color.value_or(Color);
    Font.Charset = p.font_charset.value_or(Font.Charset);
    Font.Color = p.font_color.value_or(Font.Color);
    Font.Height = p.font_height.value_or(Font.Height);
    Font.Name = p.font_name.value_or(Font.Name);
    Font.Style = p.font_style.value_or(Font.Style);
    PixelsPerInch = p.pixels_per_inch.value_or(PixelsPerInch);
    TextHeight = p.text_height.value_or(TextHeight);
    KeyPreview = p.key_preview.value_or(KeyPreview);
    if (p.menu != nullptr)
        SetMenu(p.menu);
    // The lambda keeps its own copy of the table entry's callable and supplies the form as its
    // first argument; the pointer m is not used after this call.
    const auto notify = [this](const host::Method* m) -> TNotifyEvent {
        return [this, method = m->notify](TObject* sender) { method(*this, sender); };
    };
    if (p.on_create)
        OnCreate = notify(p.on_create);
    if (p.on_show)
        OnShow = notify(p.on_show);
    if (p.on_paint)
        OnPaint = notify(p.on_paint);
    if (p.on_resize)
        OnResize = notify(p.on_resize);
    if (p.on_key_down)
        OnKeyDown = [this, method = p.on_key_down->key](TObject* sender, unsigned short& key,
                                                        TShiftState shift) {
            method(*this, sender, key, shift);
        };
    if (p.on_close)
        OnClose = [this, method = p.on_close->close](TObject* sender, TCloseAction& action) {
            method(*this, sender, action);
        };
    SetBounds(p.left.value_or(left_), p.top.value_or(top_), p.width.value_or(width_),
              p.height.value_or(height_));
}

TForm::~TForm() {
    // The window goes before the components it shows (its menu bar).
    native_.reset();
    DestroyComponents();
    // A main form deleted early must not leave the application with a dangling pointer, which Run
    // and close_form would use.
    if (Application != nullptr && Application->main_form_ == this)
        Application->main_form_ = nullptr;
}

void TForm::SetCaption(const AnsiString& caption) {
    caption_ = caption;
    if (native_ != nullptr)
        native_->SetCaption(caption_);
}

int TForm::Width() const { return native_ != nullptr ? native_->Width() : width_; }
int TForm::Height() const { return native_ != nullptr ? native_->Height() : height_; }

// The fields are set even without a window; native() hands them over when it creates one.
void TForm::SetBounds(int left, int top, int width, int height) {
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    if (native_ != nullptr)
        native_->SetBounds(left, top, width, height);
}

HWND TForm::Handle() { return native().Handle(); }

// Setters called before the window exists only fill fields, so each such field must be passed on
// here or the new window would miss it. The scroll bar comes after native_ is assigned because
// apply() does nothing to the window while that is null.
host::NativeWindow& TForm::native() {
    if (native_ == nullptr) {
        native_ = host::CurrentToolkit().CreateNativeWindow(*this);
        native_->SetCaption(caption_);
        native_->SetMenu(menu_);
        native_->SetBounds(left_, top_, width_, height_);
        native_->SetView(view_);
        vert_scroll_bar_.apply();
    }
    return *native_;
}

void TForm::SetMenu(TMainMenu* menu) {
    menu_ = menu;
    if (native_ != nullptr)
        native_->SetMenu(menu_);
}

// visible_ is not set here but in Showing, when the window reports that it appears.
void TForm::Show() {
    if (!visible_)
        native().SetVisible(true);
}

void TForm::Close() { close_form(); }

// Without an OnClose handler the action stays caHide and the form closes; only caNone refuses.
// CloseRequested passes the result back to the window.
bool TForm::close_form() {
    TCloseAction action = caHide;
    if (OnClose)
        OnClose(this, action);
    if (action == caNone)
        return false;
    // Closing the main form ends the application, whatever the action.
    if (Application != nullptr && Application->MainForm() == this)
        Application->Terminate();
    return true;
}

void TForm::Invalidate() { InvalidateRect(Rect(0, 0, surface_.Width(), surface_.Height())); }

// The area is remembered even while the form is hidden, but the window is asked to update only
// when it is visible.
void TForm::InvalidateRect(const TRect& area) {
    const TRect part = Intersect(area, Rect(0, 0, surface_.Width(), surface_.Height()));
    // A part inside one already due is painted with it.
    if (!AddArea(invalid_, part))
        return;
    if (native_ != nullptr && visible_)
        native_->Update(part);
}

// Drawing done outside a paint is not added to invalid_. A Paint that follows with nothing else
// due returns at once, so the drawing is neither erased nor drawn again by OnPaint.
void TForm::surface_changed(const TRect& area) {
    // What a paint draws is shown when that paint ends; asking the window
    // for another would paint everything twice.
    if (!painting_ && native_ != nullptr && visible_)
        native_->Update(area);
}

void TForm::AfterConstruction() {
    if (OnCreate)
        event_boundary([&] { OnCreate(this); });
}

void TForm::Showing() {
    event_boundary([&] {
        // Set before OnShow runs, so that what the handler invalidates or draws already reaches
        // the window.
        visible_ = true;
        // Whatever was drawn while the window was hidden is erased at first sight.
        invalid_.assign(1, Rect(0, 0, surface_.Width(), surface_.Height()));
        if (OnShow)
            OnShow(this);
    });
}

void TForm::Resized(int client_width, int client_height) {
    event_boundary([&] {
        client_ = {client_width, client_height};
        // OnResize is left out when there was no memory for the surface, as the handler would find
        // a client area of 0 by 0.
        if (lay_out() && OnResize)
            OnResize(this);
    });
}

bool TForm::lay_out() {
    if (OnClientResize) {
        laying_out_ = true;
        // Clears the flag when the block ends, even by an exception; left set, it would stop later
        // scale changes from resizing the surface. It is also clear again before resize_surface
        // runs below.
        struct LaidOut {
            bool& flag;
            ~LaidOut() { flag = false; }
        } laid_out{laying_out_};
        OnClientResize(this);
    }
    return resize_surface(false);
}

bool TForm::resize_surface(bool keep_larger) {
    const TRect before = Rect(0, 0, surface_.Width(), surface_.Height());
    // Whole blocks cover the client area; the last ones may be cut at its edge.
    const host::Size device = device_client();
    const int b = block();
    // Rounds up so a partial block still gets a surface pixel: 101 device pixels in blocks of 2
    // give (101 + 1) / 2 = 51.
    int width = (device.width + b - 1) / b;
    int height = (device.height + b - 1) / b;
    // Going from blocks of 1 to blocks of 2 on 100 device pixels needs only 50, but a surface of
    // 100 stays at 100 and keeps its drawing for the way back.
    if (keep_larger) {
        width = std::max(width, surface_.Width());
        height = std::max(height, surface_.Height());
    }
    try {
        // What it uncovers is left unfilled: it is invalidated below, and a
        // paint fills every area before it draws there.
        surface_.Resize(width, height, std::nullopt);
    } catch (const std::bad_alloc&) {
        // A window too large for the memory there is: show nothing of ours
        // rather than end, and paint all of it anew once a size fits again.
        surface_.Resize(0, 0, 0);
        // The old areas have no surface any more. When a later size fits, before is empty, so
        // newly_exposed returns the whole surface.
        invalid_.clear();
        update_view();
        return false;
    }
    update_view();
    for (const TRect& part : newly_exposed(before, Rect(0, 0, width, height)))
        InvalidateRect(part);
    // A taller client area may show more than the position allows.
    if (vert_scroll_bar_.apply() && vert_scroll_bar_.OnScroll)
        vert_scroll_bar_.OnScroll(this);
    return true;
}

// The default view shows the surface from the corner; a centred part is used only in full screen
// and not for a device pixel surface. The part is clipped to the surface, so this has to run again
// after each resize.
void TForm::update_view() {
    host::SurfaceView view;
    view.block = block();
    const TRect part = Intersect(centred_, Rect(0, 0, surface_.Width(), surface_.Height()));
    if (full_screen_ && !part.IsEmpty() && !device_surface_) {
        const host::Size device = device_client();
        view.part = part;
        // Half of what is left over goes on each side: a part 300 wide in blocks of 4 takes 1200
        // of 1920 device pixels, so it starts at 360.
        view.left = (device.width - part.Width() * view.block) / 2;
        view.top = (device.height - part.Height() * view.block) / 2;
        view.background = host::ColorToRgb(Color);
    }
    if (view == view_)
        return;
    view_ = view;
    if (native_ != nullptr)
        native_->SetView(view_);
}

double TForm::DevicePixelRatio() const {
    const double ratio = native_ != nullptr ? native_->DevicePixelRatio() : 1.0;
    // Callers get a positive ratio even with no window, or with one that reports zero or less.
    return ratio > 0 ? ratio : 1.0;
}

int TForm::block() const {
    return device_surface_ ? 1 : host::BlockSize(scale_, DevicePixelRatio());
}

host::Size TForm::device_client() const {
    const double ratio = DevicePixelRatio();
    return {host::DevicePixels(client_.width, ratio), host::DevicePixels(client_.height, ratio)};
}

std::optional<host::Size> TForm::MaxWindowClientSize() const {
    if (native_ == nullptr)
        return std::nullopt;
    return native_->MaxClientSize();
}

// client_ is not touched here; it changes only in Resized, when the window reports its size.
void TForm::SetWindowClientSize(int width, int height) {
    if (native_ != nullptr)
        native_->SetClientSize(width, height);
}

void TForm::SetViewScale(int scale) {
    // A scale below 1 counts as 1, so asking for 0 at scale 1 changes nothing.
    scale = std::max(scale, 1);
    if (scale == scale_)
        return;
    scale_ = scale;
    // Laid out once the scale is chosen.
    if (!laying_out_)
        resize_surface(true);
}

void TForm::SetDevicePixelSurface(bool device) {
    if (device == device_surface_)
        return;
    device_surface_ = device;
    // What was drawn was for the other kind of pixel.
    if (!laying_out_) {
        resize_surface(false);
        Invalidate();
    }
}

void TForm::SetCentredArea(const TRect& area) {
    centred_ = area;
    if (!laying_out_)
        update_view();
}

void TForm::SetFullScreen(bool full_screen) {
    if (full_screen == full_screen_)
        return;
    full_screen_ = full_screen;
    // The window reports its new size, when the window manager has made
    // it, and the view follows.
    native().SetFullScreen(full_screen_);
    // Uses the client size last reported, so OnClientResize can choose a scale for the new mode at
    // once. OnResize is not fired from here, and an exception from the handler goes to the caller.
    lay_out();
}

void TForm::Paint() {
    if (invalid_.empty())
        return;
    std::vector<TRect> areas;
    // Taking the list first leaves invalid_ empty, so areas that OnPaint invalidates are kept for
    // the next paint instead of being lost.
    areas.swap(invalid_);
    // Lifts the clip and the painting mark however the paint ends; otherwise later drawing would
    // stay cut to these areas and never be sent to the window.
    struct Painting {
        TForm& form;
        explicit Painting(TForm& f) : form(f) { form.painting_ = true; }
        ~Painting() {
            form.canvas_.SetClip({});
            form.painting_ = false;
        }
    } painting(*this);
    event_boundary([&] {
        // The handler gets its brush colour back after the erasing, but its font starts from the
        // form's Font at each paint. The clip then holds its drawing to the areas just erased.
        const TColor brush = canvas_.Brush->Color;
        canvas_.Brush->Color = Color;
        for (const TRect& area : areas)
            canvas_.FillRect(area);
        canvas_.Brush->Color = brush;
        *canvas_.Font = Font;
        canvas_.SetClip(areas);
        if (OnPaint)
            OnPaint(this);
    });
}

bool TForm::CloseRequested() {
    // Stays false if OnClose throws, so a failed handler leaves the window open.
    bool closes = false;
    event_boundary([&] { closes = close_form(); });
    return closes;
}

void TForm::MenuItemChosen(TMenuItem* item) {
    event_boundary([&] { item->Click(); });
}

void TForm::KeyDown(unsigned short key, TShiftState shift) {
    // The form has no controls of its own, so a key reaches it only through
    // the preview, as on Windows.
    if (KeyPreview && OnKeyDown)
        event_boundary([&] { OnKeyDown(this, key, shift); });
}

void TForm::MouseWheel(int delta, TShiftState shift) {
    if (OnMouseWheel)
        event_boundary([&] {
            bool handled = false;
            OnMouseWheel(this, shift, delta, handled);
        });
}

void TForm::MouseDown(TMouseButton button, TShiftState shift, int x, int y, bool double_click) {
    event_boundary([&] {
        // The surface pixel under the window pixel's top-left corner.
        const double ratio = DevicePixelRatio();
        const int dx = host::DevicePixels(x, ratio), dy = host::DevicePixels(y, ratio);
        // The click goes from window pixels to device pixels and then, through the view, to the
        // surface. The result is empty where no surface pixel shows, such as the margin around a
        // centred area, and the click is dropped.
        const TRect at = host::SurfaceAreaOf(view_, {surface_.Width(), surface_.Height()},
                                             Rect(dx, dy, dx + 1, dy + 1));
        if (at.IsEmpty())
            return;
        if (OnMouseDown)
            OnMouseDown(this, button, shift, at.Left, at.Top);
        // A double click fires OnMouseDown first and then, for the left button only, OnDblClick.
        if (double_click && button == mbLeft && OnDblClick)
            OnDblClick(this);
    });
}

void TForm::VerticalScrolled(int position) {
    event_boundary([&] {
        const int before = vert_scroll_bar_.position_;
        vert_scroll_bar_.position_ = position;
        vert_scroll_bar_.apply();
        // Compared with the old position because apply() only tells whether it had to clamp. With
        // range 500 and height 200 the limit is 300: a report of 350 while already at 300 fires
        // nothing.
        if (vert_scroll_bar_.position_ != before && vert_scroll_bar_.OnScroll)
            vert_scroll_bar_.OnScroll(this);
    });
}

void TForm::FilesDropped(std::vector<std::string> names) {
    // Dropped names are packed into a drop handle, so both kinds of drop reach the form as the
    // same WM_DROPFILES message.
    event_boundary([&] { dispatch_drop(host::CreateDrop(std::move(names))); });
}

void TForm::DropReceived(HDROP drop) {
    event_boundary([&] { dispatch_drop(drop); });
}

void TForm::dispatch_drop(HDROP drop) {
    TMessage message{WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0, 0};
    Dispatch(&message);
}

void TControlScrollBar::SetRange(int range) {
    range_ = std::max(range, 0);
    apply();
}

void TControlScrollBar::SetPosition(int position) {
    position_ = position;
    apply();
}

// Keeps the position between 0 and range less client height. With range 150 and height 200 that
// would be -50, so the inner max makes it 0; std::clamp needs its upper bound no lower than its
// lower one. True means the position had to move; SetRange and SetPosition ignore this and fire no
// OnScroll.
bool TControlScrollBar::apply() {
    const int before = position_;
    position_ = std::clamp(position_, 0, std::max(0, range_ - form_.ClientHeight()));
    if (form_.native_ != nullptr)
        form_.native_->SetVerticalScrollBar(range_, form_.ClientHeight(), position_);
    return position_ != before;
}

TApplication::TApplication() : TComponent(nullptr) {}

TApplication::~TApplication() {
    // The forms go while Application and main_form_ are still valid, since a form's destructor
    // reads both.
    DestroyComponents();
    if (Application == this)
        Application = nullptr;
}

void TApplication::Initialize() {
    host::Toolkit& toolkit = host::CurrentToolkit();
    toolkit.Start({Title.str(), DesktopName, Version});
    const std::string_view ico = host::FindEmbeddedResource("MAINICON");
    const host::IconImage icon =
        host::DecodeIcon({reinterpret_cast<const unsigned char*>(ico.data()), ico.size()});
    // An icon that decodes to no pixels is skipped, and the program starts without one.
    if (!icon.argb.empty())
        toolkit.SetApplicationIcon(icon);
}

void TApplication::Run() {
    if (main_form_ == nullptr || terminated_)
        return;
    main_form_->Show();
    // OnShow may have closed the form or called Terminate. The loop was not running then, so no
    // quit was sent, and entering it now would miss the request.
    if (terminated_)
        return;
    running_ = true;
    host::CurrentToolkit().RunMessageLoop();
    running_ = false;
}

// The flag is never reset, so a later Run returns at once. The loop is told to quit only while it
// runs.
void TApplication::Terminate() {
    terminated_ = true;
    if (running_)
        host::CurrentToolkit().QuitMessageLoop();
}

void TApplication::ShowException(Exception* E) {
    // Any last byte above '.' gets a stop, so letters, digits and, thanks to the unsigned cast,
    // UTF-8 bytes do, while a final '.', '!' or ')' is left alone.
    AnsiString message = E->Message;
    // The class library ends every shown message with a full stop.
    if (!message.IsEmpty() && static_cast<unsigned char>(message.str().back()) > '.')
        message += ".";
    if (exception_sink())
        exception_sink()(Title, message);
    else
        host::CurrentToolkit().ShowErrorBox(Title, message);
}

namespace host {

// An empty sink brings back the toolkit's error box.
void SetExceptionSink(ExceptionSink sink) { exception_sink() = std::move(sink); }

// Must be called while an exception is being handled, as a bare throw otherwise terminates. So
// does an exception thrown while showing the message, because of noexcept. With no Application, an
// Exception is dropped unshown.
void HandleEscapedException() noexcept {
    try {
        throw;
    } catch (Exception& e) {
        if (Application != nullptr)
            Application->ShowException(&e);
    } catch (...) {
        std::terminate();
    }
}

// A null toolkit keeps the one already installed, and a second call keeps the existing
// Application.
void InitApplication(std::unique_ptr<Toolkit> chosen) {
    if (chosen != nullptr)
        SetToolkit(std::move(chosen));
    if (Application == nullptr)
        Application = new TApplication;
}

void DoneApplication() {
    // The Application goes before the toolkit, because its forms still own windows which that
    // toolkit created.
    delete Application;
    Application = nullptr;
    SetToolkit(nullptr);
}

std::unique_ptr<IdleCall> CreateIdleCall(std::function<void()> handler) {
    // The wrapper owns the handler, so the caller's function object need not outlive this call.
    return CurrentToolkit().CreateIdleCall(
        [handler = std::move(handler)] { event_boundary(handler); });
}

std::unique_ptr<FileWatch> CreateFileWatch(std::function<void()> handler) {
    return CurrentToolkit().CreateFileWatch(
        [handler = std::move(handler)] { event_boundary(handler); });
}

} // namespace host
