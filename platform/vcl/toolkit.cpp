#include "vcl/toolkit.h"

#include "rtl/sys_utils.h"

namespace host {

namespace {

// A plain pointer, never a static owner: a toolkit may end the process with
// exit() from inside its own event loop (Qt does when the X server goes), and
// a static destructor would then tear the toolkit down beneath that loop.
// Only SetToolkit ever deletes it.
Toolkit*& current() {
    static Toolkit* toolkit = nullptr;
    return toolkit;
}

} // namespace

void SetToolkit(std::unique_ptr<Toolkit> toolkit) {
    delete current();
    current() = toolkit.release();
}

Toolkit& CurrentToolkit() {
    if (current() == nullptr)
        throw Exception("No window toolkit has been chosen");
    return *current();
}

} // namespace host
