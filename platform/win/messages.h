// Window messages as the form's Dispatch receives them.
#pragma once

#include "win_types.h"

inline constexpr UINT WM_DROPFILES = 0x0233;

struct TMessage {
    UINT Msg;
    WPARAM WParam;
    LPARAM LParam;
    LRESULT Result;
};
