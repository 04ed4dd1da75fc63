// cgcl, the companion converter: picture pairs to PNG and back, and what a
// desktop needs to show them.
#include "cgcl/cli.h"
#include "cgcl/commands.h"

#include "rtl/sys_utils.h"

#include <cstdio>
#include <malloc.h>
#include <span>
#include <string>
#include <vector>

namespace {

constexpr const char* kHelp = R"(usage: cgcl COMMAND [OPTION...] [ARGUMENT...]

  export     pairs to 8-bit indexed PNG, one pair, many, or whole folders
  import     a 176 x 80 PNG into a pair
  info       whether pairs are valid, and why not
  sheet      one PNG of a folder's pairs side by side
  thumbnail  a PNG thumbnail of one pair, for file managers

'cgcl COMMAND --help' tells more of each. Messages go to stderr; the exit
status is 0 when everything went well, 1 when any input failed, and 2 for
usage errors.

  -h, --help     show this text
  --version      show the version
)";

constexpr const char* kVersion = "cgcl " VAVAVA_VERSION R"(
Copyright (C) 2026 the vavaVA developers
License MIT: <https://opensource.org/licenses/MIT>
This is free software: you are free to change and redistribute it.
There is NO WARRANTY, to the extent permitted by law.
)";

constexpr cgcl::OptionInfo kOptions[] = {{'h', "help", false}, {0, "version", false}};

int run(const std::vector<std::string>& args) {
    if (args.empty()) {
        std::fputs(kHelp, stderr);
        return cgcl::kExitUsage;
    }
    // Only options before the command are cgcl's own; the rest is the command's.
    std::string error;
    const auto parsed = cgcl::ParseArgs(args, kOptions, error, cgcl::OptionsEnd::kAtFirstOperand);
    if (!parsed)
        return cgcl::UsageError("", error);
    if (parsed->Has("help")) {
        cgcl::WriteOut(kHelp);
        return cgcl::kExitOk;
    }
    if (parsed->Has("version")) {
        cgcl::WriteOut(kVersion);
        return cgcl::kExitOk;
    }
    if (parsed->operands.empty())
        return cgcl::UsageError("", "no COMMAND given");
    const std::string& command = parsed->operands[0];
    const std::span<const std::string> rest(parsed->operands.data() + 1,
                                            parsed->operands.size() - 1);
    if (command == "export")
        return cgcl::RunExport(rest);
    if (command == "import")
        return cgcl::RunImport(rest);
    if (command == "info")
        return cgcl::RunInfo(rest);
    if (command == "sheet")
        return cgcl::RunSheet(rest);
    if (command == "thumbnail")
        return cgcl::RunThumbnail(rest);
    return cgcl::UsageError("", "unknown command '" + command + "'");
}

} // namespace

int main(int argc, char** argv) {
    // Not a console build of the viewer: no destruction lines among our messages.
    IsConsole = false;
    // Each PNG's compressor takes a few hundred KB and gives them back. By
    // default glibc maps such blocks afresh and unmaps them each time, which
    // across threads costs more than the compression; keep them instead.
    mallopt(M_MMAP_THRESHOLD, 16 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    host::SetCommandLine(std::span<char* const>(argv, static_cast<std::size_t>(argc)));
    const std::vector<std::string> args(argv + std::min(argc, 1), argv + argc);
    // Output that never arrived is a failure even when the command went well.
    return cgcl::CloseStdout(run(args));
}
