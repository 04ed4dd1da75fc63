// What every subcommand shares: exit codes, messages on stderr and option
// parsing as GNU tools do it (-rf, -j8, --scale=N, --forc, -- ends the options).
#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cgcl {

enum Exit { kExitOk = 0, kExitFailed = 1, kExitUsage = 2 };

// "cgcl: " and the text, as one line on stderr, escaped as by
// host::EscapedForTerminal; safe from any thread.
void Complain(const std::string& text);

// Writes to standard output. False once any write to it has failed; the
// failure is reported by CloseStdout.
bool WriteOut(std::string_view text);

// Flushes and closes standard output, as the last thing before exiting. When
// anything written to it was lost, names the reason on stderr and returns
// kExitFailed in place of kExitOk; otherwise returns exit.
int CloseStdout(int exit);

struct OptionInfo {
    char short_name; // 0 for none
    const char* long_name;
    bool takes_value;
};

struct ParsedArgs {
    std::map<std::string, std::string> options; // by long name; flags map to ""
    std::map<std::string, std::string> spelled; // by long name: "-j" or "--jobs", as last given
    std::vector<std::string> operands;
    bool Has(const char* name) const { return options.contains(name); }
};

// Where options may stand: anywhere among the operands, or only before the
// first (cgcl's own, in front of the command and its arguments).
enum class OptionsEnd { kNever, kAtFirstOperand };

// Nothing, with error set, for an unknown or ambiguous option, a missing or
// empty value or a value given to a flag. Long options may be abbreviated.
std::optional<ParsedArgs> ParseArgs(std::span<const std::string> args,
                                    std::span<const OptionInfo> known, std::string& error,
                                    OptionsEnd end = OptionsEnd::kNever);

// A whole number from min to max, or nothing.
std::optional<int> ParseNumber(const std::string& text, int min, int max);

// The option's value as a whole number from min to max, or fallback when it
// was not given. Nothing, with error set, when the value is no such number.
std::optional<int> NumberOption(const ParsedArgs& parsed, const char* name, int min, int max,
                                int fallback, std::string& error);

// Reports a usage error, with the hint to ask for help (cgcl's own for an
// empty command), and returns kExitUsage.
int UsageError(const std::string& command, const std::string& error);

// A command's own arguments. Nothing, with exit set, when the command is
// done already: its help was asked for and shown, or a usage error reported.
std::optional<ParsedArgs> ParseCommandLine(std::span<const std::string> args,
                                           std::span<const OptionInfo> known, const char* command,
                                           const char* help, int& exit);

} // namespace cgcl
