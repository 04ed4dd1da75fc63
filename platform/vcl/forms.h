// Forms and the application object. The window itself is a host::NativeWindow
// that the toolkit chosen by the program's entry provides.
#pragma once

#include "rtl/canvas.h"
#include "rtl/sys_utils.h"
#include "vcl/classes.h"
#include "vcl/form_reader.h"
#include "vcl/menus.h"
#include "vcl/toolkit.h"
#include "win/messages.h"

#include <memory>
#include <optional>
#include <vector>

class TFont {
public:
    int Charset = 1; // DEFAULT_CHARSET
    TColor Color = clWindowText;
    int Height = -11;
    AnsiString Name = "MS Sans Serif";
    std::vector<std::string> Style; // fsBold, fsItalic, ...
};

class TForm : public TComponent, private host::WindowEvents {
public:
    // Creates the components and reads the properties of the form resource
    // registered for class_name, binding event names through methods.
    TForm(TComponent* AOwner, const char* class_name, const host::MethodTable& methods);
    ~TForm() override;

    AnsiString Caption() const { return caption_; }
    void SetCaption(const AnsiString& caption);

    // The outer size: the whole window with its menu bar.
    int Width() const;
    int Height() const;
    void SetBounds(int left, int top, int width, int height);
    int Left() const { return left_; }
    int Top() const { return top_; }
    // In the form's own pixels: scaled, the window shows each as a block.
    int ClientWidth() const { return surface_.Width(); }
    int ClientHeight() const { return surface_.Height(); }

    // The window's side of the client area: its size in the window's own
    // pixels, the largest it can take on its screen outside full screen
    // (none before the window exists), and its device pixels per window pixel.
    host::Size WindowClientSize() const { return client_; }
    std::optional<host::Size> MaxWindowClientSize() const;
    double DevicePixelRatio() const;
    // Resizes the window for that client area; nothing before the window exists.
    void SetWindowClientSize(int width, int height);
    bool HandleAllocated() const { return native_ != nullptr; }

    // How the client area shows the surface: every pixel as a block of
    // host::BlockSize(ViewScale(), DevicePixelRatio()) device pixels, from
    // the corner. The surface keeps covering the client area and never
    // shrinks for a new scale, so what it holds outlives scaling up and down.
    int ViewScale() const { return scale_; }
    void SetViewScale(int scale);
    // In full screen only this area of the surface shows, centred on Color;
    // empty, all of it from the corner.
    TRect CentredArea() const { return centred_; }
    void SetCentredArea(const TRect& area);
    // Full screen hides the menu bar; leaving it restores the window's size
    // and place.
    bool FullScreen() const { return full_screen_; }
    void SetFullScreen(bool full_screen);

    TCanvas* Canvas() { return &canvas_; }
    // What the client area shows.
    const host::Surface& ClientSurface() const override { return surface_; }

    // The window, created on first use.
    HWND Handle();

    TMainMenu* Menu() const { return menu_; }
    void SetMenu(TMainMenu* menu);

    void Show();
    // Asks OnClose; unless it answers caNone the form closes, and closing the
    // main form ends the application.
    void Close();
    // The area is erased in Color and repainted.
    void Invalidate();
    void InvalidateRect(const TRect& area);

    // Fires OnCreate; the application calls it once the constructor is done.
    virtual void AfterConstruction();

    TColor Color = clWindow;
    TFont Font;
    int PixelsPerInch = 96;
    int TextHeight = 13;

    TNotifyEvent OnCreate;
    TNotifyEvent OnShow;
    TNotifyEvent OnPaint;
    TNotifyEvent OnResize;
    // The client area's new size is known (the window reported it, or full
    // screen changed), and the surface is about to follow: the time to
    // choose a view scale for it. OnResize comes after.
    TNotifyEvent OnClientResize;
    TMouseWheelEvent OnMouseWheel;
    TCloseEvent OnClose;
    TKeyEvent OnKeyDown;
    // The form sees keys before its controls do.
    bool KeyPreview = false;

protected:
    // Reads a description into the form as the constructor reads its
    // resource: its components first, then its own properties.
    void ReadDescription(const host::FormObject& description, const host::MethodTable& methods);

