// The subcommands. Each takes the arguments after its name and returns the
// process's exit status.
#pragma once

#include <span>
#include <string>

namespace cgcl {

int RunExport(std::span<const std::string> args);
int RunImport(std::span<const std::string> args);
int RunInfo(std::span<const std::string> args);
int RunSheet(std::span<const std::string> args);
int RunThumbnail(std::span<const std::string> args);

} // namespace cgcl
