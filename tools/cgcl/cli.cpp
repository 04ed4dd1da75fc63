#include "cgcl/cli.h"

#include "rtl/code_page.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <getopt.h>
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
    const std::string line = host::EscapedForTerminal("cgcl: " + text) + "\n";
    const std::lock_guard lock(mutex);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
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
                                    std::span<const OptionInfo> known, std::string& error,
                                    OptionsEnd end) {
    // A leading '-' hands operands back in place, so that options may follow
    // them even under POSIXLY_CORRECT; '+' stops at the first. ':' tells a
    // missing value apart from an unknown option.
    std::string shorts = end == OptionsEnd::kNever ? "-:" : "+:";
    std::vector<option> longs;
    // Long options answer 256 + their index, past every short option's
    // char, so that getopt's optopt tells which of the two was meant.
    constexpr int kLong = 256;
    for (std::size_t i = 0; i < known.size(); ++i) {
        const OptionInfo& info = known[i];
        if (info.short_name != 0) {
            shorts += info.short_name;
            if (info.takes_value)
                shorts += ':';
        }
        longs.push_back({info.long_name, info.takes_value ? required_argument : no_argument,
                         nullptr, kLong + static_cast<int>(i)});
    }
    longs.push_back({});
    // getopt_long wants writable words after a program name.
    std::vector<std::string> words{"cgcl"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(words.size());

    ParsedArgs parsed;
    optind = 0; // glibc's way to start afresh, also on a new argv
    opterr = 0;
    for (;;) {
        // The word getopt looks at next, which a bad option stands in.
        const auto next = static_cast<std::size_t>(std::max(optind, 1));
        const std::string word = next < words.size() ? argv[next] : "";
        const int c = getopt_long(argc, argv.data(), shorts.c_str(), longs.data(), nullptr);
        if (c == -1)
            break;
        if (c == 1) {
            parsed.operands.emplace_back(optarg);
            continue;
        }
        const OptionInfo* info = nullptr;
        bool as_long = false;
        const int which = c == '?' || c == ':' ? optopt : c;
        if (which >= kLong) {
            info = &known[static_cast<std::size_t>(which - kLong)];
            as_long = true;
        } else {
            for (const OptionInfo& o : known)
                if (which != 0 && o.short_name == static_cast<char>(which))
                    info = &o;
        }
        const std::string name = info == nullptr ? ""
                                 : as_long       ? "--" + std::string(info->long_name)
                                                 : std::string("-") + info->short_name;
        if (c == ':') {
            error = "option " + name + " needs a value";
            return std::nullopt;
        }
        if (c == '?' && info != nullptr) {
            error = "option " + name + " takes no value";
            return std::nullopt;
        }
        if (c == '?' && which != 0) {
            const auto byte = static_cast<unsigned char>(which);
            // A byte of a longer character would not show by itself.
            error = byte > ' ' && byte < 0x7F
                        ? std::string("unknown option -") + static_cast<char>(byte)
                        : "unknown option in " + word;
            return std::nullopt;
        }
        if (c == '?') {
            const std::string given = word.substr(0, word.find('='));
            std::string candidates;
            for (const OptionInfo& o : known)
                if (std::string_view(o.long_name).starts_with(std::string_view(given).substr(2)))
                    candidates +=
                        (candidates.empty() ? "" : ", ") + std::string("--") + o.long_name;
            error = given.size() > 2 && candidates.find(',') != std::string::npos
                        ? "option " + given + " is ambiguous: " + candidates
                        : "unknown option " + given;
            return std::nullopt;
        }
        // No value of ours means anything empty: "-o ''" is most likely a
        // variable that was never set, and "" is no folder, base or number.
        if (info->takes_value && *optarg == '\0') {
            error = "option " + name + " needs a value that is not empty";
            return std::nullopt;
        }
        parsed.options[info->long_name] = optarg != nullptr ? optarg : "";
        parsed.spelled[info->long_name] = name;
    }
    for (int i = optind; i < argc; ++i)
        parsed.operands.emplace_back(argv[static_cast<std::size_t>(i)]);
    return parsed;
}

std::optional<int> ParseNumber(const std::string& text, int min, int max) {
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < min || value > max)
        return std::nullopt;
    return value;
}

std::optional<int> NumberOption(const ParsedArgs& parsed, const char* name, int min, int max,
                                int fallback, std::string& error) {
    if (!parsed.Has(name))
        return fallback;
    const auto n = ParseNumber(parsed.options.at(name), min, max);
    if (!n)
        error = parsed.spelled.at(name) + " takes a whole number from " + std::to_string(min) +
                " to " + std::to_string(max);
    return n;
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
    Complain(error + " (see 'cgcl " + (command.empty() ? "" : command + " ") + "--help')");
    return kExitUsage;
}

} // namespace cgcl
