// The locale's code set through nl_langinfo, and decoding and encoding
// through iconv.
#include "rtl/code_page.h"

#include <cerrno>
#include <iconv.h>
#include <langinfo.h>
#include <string>

namespace host {

CodePage SystemCodePage() { return CodePageFromCharset(nl_langinfo(CODESET)); }

// A locale names its code set, which CodePageFromCharset never takes for
// one of the system's double-byte code pages.
bool IsSystemLeadByte(unsigned char) { return false; }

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
    case CodePage::Dbcs:
        break;
    }
    // The C locale's ASCII would show every other byte as U+FFFD; names are
    // UTF-8 there nearly always, and the toolkit reads them so too.
    if (charset == "ANSI_X3.4-1968" || charset == "ASCII" || charset == "US-ASCII")
        return "UTF-8";
    return charset;
}

namespace {

// A decoder from one code set, kept for the next call on this thread: names
// are decoded one by one, up to one a comparison while a folder is sorted,
// and opening a decoder costs more than most names take to decode.
class Decoder {
public:
    ~Decoder() { close(); }
    // Null when neither the code set nor UTF-8 can be decoded.
    iconv_t For(const char* charset) {
        if (cd_ == invalid() || charset_ != charset) {
            close();
            charset_ = charset;
            cd_ = ::iconv_open("UTF-8", charset);
            if (cd_ == invalid())
                cd_ = ::iconv_open("UTF-8", "UTF-8");
        } else {
            ::iconv(cd_, nullptr, nullptr, nullptr, nullptr); // a fresh start
        }
        return cd_ == invalid() ? nullptr : cd_;
    }

private:
    static iconv_t invalid() { return reinterpret_cast<iconv_t>(-1); }
    void close() {
        if (cd_ != invalid())
            ::iconv_close(cd_);
        cd_ = invalid();
    }
    std::string charset_;
    iconv_t cd_ = invalid();
};

} // namespace

std::string DecodeToUtf8(std::string_view bytes, const char* charset) {
    static constexpr char kReplacement[] = "\xEF\xBF\xBD";
    thread_local Decoder decoder;
    iconv_t cd = decoder.For(charset);
    if (cd == nullptr)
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
    return text;
}

std::optional<std::string> EncodeFromUtf8(std::string_view utf8, const char* charset) {
    iconv_t cd = ::iconv_open(charset, "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    std::string input(utf8);
    // No code set names are shown from takes more bytes for a character
    // than UTF-8.
    std::string output(input.size() + 16, '\0');
    char* in = input.data();
    std::size_t in_left = input.size();
    char* out = output.data();
    std::size_t out_left = output.size();
    const bool converted =
        ::iconv(cd, &in, &in_left, &out, &out_left) != static_cast<std::size_t>(-1) &&
        ::iconv(cd, nullptr, nullptr, &out, &out_left) != static_cast<std::size_t>(-1);
    ::iconv_close(cd);
    if (!converted)
        return std::nullopt;
    output.resize(static_cast<std::size_t>(out - output.data()));
    return output;
}

} // namespace host
