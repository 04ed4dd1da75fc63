// The tests' view of GDI on Windows, where the objects are the system's: the
// process's own count of them. Making the system's CreatePalette fail is
// beyond a hook of ours.
#include "win/gdi_host.h"

#include <windows.h>

#include <cstdlib>

namespace host {

int LiveGdiObjects() {
    return static_cast<int>(GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS));
}

void SetCreatePaletteFails(bool fails) {
    // A test that asks for it cannot run here, and must not seem to pass.
    if (fails)
        std::abort();
}

} // namespace host
