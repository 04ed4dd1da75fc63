// A form's window on Qt: a top-level widget with the menu bar and a client
// area that shows the form's surface.
#pragma once

#include "vcl/toolkit.h"

#include <memory>

namespace host {

std::unique_ptr<NativeWindow> CreateQtWindow(WindowEvents& events);
void SetQtClipboardImage(const Surface& image);

} // namespace host
