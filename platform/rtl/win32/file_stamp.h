// Stamps from an open handle, for this platform's own sources.
#pragma once

#include "rtl/file_system.h"

#include <windows.h>

#include <optional>

namespace host::win32 {

// Nothing when the system tells nothing of the handle's file.
std::optional<FileStamp> StampOfHandle(HANDLE handle);

} // namespace host::win32
