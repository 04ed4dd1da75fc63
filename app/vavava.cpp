/*
 * Starts the viewer, or answers a lone --help or --version on standard output and exits with
 * whether that text got out. Otherwise the application is given its identity, initialized, handed
 * its main form and run until it ends.
 */
#include "app/fmwzcgcl.h"
#include "app/identity.h"
#include "app/keys.h"
#include "rtl/sys_utils.h"
#include "win/win_main.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

std::string Help() {
    return std::string(R"(Usage: vavava [FILE]
  or:  vavava -- FILE
Shows the picture pair FILE names: its pixel file (.cg), its colour file
(.cl), or any name with their base. Without FILE it shows the pair .cg and
.cl of the working folder, if there is one; otherwise the window opens empty.

)") + keys::HelpText() +
           R"(
Options (--help and --version only as the one argument):
  --help       show this text
  --version    show the version
  --           ends the options: FILE follows, even one named like an option
)";
}

constexpr const char* kVersion = "vavava " VAVAVA_VERSION "\n";

// The text reaches standard output whole, or the failure is said.
int Answer(const char* text) {
    // A buffered fputs can succeed though the device is full, so the flush is checked too: its
    // failure may be the first sign.
    if (std::fputs(text, stdout) != EOF && std::fflush(stdout) == 0)
        return 0;
    std::fprintf(stderr, "vavava: standard output: %s\n", std::strerror(errno));
    return 1;
}

} // namespace

int WinMain(HINSTANCE, HINSTANCE, char*, int) {
    // Answered before the toolkit starts, so also where no display is.
    if (ParamCount() == 1 && ParamStr(1) == "--help")
        return Answer(Help().c_str());
    // The count leaves out the program's name, so "vavava -- --version" counts two and goes on to
    // the window.
    if (ParamCount() == 1 && ParamStr(1) == "--version")
        return Answer(kVersion);
    SetViewerIdentity(*Application);
    try {
        Application->Initialize();
        Application->CreateForm(Form1);
        Application->Run();
    } catch (Exception& exception) {
        Application->ShowException(&exception);
    }
    return 0;
}
