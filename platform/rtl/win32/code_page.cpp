// The ANSI code page through GetACP, its double-byte characters through
// IsDBCSLeadByteEx, and decoding and encoding through MultiByteToWideChar
// and WideCharToMultiByte, by way of UTF-16.
#include "rtl/code_page.h"

#include <windows.h>

#include <cstdlib>
#include <string>

namespace host {

namespace {

// The code page a charset name from DisplayCharset (or a caller) stands
// for: "CP932", "UTF-8", "WINDOWS-1252"; 0 for one Windows has no number for.
UINT code_page_of(std::string_view charset) {
    switch (CodePageFromCharset(charset)) {
    case CodePage::Utf8:
        return CP_UTF8;
    case CodePage::Cp932:
        return 932;
    case CodePage::SingleByte:
    case CodePage::Dbcs:
        break;
    }
    std::string upper;
    for (char c : charset)
        upper += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    for (std::string_view prefix : {"CP", "WINDOWS-", "IBM"})
        if (upper.starts_with(prefix) && upper.size() > prefix.size()) {
            char* end = nullptr;
            const unsigned long number = std::strtoul(upper.c_str() + prefix.size(), &end, 10);
            if (*end == '\0' && number > 0 && number < 65536)
                return static_cast<UINT>(number);
        }
    if (upper == "ISO-8859-1" || upper == "LATIN1")
        return 28591;
    if (upper == "ASCII" || upper == "US-ASCII" || upper == "ANSI_X3.4-1968")
        return 20127;
    return 0;
}

// UTF-16 as UTF-8; the text came from a decoder, so it is well formed.
std::string utf8_of(const std::wstring& wide) {
    if (wide.empty())
        return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), size,
                        nullptr, nullptr);
    return text;
}

// bytes in code_page as UTF-16; nothing when a byte is not part of a valid
// character there.
std::optional<std::wstring> wide_of(UINT code_page, std::string_view bytes) {
    if (bytes.empty())
        return std::wstring();
    const int size = MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, bytes.data(),
                                         static_cast<int>(bytes.size()), nullptr, 0);
    if (size <= 0)
        return std::nullopt;
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, bytes.data(),
                        static_cast<int>(bytes.size()), wide.data(), size);
    return wide;
}

} // namespace

CodePage SystemCodePage() {
    const UINT acp = GetACP();
    if (acp == CP_UTF8)
        return CodePage::Utf8;
    if (acp == 932)
        return CodePage::Cp932;
    CPINFO info{};
    if (GetCPInfo(acp, &info) && info.MaxCharSize == 2)
        return CodePage::Dbcs;
    return CodePage::SingleByte;
}

bool IsSystemLeadByte(unsigned char b) { return IsDBCSLeadByteEx(GetACP(), b) != FALSE; }

std::string DisplayCharset() {
    const UINT acp = GetACP();
    return acp == CP_UTF8 ? "UTF-8" : "CP" + std::to_string(acp);
}

std::string DecodeToUtf8(std::string_view bytes, const char* charset) {
    static constexpr wchar_t kReplacement = 0xFFFD;
    UINT code_page = code_page_of(charset);
    if (code_page == 0 || !IsValidCodePage(code_page))
        code_page = CP_UTF8;
    if (auto whole = wide_of(code_page, bytes))
        return utf8_of(*whole);
    // Character by character: the shortest run from here that is one valid
    // character, or one byte shown as the replacement.
    CPINFO info{};
    const std::size_t longest =
        code_page == CP_UTF8
            ? 4
            : (GetCPInfo(code_page, &info) ? std::max<UINT>(info.MaxCharSize, 1) : 1);
    std::wstring wide;
    for (std::size_t i = 0; i < bytes.size();) {
        std::size_t n = 1;
        std::optional<std::wstring> character;
        for (; n <= longest && i + n <= bytes.size(); ++n)
            if ((character = wide_of(code_page, bytes.substr(i, n))))
                break;
        if (character) {
            wide += *character;
            i += n;
        } else {
            wide += kReplacement;
            ++i;
        }
    }
    return utf8_of(wide);
}

std::optional<std::string> EncodeFromUtf8(std::string_view utf8, const char* charset) {
    const UINT code_page = code_page_of(charset);
    if (code_page == 0 || !IsValidCodePage(code_page))
        return std::nullopt;
    const std::optional<std::wstring> wide = wide_of(CP_UTF8, utf8);
    if (!wide)
        return std::nullopt;
    if (wide->empty())
        return std::string();
    if (code_page == CP_UTF8)
        return std::string(utf8);
    // No best fit: a character the code page cannot hold fails the whole
    // text, never turns into a near one ('?' or another letter).
    BOOL defaulted = FALSE;
    const int size =
        WideCharToMultiByte(code_page, WC_NO_BEST_FIT_CHARS, wide->data(),
                            static_cast<int>(wide->size()), nullptr, 0, nullptr, &defaulted);
    if (size <= 0 || defaulted)
        return std::nullopt;
    std::string bytes(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(code_page, WC_NO_BEST_FIT_CHARS, wide->data(),
                        static_cast<int>(wide->size()), bytes.data(), size, nullptr, &defaulted);
    return bytes;
}

} // namespace host
