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
    // In the form's own pixels: zoomed, the window shows each as a block.
    int ClientWidth() const { return surface_.Width(); }
    int ClientHeight() const { return surface_.Height(); }

    // Zoom by whole factors of the picture (the last bitmap drawn on the
    // canvas, until a fill covers it): the surface keeps the client area at
    // 1x and the window shows every pixel as a block of host::BlockSize(Zoom(),
    // its device pixel ratio) device pixels. Outside full screen the window
    // takes the size that shows the whole picture at that factor, and back at
    // 1x the size it had at 1x.
    static constexpr int kMaxZoom = 16;
    int Zoom() const { return zoom_; }
    // Clamped to 1..MaxZoom(); without a picture the factor stays.
    void SetZoom(int factor);
    // kMaxZoom, or less where the picture would not fit: the screen's
    // available area, or in full screen the screen. A picture that comes
    // later is shown at no more than that either.
    int MaxZoom() const;
    // Full screen hides the menu bar and centres the picture on Color at the
    // largest factor that fits, until SetZoom chooses one; leaving it
    // restores the window's size, place and factor.
    bool FullScreen() const { return full_screen_; }
    void SetFullScreen(bool full_screen);
    // Where the picture is on the surface; empty when there is none.
    TRect PictureArea() const { return picture_; }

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

    host::NativeWindow& native();
    bool close_form();
    void surface_changed(const TRect& area);
    void canvas_drawn(const TRect& area, bool bitmap);
    // The surface to the client area at the zoom factor; false when the
    // memory is not there. keep_larger (for a zoom) never shrinks it, so what
    // it holds outlives zooming in and out.
    bool resize_surface(bool keep_larger);
    void update_view();
    int fitting_zoom(const host::Size& room) const;
    // The factor, clamped to what fits; outside full screen the window is
    // sized for it when it changes, or with show_whole above 1x anyway.
    void zoom_to(int factor, bool show_whole);
    double device_ratio() const;
    int block() const;
    // The client area in device pixels.
    host::Size device_client() const;

    AnsiString caption_;
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    bool visible_ = false;
    // While a paint runs, what is drawn is what the window is about to show.
    bool painting_ = false;
    // While a paint erases, the fill is the form's own, not a picture's end.
    bool erasing_ = false;
    host::Size client_; // in the window's pixels
    host::Size client_at_1x_;
    int zoom_ = 1;
    int windowed_zoom_ = 1;
    bool full_screen_ = false;
    // In full screen the factor follows the screen until SetZoom.
    bool fit_zoom_ = false;
    TRect picture_;
    host::SurfaceView view_;
    int wheel_ = 0; // 120ths of a notch not yet turned into a factor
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

    // Starts the window toolkit and gives it the main icon.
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
    AnsiString Title = "vavava";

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

// Installs the toolkit and creates the global Application. DoneApplication
// frees the Application and everything it owns, then the toolkit.
void InitApplication(std::unique_ptr<Toolkit> toolkit);
void DoneApplication();

// The toolkit's idle call and file watch for a form: the handler runs inside
// the event boundary, as the form's own events do.
std::unique_ptr<IdleCall> CreateIdleCall(std::function<void()> handler);
std::unique_ptr<FileWatch> CreateFileWatch(std::function<void()> handler);

} // namespace host
