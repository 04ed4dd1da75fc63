// The Win32 scalar and handle types the rest of the layer speaks in. On
// Windows they are the system's own; elsewhere these stand-ins give the same
// names the same meanings, down to DWORD and LONG being unsigned long and long.
#pragma once

#if defined(_WIN32)

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#else

#include <cstdint>

using BYTE = unsigned char;
using WORD = unsigned short;
using DWORD = unsigned long;
using UINT = unsigned int;
using BOOL = int;
using LONG = long;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

#ifndef FALSE
#define FALSE 0
#endif
#ifndef TRUE
#define TRUE 1
#endif

// Distinct pointer types, so that handles of different kinds do not mix by accident.
struct HPALETTE__;
using HPALETTE = HPALETTE__*;
struct HWND__;
using HWND = HWND__*;
struct HDROP__;
using HDROP = HDROP__*;
struct HINSTANCE__;
using HINSTANCE = HINSTANCE__*;
using HGDIOBJ = void*;

#endif
