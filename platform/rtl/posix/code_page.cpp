// The locale's code set through nl_langinfo, and decoding through iconv.
#include "rtl/code_page.h"

#include <cerrno>
#include <iconv.h>
#include <langinfo.h>

namespace host {

CodePage SystemCodePage() { return CodePageFromCharset(nl_langinfo(CODESET)); }

std::string DisplayCharset() {
    const std::string charset = nl_langinfo(CODESET);
    switch (CodePageFromCharset(charset)) {
    case CodePage::Cp932:
        // glibc's SHIFT_JIS shows 0x5C as a yen sign; the code page that
        // ChangeFileExt assumes shows a backslash.
        return "CP932";
    case CodePage::Utf8:
        return "UTF-8";
    case CodePage::SingleByte:
        break;
    }
    // The C locale's ASCII would show every other byte as U+FFFD; names are
    // UTF-8 there nearly always, and the toolkit reads them so too.
    if (charset == "ANSI_X3.4-1968" || charset == "ASCII" || charset == "US-ASCII")
        return "UTF-8";
    return charset;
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

} // namespace host
