// Run-time helpers of the class library: the exception root, the console
// flag, the command line and file-name handling in the system code page.
#pragma once

#include "ansi_string.h"

#include <exception>
#include <span>
#include <string>
#include <string_view>

class Exception : public std::exception {
public:
    explicit Exception(AnsiString message) : Message(std::move(message)) {}
    const char* what() const noexcept override { return Message.c_str(); }

    AnsiString Message;
};

// Raised when a graphics resource cannot be had, as the class library does.
class EOutOfResources : public Exception {
public:
    using Exception::Exception;
};

class EInvalidGraphicOperation : public Exception {
public:
    using Exception::Exception;
};

// True in console programs. The windowed entry clears it before anything runs.
extern bool IsConsole;

// argv[index] exactly as the process received it; empty beyond the last one.
AnsiString ParamStr(int index);

// Replaces the extension of name, the part from the last '.' that stands after
// the last path delimiter, or appends ext when there is none.
AnsiString ChangeFileExt(const AnsiString& name, const AnsiString& ext);

namespace host {

// Whether the locale's character set has double-byte characters whose second
// byte may look like a delimiter.
enum class CodePage { SingleByte, Utf8, Cp932 };

// The system code page, from the current LC_CTYPE.
CodePage SystemCodePage();
CodePage CodePageFromCharset(std::string_view charset);

std::string ChangeFileExt(std::string_view name, std::string_view ext, CodePage code_page);

// Bytes in charset as UTF-8 text to show, with U+FFFD for each byte that is
// not part of a valid character there.
std::string DecodeToUtf8(std::string_view bytes, const char* charset);

// Bytes in the system code page as UTF-8 text to show: CP932 when the
// locale's code set is Shift_JIS (as ChangeFileExt reads it), else the
// locale's own code set.
std::string TextForDisplay(std::string_view bytes);

// Kept by the process entry for ParamStr.
void SetCommandLine(std::span<char* const> argv);

} // namespace host
