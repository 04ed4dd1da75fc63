// What a form needs of a real window, and of the toolkit that runs it. The
// toolkit backend (platform/qt) implements all of it; nothing here is Qt.
#pragma once

#include "ansi_string.h"
#include "canvas.h"
#include "win/win_types.h"

#include <memory>

class TForm;
class TMainMenu;
class TOpenDialog;

namespace host {

class NativeWindow {
public:
    virtual ~NativeWindow() = default;
    virtual void SetCaption(const AnsiString& caption) = 0;
    // Outer geometry: the whole window with its menu bar.
    virtual void SetBounds(int left, int top, int width, int height) = 0;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    // Rebuilds the menu bar from the menu's items.
    virtual void SetMenu(TMainMenu* menu) = 0;
    virtual void SetVisible(bool visible) = 0;
    // The form's surface changed there (or must be painted there): show it.
    virtual void Update(const TRect& area) = 0;
    virtual void SetAcceptDrops(bool accept) = 0;
};

std::unique_ptr<NativeWindow> CreateNativeWindow(TForm& form);

inline HWND ToHandle(NativeWindow* window) { return reinterpret_cast<HWND>(window); }
inline NativeWindow* FromHandle(HWND handle) { return reinterpret_cast<NativeWindow*>(handle); }

// The toolkit: started once per process, on the first Initialize.
void InitToolkit();
void RunMessageLoop();
void QuitMessageLoop();
void ShowErrorBox(const AnsiString& title, const AnsiString& message);
bool ExecuteOpenDialog(TOpenDialog& dialog);
void StopToolkit();

} // namespace host
