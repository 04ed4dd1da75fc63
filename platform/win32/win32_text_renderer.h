// Text on the canvas through GDI: the desktop's message font at the asked
// height, drawn into a DIB section and laid onto the surface in the text's
// colour.
#pragma once

#include "rtl/canvas.h"

#include <memory>

namespace host {

std::unique_ptr<TextRenderer> CreateWin32TextRenderer();

} // namespace host
