// Window messages as the form's Dispatch receives them. The message and key
// codes are Windows' own there; elsewhere the stand-ins below have the same
// values.
#pragma once

#include "win/win_types.h"

#if !defined(_WIN32)

inline constexpr UINT WM_DROPFILES = 0x0233;

// Virtual-key codes of the keys the viewer answers.
inline constexpr WORD VK_BACK = 0x08;
inline constexpr WORD VK_RETURN = 0x0D;
inline constexpr WORD VK_ESCAPE = 0x1B;
inline constexpr WORD VK_SPACE = 0x20;
inline constexpr WORD VK_PRIOR = 0x21; // Page Up
inline constexpr WORD VK_NEXT = 0x22;  // Page Down
inline constexpr WORD VK_END = 0x23;
inline constexpr WORD VK_HOME = 0x24;
inline constexpr WORD VK_LEFT = 0x25;
inline constexpr WORD VK_UP = 0x26;
inline constexpr WORD VK_RIGHT = 0x27;
inline constexpr WORD VK_DOWN = 0x28;
inline constexpr WORD VK_ADD = 0x6B;      // keypad +
inline constexpr WORD VK_SUBTRACT = 0x6D; // keypad -
inline constexpr WORD VK_F11 = 0x7A;
inline constexpr WORD VK_OEM_PLUS = 0xBB;  // '=' and '+'
inline constexpr WORD VK_OEM_MINUS = 0xBD; // '-'

#endif

// The class library's record of a message, on every system.
struct TMessage {
    UINT Msg;
    WPARAM WParam;
    LPARAM LParam;
    LRESULT Result;
};
