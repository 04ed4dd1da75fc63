#include "sys_utils.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <iconv.h>
#include <langinfo.h>
#include <vector>

bool IsConsole = true;

namespace {

std::vector<std::string>& arguments() {
    static std::vector<std::string> args;
    return args;
}

bool is_cp932_lead_byte(unsigned char b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

bool is_cp932_trail_byte(unsigned char b) {
    return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
}

} // namespace

AnsiString ParamStr(int index) {
    const auto& args = arguments();
    if (index < 0 || static_cast<std::size_t>(index) >= args.size())
        return {};
    return AnsiString(args[static_cast<std::size_t>(index)]);
}

AnsiString ChangeFileExt(const AnsiString& name, const AnsiString& ext) {
    return host::ChangeFileExt(name.view(), ext.view(), host::SystemCodePage());
}

namespace host {

CodePage CodePageFromCharset(std::string_view charset) {
    std::string upper;
    for (char c : charset)
        if (c != '-' && c != '_')
            upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (upper == "UTF8")
        return CodePage::Utf8;
    if (upper == "SHIFTJIS" || upper == "SJIS" || upper == "CP932" || upper == "WINDOWS31J" ||
        upper == "MSKANJI")
        return CodePage::Cp932;
    return CodePage::SingleByte;
}

CodePage SystemCodePage() { return CodePageFromCharset(nl_langinfo(CODESET)); }

std::string ChangeFileExt(std::string_view name, std::string_view ext, CodePage code_page) {
    // Scan forward so that the second byte of a double-byte character is
    // stepped over with its lead byte and never taken for a delimiter. A lead
    // byte followed by no valid second byte (a name in another encoding) is
    // a character of its own, so a '.' or '/' after it still counts.
    std::size_t last_delimiter = std::string_view::npos;
    std::size_t last_dot = std::string_view::npos;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto b = static_cast<unsigned char>(name[i]);
        if (code_page == CodePage::Cp932 && is_cp932_lead_byte(b) && i + 1 < name.size() &&
            is_cp932_trail_byte(static_cast<unsigned char>(name[i + 1]))) {
            ++i;
            continue;
        }
        if (b == '.')
            last_dot = i;
        else if (b == '\\' || b == ':' || b == '/')
            last_delimiter = i;
    }
    const bool has_extension =
        last_dot != std::string_view::npos &&
        (last_delimiter == std::string_view::npos || last_dot > last_delimiter);
    std::string result(name.substr(0, has_extension ? last_dot : name.size()));
    result += ext;
    return result;
}

std::string DecodeToUtf8(std::string_view bytes, const char* charset) {
    static constexpr char kReplacement[] = "\xEF\xBF\xBD";
    iconv_t cd = ::iconv_open("UTF-8", charset);
    if (cd == reinterpret_cast<iconv_t>(-1))
        cd = ::iconv_open("UTF-8", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::string(bytes);
    std::string text;
    char* in = const_cast<char*>(bytes.data());
    std::size_t in_left = bytes.size();
    char buffer[256];
    while (in_left > 0) {
        char* out = buffer;
        std::size_t out_left = sizeof buffer;
        const std::size_t done = ::iconv(cd, &in, &in_left, &out, &out_left);
        text.append(buffer, static_cast<std::size_t>(out - buffer));
        if (done == static_cast<std::size_t>(-1) && errno != E2BIG) {
            // Not a character here, or cut short at the end: one byte shown
            // as the replacement, and decoding starts afresh after it.
            text += kReplacement;
            ++in;
            --in_left;
            ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    ::iconv_close(cd);
    return text;
}

std::string ShowableText(std::string_view utf8) {
    static constexpr char kReplacement[] = "\xEF\xBF\xBD";
    std::string text;
    text.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        const auto next = [&](std::size_t k) {
            return i + k < utf8.size() ? static_cast<unsigned char>(utf8[i + k]) : 0;
        };
        std::size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        n = std::min(n, utf8.size() - i);
        const bool c0_or_del = b < 0x20 || b == 0x7F;
        const bool c1 = b == 0xC2 && next(1) >= 0x80 && next(1) <= 0x9F;
        const bool bidi = b == 0xE2 && ((next(1) == 0x80 && next(2) >= 0xAA && next(2) <= 0xAE) ||
                                        (next(1) == 0x81 && next(2) >= 0xA6 && next(2) <= 0xA9));
        if (c0_or_del || c1 || bidi)
            text += kReplacement;
        else
            text.append(utf8.substr(i, n));
        i += n;
    }
    return text;
}

std::string TextForDisplay(std::string_view bytes) {
    const std::string charset = nl_langinfo(CODESET);
    switch (CodePageFromCharset(charset)) {
    case CodePage::Cp932:
        // glibc's SHIFT_JIS shows 0x5C as a yen sign; the code page that
        // ChangeFileExt assumes shows a backslash.
        return ShowableText(DecodeToUtf8(bytes, "CP932"));
    case CodePage::Utf8:
        return ShowableText(DecodeToUtf8(bytes, "UTF-8"));
    case CodePage::SingleByte:
        break;
    }
    // The C locale's ASCII would show every other byte as U+FFFD; names are
    // UTF-8 there nearly always, and the toolkit reads them so too.
    if (charset == "ANSI_X3.4-1968" || charset == "ASCII" || charset == "US-ASCII")
        return ShowableText(DecodeToUtf8(bytes, "UTF-8"));
    return ShowableText(DecodeToUtf8(bytes, charset.c_str()));
}

void SetCommandLine(std::span<char* const> argv) {
    auto& args = arguments();
    args.clear();
    for (const char* arg : argv)
        if (arg != nullptr)
            args.emplace_back(arg);
}

} // namespace host
