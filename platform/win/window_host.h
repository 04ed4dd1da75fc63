// The window behind a stand-in HWND. Where the system has no windows of its
// own, a window backend's window is one of these, and its handle is an
// opaque pointer to it, which the Win32 calls of this layer take back. On
// Windows a window's HWND is the system's.
#pragma once

#include "win/win_types.h"

namespace host {

class HandleWindow {
public:
    HandleWindow(const HandleWindow&) = delete;
    HandleWindow& operator=(const HandleWindow&) = delete;

    // The extended style WS_EX_ACCEPTFILES: whether files dropped on the
    // window reach it.
    virtual void SetAcceptFiles(bool accept) = 0;

protected:
    HandleWindow() = default;
    ~HandleWindow() = default;
};

inline HWND HandleOf(HandleWindow& window) { return reinterpret_cast<HWND>(&window); }
// The window of a handle that HandleOf gave; null for null.
inline HandleWindow* WindowOf(HWND handle) { return reinterpret_cast<HandleWindow*>(handle); }

} // namespace host
