// A watch on files, driven by Qt's event loop: the kernel's reports come in
// through it, and the quiet time's call goes out through it.
#pragma once

#include "vcl/toolkit.h"

#include <functional>
#include <memory>

namespace host {

std::unique_ptr<FileWatch> CreateQtFileWatch(std::function<void()> changed);

} // namespace host
