// The plain Win32 backend of the window layer.
#pragma once

#include "vcl/toolkit.h"

#include <memory>

namespace host {

std::unique_ptr<Toolkit> CreateWin32Toolkit();

} // namespace host
