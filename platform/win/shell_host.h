// Drop handles made by the host: a window backend that is told of dropped
// names hands them to the form in a WM_DROPFILES of its own. Not part of
// Win32.
#pragma once

#include "win/shell.h"

#include <string>
#include <vector>

namespace host {

// A drop handle that holds these names, for DragQueryFileA to read and
// DragFinish to free. On Windows it is a DROPFILES block of the system's
// layout, which cannot hold an empty name or a name's zero bytes: names
// there end at their first zero byte, and empty ones are left out.
HDROP CreateDrop(std::vector<std::string> names);

// Drop handles made and not yet finished, so that tests can prove each one
// is freed. Only the stand-ins count them: on Windows DragFinish is the
// system's, and frees the block unseen.
int LiveDrops();

} // namespace host
