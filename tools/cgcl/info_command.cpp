// cgcl info: whether each pair is valid, exactly why not, and its colours.
#include "cgcl/cli.h"
#include "cgcl/commands.h"
#include "cgcl/pairs.h"

#include "image/CorvaleWzCgCl.h"
#include "image/pair_format.h"
#include "rtl/code_page.h"

#include <cstdio>

namespace cgcl {

namespace {

constexpr const char* kHelp = R"(usage: cgcl info [--json] PATH...

Tells for each pair, named by either of its files, whether the viewer shows
it and, when not, exactly why; and how many colours its colour file defines
(min(256, size / 2)).

  --json       one JSON object per line (JSON Lines) with the fields path,
               valid, reason (null when valid), pixel_bytes and colour_bytes
               (null for a file that is missing or not a regular file) and
               colours; bytes of a name that are not UTF-8 show as U+FFFD
  -h, --help   show this text

Exit status: 0 when every pair is valid, 1 when any is not or the report
could not be written in full, 2 for usage errors.
)";

// The 0 stands where a short letter would be: --json has none.
constexpr OptionInfo kOptions[] = {{0, "json", false}, {'h', "help", false}};

// The length of the valid UTF-8 sequence at s[i], or 0.
std::size_t utf8_length(const std::string& s, std::size_t i) {
    // Through unsigned char, because a plain char may be signed and 0xC3 would then compare as
    // negative.
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned c = b(i);
    // 80 to BF can only continue a sequence, C0 and C1 could only start overlong forms, and F5 and
    // above would pass U+10FFFF, so all of these give 0.
    std::size_t n = c < 0x80                 ? 1
                    : c >= 0xC2 && c <= 0xDF ? 2
                    : c >= 0xE0 && c <= 0xEF ? 3
                    : c >= 0xF0 && c <= 0xF4 ? 4
                                             : 0;
    // Checked before any later byte is read: a name may end in the middle of a sequence.
    if (n == 0 || i + n > s.size())
        return 0;
    for (std::size_t k = 1; k < n; ++k)
        if ((b(i + k) & 0xC0) != 0x80)
            return 0;
    // No overlong forms, surrogates or code points past U+10FFFF.
    if ((c == 0xE0 && b(i + 1) < 0xA0) || (c == 0xED && b(i + 1) > 0x9F) ||
        (c == 0xF0 && b(i + 1) < 0x90) || (c == 0xF4 && b(i + 1) > 0x8F))
        return 0;
    return n;
}

// Steps by whole sequences, so multi-byte characters are copied unchanged while a stray byte is
// replaced.
std::string json_string(const std::string& s) {
    std::string out = "\"";
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        const std::size_t n = utf8_length(s, i);
        // Only one byte is skipped, so whatever follows is judged afresh: E2 82 41 becomes two
        // replacement characters and then A, not one that swallows the letter.
        if (n == 0) {
            out += "\\ufffd";
            ++i;
        } else if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
            ++i;
        } else if (c < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
            ++i;
        } else {
            out.append(s, i, n);
            i += n;
        }
    }
    return out + "\"";
}

// null keeps a missing file apart from an empty one, which gives 0.
std::string json_number(const std::optional<std::uint64_t>& n) {
    return n ? std::to_string(*n) : "null";
}

} // namespace

int RunInfo(std::span<const std::string> args) {
    int exit = kExitOk;
    const auto parsed = ParseCommandLine(args, kOptions, "info", kHelp, exit);
    if (!parsed)
        return exit;
    if (parsed->operands.empty())
        return UsageError("info", "no PATH given");
    const bool json = parsed->Has("json");
    bool all_valid = true;
    // Lives across the loop, so that pairs in one folder share its single reading.
    FolderListings listings;
    for (const std::string& path : parsed->operands) {
        // Validity and its reason come from the viewer's own loader, from one
        // look; the file system is asked only for the sizes.
        const auto listing = listings.For(path);
        // A null listing means the names stand as given or the folder could not be read; the
        // loader then gets the path alone.
        const auto pair =
            listing ? CorvaleWzCgCl(AnsiString(path), *listing) : CorvaleWzCgCl(AnsiString(path));
        const bool valid = pair.IsValid();
        const std::string reason = pair.WhyNotValid();
        // Gets the same listing as the loader, so that sizes and verdict start from the same view
        // of the folder's names.
        const pair_format::PairFacts facts = pair_format::ExaminePair(path, listing.get());
        // An invalid pair does not end the loop; it only turns the final exit status to 1.
        all_valid &= valid;
        std::string line;
        if (json) {
            line = "{\"path\":" + json_string(path) + ",\"valid\":" + (valid ? "true" : "false") +
                   ",\"reason\":" + (valid ? "null" : json_string(reason)) +
                   ",\"pixel_bytes\":" + json_number(facts.pixel_bytes) +
                   ",\"colour_bytes\":" + json_number(facts.colour_bytes) +
                   ",\"colours\":" + std::to_string(facts.colours) + "}\n";
        } else {
            // The reason names a file of the pair, so the whole line is escaped.
            const std::string text = path + ": " + (valid ? "valid" : "not valid: " + reason) +
                                     "; " + std::to_string(facts.colours) +
                                     (facts.colours == 1 ? " colour" : " colours");
            // The newline is added after the escaping, so that it stays a real line end.
            line = host::EscapedForTerminal(text) + "\n";
        }
        // Nothing more is worth examining once the report cannot be written.
        if (!WriteOut(line))
            return kExitFailed;
    }
    return all_valid ? kExitOk : kExitFailed;
}

} // namespace cgcl
