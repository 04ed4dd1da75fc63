// The plain Win32 backend of the window layer.
#pragma once

#include "vcl/toolkit.h"

#include <memory>

namespace host {

std::unique_ptr<Toolkit> CreateWin32Toolkit();

// What a form window tells the toolkit of a modal loop of the system's
// that runs in it (a menu tracked, the window moved or sized): it began,
// or it finds nothing waiting (WM_ENTERIDLE). Until the toolkit's own loop
// has control again, the toolkit serves its idle calls and file watches
// from a timer.
void ModalLoopEntered();
void ModalLoopIdle();

} // namespace host
