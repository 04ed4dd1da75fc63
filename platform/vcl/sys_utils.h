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

// UTF-8 text with every character that would change how the rest reads
// shown as U+FFFD: C0 and C1 controls, DEL, and the bidi embeddings,
// overrides and isolates (U+202A-U+202E, U+2066-U+2069), with which
// "x\u202Egc.tab.cg" would read "xgc.bat.cg".
std::string ShowableText(std::string_view utf8);

// Bytes in the system code page as UTF-8 text to show: CP932 when the
// locale's code set is Shift_JIS (as ChangeFileExt reads it), else the
// locale's own code set; then made showable.
std::string TextForDisplay(std::string_view bytes);

// Kept by the process entry for ParamStr.
void SetCommandLine(std::span<char* const> argv);

} // namespace host
