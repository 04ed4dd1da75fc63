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
    int ClientWidth() const { return surface_.Width(); }
    int ClientHeight() const { return surface_.Height(); }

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
    void FilesDropped(std::vector<std::string> names) override;

    host::NativeWindow& native();
    bool close_form();
    void surface_changed(const TRect& area);

    AnsiString caption_;
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    bool visible_ = false;
    // While a paint runs, what is drawn is what the window is about to show.
    bool painting_ = false;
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
