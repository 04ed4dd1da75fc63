// The host's entry for windowed programs on Windows: mingw-w64's start-up
// code calls main(), and the one here takes the place of the runtime's own,
// which would call WinMain straight away. It chooses the toolkit first.
#include "vcl/forms.h"
#include "win32/win32_toolkit.h"

#include <span>

int main(int argc, char** argv) {
    IsConsole = false;
    host::SetCommandLine(std::span<char* const>(argv, static_cast<std::size_t>(argc)));
    host::InitApplication(host::CreateWin32Toolkit());
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    GetStartupInfoA(&startup);
    const int show =
        (startup.dwFlags & STARTF_USESHOWWINDOW) != 0 ? startup.wShowWindow : SW_SHOWDEFAULT;
    // The program reads its arguments through ParamStr, as on Linux.
    const int result = WinMain(GetModuleHandleA(nullptr), nullptr, const_cast<char*>(""), show);
    host::DoneApplication();
    return result;
}
