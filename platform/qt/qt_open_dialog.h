// The open-file dialog on Qt: always Qt's own, so that it behaves the same on
// every desktop and tests can drive it.
#pragma once

#include "vcl/toolkit.h"

#include <optional>
#include <string>

namespace host {

std::optional<std::string> RunQtOpenDialog(const OpenDialogRequest& request);

} // namespace host
