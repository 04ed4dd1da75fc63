// The open-file dialog on Qt: one of ours, the same on every desktop. It
// reads folders itself, so that every name is listed whatever its bytes and
// the chosen one comes back with exactly those bytes.
#pragma once

#include "vcl/toolkit.h"

#include <optional>
#include <string>

namespace host {

std::optional<std::string> RunQtOpenDialog(const OpenDialogRequest& request);

} // namespace host
