/*
 * Turns names and other text between a legacy code page's bytes and UTF-8, and makes text fit to
 * show in a window or a terminal. ShownName goes from stored bytes to UTF-8, passing decoded text
 * through WithoutTextControls, and TypedName goes back; both take the charset from DisplayCharset.
 * NextCharacter steps through undecoded bytes, using the lead and trail byte tests to keep
 * double-byte characters whole.
 */
#include "rtl/code_page.h"

#include <algorithm>
#include <cctype>

namespace host {

bool IsCp932LeadByte(unsigned char b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// The range takes in ASCII values such as 0x5C, the backslash, so a byte's meaning depends on the
// one before it. 0x7F is left out.
bool IsCp932TrailByte(unsigned char b) {
    return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
}

// Case, hyphens and underscores don't count: "Shift_JIS" is compared as "SHIFTJIS". A name not
// listed here, or an empty one, gives SingleByte.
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

// Each control becomes one U+FFFD, so a reader sees that something stood there. The input should
// be UTF-8, since lengths come from lead bytes alone.
std::string WithoutTextControls(std::string_view utf8) {
    static constexpr char kReplacement[] = "\xEF\xBF\xBD";
    std::string text;
    text.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        // Past the end this gives 0, which lies in none of the ranges tested below.
        const auto next = [&](std::size_t k) {
            return i + k < utf8.size() ? static_cast<unsigned char>(utf8[i + k]) : 0;
        };
        std::size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        n = std::min(n, utf8.size() - i);
        const bool c0_or_del = b < 0x20 || b == 0x7F;
        const bool c1 = b == 0xC2 && next(1) >= 0x80 && next(1) <= 0x9F;
        // U+202A to U+202E and U+2066 to U+2069, which reorder the text around them: E2 80 AE is
        // U+202E.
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

// Six bits go into each continuation byte: U+3042 becomes E3 81 82.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | cp >> 6);
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | cp >> 12);
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | cp >> 18);
        out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string EscapedForTerminal(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // Always three digits, so a digit that follows in the text can't be read as part of the
    // escape: ESC, 0x1B, gives \033.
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
            // Takes the second byte too, so the loop doesn't meet it again: C2 9B gives \302\233.
            octal(static_cast<unsigned char>(text[++i]));
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// Returns the index just after the character at i, which must be less than bytes.size(). In Cp932,
// 83 5C is one character, so its 5C is not met as a backslash. UTF-8 advances one byte at a time.
std::size_t NextCharacter(std::string_view bytes, std::size_t i, CodePage code_page) {
    // A lead byte followed by no valid second byte (a name in another
    // encoding) is a character of its own.
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (i + 1 >= bytes.size())
        return i + 1;
    const auto second = static_cast<unsigned char>(bytes[i + 1]);
    switch (code_page) {
    case CodePage::Cp932:
        return IsCp932LeadByte(b) && IsCp932TrailByte(second) ? i + 2 : i + 1;
    case CodePage::Dbcs:
        // The system takes any byte but NUL after a lead byte as its second.
        return IsSystemLeadByte(b) && second != 0 ? i + 2 : i + 1;
    case CodePage::SingleByte:
    case CodePage::Utf8:
        break;
    }
    return i + 1;
}

std::string ShownName(std::string_view bytes) {
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return c >= 0x20 && c < 0x7F; }))
        return std::string(bytes);
    // Controls are replaced after decoding, because the test looks for their UTF-8 forms.
    return WithoutTextControls(DecodeToUtf8(bytes, DisplayCharset().c_str()));
}

std::string TypedName(std::string_view utf8) {
    const std::string charset = DisplayCharset();
    if (charset == "UTF-8")
        return std::string(utf8);
    // Text that the charset can't encode comes back as the UTF-8 it was.
    return EncodeFromUtf8(utf8, charset.c_str()).value_or(std::string(utf8));
}

} // namespace host
