// A form's window on plain Win32: one window class, one window procedure.
#pragma once

#include "vcl/toolkit.h"

#include <memory>

namespace host {

// Registers the form window class for this module; once per process.
void RegisterFormWindowClass(HINSTANCE instance);
// The icon new form windows show from now on; the caller keeps it alive.
void SetFormWindowIcon(HICON icon);
std::unique_ptr<NativeWindow> CreateWin32Window(WindowEvents& events);
// Gives a message to the shortcuts of the form window it belongs to; true
// when a shortcut took it, and it must not be dispatched.
bool TranslateFormShortcut(MSG& message);

// Wide text from UTF-8, for the W calls.
std::wstring WideFromUtf8(std::string_view utf8);

} // namespace host
