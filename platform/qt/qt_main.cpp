// The host's main() for windowed programs on Qt: the linker's choice of a
// windowed entry, as on Windows, and the choice of the toolkit.
#include "qt/qt_toolkit.h"
#include "vcl/forms.h"
#include "win/win_main.h"

#include <span>

int main(int argc, char** argv) {
    IsConsole = false;
    host::SetCommandLine(std::span<char* const>(argv, static_cast<std::size_t>(argc)));
    host::InitApplication(host::CreateQtToolkit());
    const int result = WinMain(nullptr, nullptr, const_cast<char*>(""), 1);
    host::DoneApplication();
    return result;
}
