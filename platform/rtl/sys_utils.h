// Run-time helpers of the class library: the exception root, the console
// flag, the command line and file names in the system code page.
#pragma once

#include "rtl/ansi_string.h"
#include "rtl/code_page.h"

#include <exception>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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
// The number of arguments after the program's name.
int ParamCount();

// Replaces the extension of name, the part from the last '.' that stands after
// the last path delimiter, or appends ext when there is none.
AnsiString ChangeFileExt(const AnsiString& name, const AnsiString& ext);

namespace host {

std::string ChangeFileExt(std::string_view name, std::string_view ext, CodePage code_page);

// Kept by the process entry for ParamStr.
void SetCommandLine(std::span<char* const> argv);

// A command line as one string, as Windows keeps it, split into arguments:
// blanks (the bytes up to and with the space) separate them, a stretch in
// double quotes may hold blanks, and the quotes are removed; a backslash is
// a byte like any other, since it separates the folders of a path.
std::vector<std::string> SplitCommandLine(std::string_view line);

// Windows: keeps the process's command line (GetCommandLineA) for ParamStr,
// split as above.
void TakeSystemCommandLine();

} // namespace host
