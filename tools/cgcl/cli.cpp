#include "cgcl/cli.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <stdio_ext.h>

namespace cgcl {

namespace {

// The reason the first write to standard output failed, 0 while none has.
int stdout_error = 0;

} // namespace

void Complain(const std::string& text) {
    static std::mutex mutex;
    // Names are the user's bytes; our own texts hold nothing to escape.
    const std::string line = Escaped("cgcl: " + text) + "\n";
    const std::lock_guard lock(mutex);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

std::string Escaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    const auto octal = [&](unsigned char c) {
        out += '\\';
        out += static_cast<char>('0' + (c >> 6));
        out += static_cast<char>('0' + (c >> 3 & 7));
        out += static_cast<char>('0' + (c & 7));
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const char* named = c == '\n'   ? "\\n"
                            : c == '\t' ? "\\t"
                            : c == '\r' ? "\\r"
                            : c == '\a' ? "\\a"
                            : c == '\b' ? "\\b"
                            : c == '\f' ? "\\f"
                            : c == '\v' ? "\\v"
                            : c == '\\' ? "\\\\"
                                        : nullptr;
        if (named != nullptr) {
            out += named;
        } else if (c < 0x20 || c == 0x7F) {
            octal(c);
        } else if (c == 0xC2 && i + 1 < text.size() &&
                   static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            // A C1 control in UTF-8: a terminal takes U+009B as CSI, as ESC [.
            octal(c);
            octal(static_cast<unsigned char>(text[++i]));
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

bool WriteOut(std::string_view text) {
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::ferror(stdout) == 0)
        return true;
    if (stdout_error == 0)
        stdout_error = errno != 0 ? errno : EIO;
    return false;
}

int CloseStdout(int exit) {
    // What is still buffered is written now, and its failure counts as much
    // as an earlier one. A stdout that was never open, and got nothing, is
    // no failure.
    const bool pending = __fpending(stdout) != 0;
    const bool failed = std::ferror(stdout) != 0;
    errno = 0;
    if (std::fclose(stdout) != 0 && (pending || failed || errno != EBADF) && stdout_error == 0)
        stdout_error = errno != 0 ? errno : EIO;
    if (failed && stdout_error == 0)
        stdout_error = EIO;
    if (stdout_error == 0)
        return exit;
    Complain(std::string("standard output: ") + std::strerror(stdout_error));
    return exit == kExitOk ? kExitFailed : exit;
}

std::optional<ParsedArgs> ParseArgs(std::span<const std::string> args,
                                    std::span<const OptionInfo> known, std::string& error) {
    ParsedArgs parsed;
    auto find = [&](auto&& matches) -> const OptionInfo* {
        for (const OptionInfo& option : known)
            if (matches(option))
                return &option;
        return nullptr;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--") {
            parsed.operands.insert(parsed.operands.end(), args.begin() + i + 1, args.end());
            break;
        }
        if (arg.size() < 2 || arg[0] != '-') {
            parsed.operands.push_back(arg);
            continue;
        }
        const OptionInfo* option = nullptr;
        std::optional<std::string> value;
        if (arg[1] == '-') {
            const std::size_t eq = arg.find('=');
            const std::string name = arg.substr(2, eq == std::string::npos ? eq : eq - 2);
            option = find([&](const OptionInfo& s) { return name == s.long_name; });
            if (eq != std::string::npos)
                value = arg.substr(eq + 1);
        } else {
            option = find([&](const OptionInfo& s) { return s.short_name == arg[1]; });
            if (option != nullptr && arg.size() > 2) {
                if (!option->takes_value) {
                    error = "options cannot be joined: " + arg;
                    return std::nullopt;
                }
                value = arg.substr(2);
            }
        }
        if (option == nullptr) {
            error = "unknown option " + arg;
            return std::nullopt;
        }
        if (option->takes_value && !value) {
            if (i + 1 == args.size()) {
                error = "option " + arg + " needs a value";
                return std::nullopt;
            }
            value = args[++i];
        } else if (!option->takes_value && value) {
            error = "option --" + std::string(option->long_name) + " takes no value";
            return std::nullopt;
        }
        parsed.options[option->long_name] = value.value_or("");
    }
    return parsed;
}

std::optional<int> ParseNumber(const std::string& text, int min, int max) {
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < min || value > max)
        return std::nullopt;
    return value;
}

std::optional<ParsedArgs> ParseCommandLine(std::span<const std::string> args,
                                           std::span<const OptionInfo> known, const char* command,
                                           const char* help, int& exit) {
    std::string error;
    auto parsed = ParseArgs(args, known, error);
    if (!parsed) {
        exit = UsageError(command, error);
        return std::nullopt;
    }
    if (parsed->Has("help")) {
        WriteOut(help);
        exit = kExitOk;
        return std::nullopt;
    }
    return parsed;
}

int UsageError(const std::string& command, const std::string& error) {
    Complain(error + " (see 'cgcl " + command + " --help')");
    return kExitUsage;
}

} // namespace cgcl
