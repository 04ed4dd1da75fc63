// A call once Qt's event loop has handled the events waiting, as a form
// asks for one.
#pragma once

#include "vcl/toolkit.h"

#include <functional>
#include <memory>

namespace host {

std::unique_ptr<IdleCall> CreateQtIdleCall(std::function<void()> call);

} // namespace host
