// The command line as Windows keeps it: one string, split by the class
// library's rules, not the C run-time's (which would take a backslash before
// a quote for an escape, and a folder's trailing backslash with it).
#include "rtl/sys_utils.h"

#include <windows.h>

namespace host {

void TakeSystemCommandLine() {
    std::vector<std::string> args = SplitCommandLine(GetCommandLineA());
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    SetCommandLine(argv);
}

} // namespace host
