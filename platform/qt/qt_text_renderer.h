// Text on the canvas through Qt: the form's font mapped to the desktop's UI
// font, with the fallbacks fontconfig finds for what it lacks (Japanese
// glyphs among them), antialiased as the desktop draws text.
#pragma once

#include "rtl/canvas.h"

#include <memory>

namespace host {

// Needs the QApplication; set while it lives.
std::unique_ptr<TextRenderer> CreateQtTextRenderer();

} // namespace host
