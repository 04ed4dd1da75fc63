// The open-file dialog on Qt: one of ours, the same on every desktop. It
// reads folders itself, so that every name is listed whatever its bytes and
// the chosen one comes back with exactly those bytes.
#pragma once

#include "vcl/toolkit.h"

#include <functional>
#include <optional>
#include <string>

namespace host {

std::optional<std::string> RunQtOpenDialog(const OpenDialogRequest& request);

// For tests: called on the dialog's reading thread before each folder is
// read, with what tells whether that read has been abandoned since. Set it
// while no dialog is open; an empty hook takes it away.
void SetBeforeFolderRead(
    std::function<void(const std::string& folder, const std::function<bool()>& abandoned)> hook);

} // namespace host