    // The published components of the form resource, for the member
    // initialisers of a derived form.
    template <class T> T* Published(const char* name) const {
        auto* component = dynamic_cast<T*>(FindComponent(name));
        if (component == nullptr)
            throw Exception(AnsiString("Component ") + name + " not found in the form resource");
        return component;
    }

private:
    // host::WindowEvents: what the window reports.
    void Showing() override;
    void Resized(int client_width, int client_height) override;
    void Paint() override;
    bool CloseRequested() override;
    void MenuItemChosen(TMenuItem* item) override;
    void KeyDown(unsigned short key, TShiftState shift) override;
    void MouseWheel(int delta, TShiftState shift) override;
    void FilesDropped(std::vector<std::string> names) override;
    void DropReceived(HDROP drop) override;

    host::NativeWindow& native();
    bool close_form();
    void dispatch_drop(HDROP drop);
    void surface_changed(const TRect& area);
    // The surface to the client area at the view scale; false when the
    // memory is not there. keep_larger (for a new scale) never shrinks it.
    bool resize_surface(bool keep_larger);
    void update_view();
    // OnClientResize, then the surface to the client area; false when the
    // memory is not there.
    bool lay_out();
    int block() const;
    // The client area in device pixels.
    host::Size device_client() const;

    AnsiString caption_;
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    bool visible_ = false;
    // While a paint runs, what is drawn is what the window is about to show.
    bool painting_ = false;
    // While OnClientResize runs, the surface waits for the scale it chooses.
    bool laying_out_ = false;
    host::Size client_; // in the window's pixels
    int scale_ = 1;
    bool full_screen_ = false;
    TRect centred_;
    host::SurfaceView view_;
    TMainMenu* menu_ = nullptr;
    host::Surface surface_;
    TCanvas canvas_;
    std::vector<TRect> invalid_;
    std::unique_ptr<host::NativeWindow> native_;
};

class TApplication : public TComponent {
public:
    TApplication();
    ~TApplication() override;

    // Starts the window toolkit, tells it who the program is and gives it the
    // main icon.
    void Initialize();
    // Constructs a form owned by the application and fires its OnCreate. The
    // first form created is the main form.
    template <class T> void CreateForm(T*& Reference) {
        Reference = nullptr;
        auto* form = new T(this);
        Reference = form;
        if (main_form_ == nullptr)
            main_form_ = form;
        form->AfterConstruction();
    }
    // Shows the main form and runs the message loop until Terminate.
    void Run();
    void Terminate();
    bool Terminated() const { return terminated_; }
    void ShowException(Exception* E);

    TForm* MainForm() const { return main_form_; }
    // Who the program is, set by its entry before Initialize: Title is that
    // of its message boxes and of what it says on standard error.
    AnsiString Title;
    // The name the desktop knows it by, and its version.
    std::string DesktopName;
    std::string Version;

private:
    friend class TForm;
    TForm* main_form_ = nullptr;
    bool terminated_ = false;
    bool running_ = false;
};

extern TApplication* Application;

namespace host {

// Where ShowException sends its text; the toolkit's message box unless replaced.
using ExceptionSink = std::function<void(const AnsiString& title, const AnsiString& message)>;
void SetExceptionSink(ExceptionSink sink);

// For a catch (...) around an event handler, or a window's own handling of a
// message: an Exception is shown as ShowException shows it and the caller
// goes on; any other exception ends the process, as an uncaught one would.
// Nothing leaves it, so no exception unwinds through the system's frames.
void HandleEscapedException() noexcept;

// Installs the toolkit and creates the global Application. DoneApplication
// frees the Application and everything it owns, then the toolkit.
void InitApplication(std::unique_ptr<Toolkit> toolkit);
void DoneApplication();

// The toolkit's idle call and file watch for a form: the handler runs inside
// the event boundary, as the form's own events do.
std::unique_ptr<IdleCall> CreateIdleCall(std::function<void()> handler);
std::unique_ptr<FileWatch> CreateFileWatch(std::function<void()> handler);

} // namespace host
