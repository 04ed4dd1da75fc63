/*
 * Holds the current Toolkit for the whole process: SetToolkit installs or replaces it, and
 * CurrentToolkit throws Exception while there is none.
 */
#include "native_window.h"

#include "sys_utils.h"

namespace host {

namespace {

std::unique_ptr<Toolkit>& current() {
    static std::unique_ptr<Toolkit> toolkit;
    return toolkit;
}

} // namespace

void SetToolkit(std::unique_ptr<Toolkit> toolkit) { current() = std::move(toolkit); }

Toolkit& CurrentToolkit() {
    if (current() == nullptr)
        throw Exception("No window toolkit has been chosen");
    return *current();
}

} // namespace host
