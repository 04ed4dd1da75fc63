// A window as the Win32 calls of this layer see it: HWND points at one. The
// window backends implement it.
#pragma once

#include "win/win_types.h"

struct HWND__ {
    virtual ~HWND__() = default;
    HWND__(const HWND__&) = delete;
    HWND__& operator=(const HWND__&) = delete;

    // The extended style WS_EX_ACCEPTFILES: whether files dropped on the
    // window reach it.
    virtual void SetAcceptFiles(bool accept) = 0;

protected:
    HWND__() = default;
};
