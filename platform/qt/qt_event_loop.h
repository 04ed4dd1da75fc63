// What a form asks of Qt's event loop besides its windows: a call once the
// loop is idle, and a watch on files.
#pragma once

#include "vcl/toolkit.h"

#include <functional>
#include <memory>

namespace host {

std::unique_ptr<IdleCall> CreateQtIdleCall(std::function<void()> call);
std::unique_ptr<FileWatch> CreateQtFileWatch(std::function<void()> changed);

} // namespace host
