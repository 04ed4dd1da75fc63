// The host's main() for windowed programs: the linker's choice of a windowed
// entry on the original platform.
#include "win/win_main.h"
#include "vcl/forms.h"

#include <span>

int main(int argc, char** argv) {
    IsConsole = false;
    host::SetCommandLine(std::span<char* const>(argv, static_cast<std::size_t>(argc)));
    host::InitApplication();
    const int result = WinMain(nullptr, nullptr, const_cast<char*>(""), 1);
    host::DoneApplication();
    return result;
}
