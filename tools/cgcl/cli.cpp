#include "cli.h"

#include <charconv>
#include <cstdio>
#include <mutex>

namespace cgcl {

void Complain(const std::string& text) {
    static std::mutex mutex;
    const std::string line = "cgcl: " + text + "\n";
    const std::lock_guard lock(mutex);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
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
        std::fputs(help, stdout);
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
