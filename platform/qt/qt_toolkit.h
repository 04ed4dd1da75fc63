// The Qt 6 Widgets backend of the window layer.
#pragma once

#include "vcl/toolkit.h"

#include <memory>

namespace host {

std::unique_ptr<Toolkit> CreateQtToolkit();

} // namespace host
