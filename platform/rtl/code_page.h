// Code pages: which one the system's file names are in, where its
// double-byte characters are, and how bytes in it are shown as text.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace host {

// Whether the locale's character set has double-byte characters whose second
// byte may look like a delimiter. Dbcs is another double-byte code page of
// the system's (936, 949, 950 on Windows), whose lead bytes it tells.
enum class CodePage { SingleByte, Utf8, Cp932, Dbcs };

// The system code page, from the current LC_CTYPE.
CodePage SystemCodePage();
CodePage CodePageFromCharset(std::string_view charset);

// Bytes in charset as UTF-8 text to show, with U+FFFD for each byte that is
// not part of a valid character there.
std::string DecodeToUtf8(std::string_view bytes, const char* charset);

// UTF-8 text in charset, the other way from DecodeToUtf8; nothing when
// charset cannot hold all of it, or cannot be encoded to at all.
std::optional<std::string> EncodeFromUtf8(std::string_view utf8, const char* charset);

// UTF-8 text made safe to show in a window: every character that would
// change how the rest reads shown as U+FFFD: C0 and C1 controls, DEL, and the bidi embeddings,
// overrides and isolates (U+202A-U+202E, U+2066-U+2069), with which
// "x\u202Egc.tab.cg" would read "xgc.bat.cg".
std::string WithoutTextControls(std::string_view utf8);

// Bytes of any text, not decoded, made safe for a line on a terminal (the
// viewer's and cgcl's stderr and cgcl's reports): what could drive the
// terminal escaped, as `ls -b` shows names:
// \n \t \r \a \b \f \v, the backslash as \\, every other C0 byte and DEL
// as three octal digits (\033), and so the two bytes of a UTF-8 C1 control
// (U+0080 to U+009F): \302\233. Other bytes pass as they are.
std::string EscapedForTerminal(std::string_view text);

// The code set names in the system code page are shown from, for
// DecodeToUtf8: CP932 when the locale's code set is Shift_JIS (as
// ChangeFileExt reads it), else the locale's own code set.
std::string DisplayCharset();

// A name's bytes in the system code page as the UTF-8 a caption, the Open
// dialog and the natural order show: decoded from DisplayCharset, then
// WithoutTextControls. Printable ASCII, the same in every code set this
// decodes from, comes through as it is without the decoder: big folders
// are mostly such names.
std::string ShownName(std::string_view bytes);

// What the user typed (UTF-8) as the bytes of a name in the system code
// page, the other way from ShownName: in DisplayCharset, or, where that
// cannot hold the text, the UTF-8 as it is, as the toolkit would encode it.
std::string TypedName(std::string_view utf8);

// Appends the UTF-8 form of the code point (at most U+10FFFF; the caller
// has ruled out what is not a character).
void AppendUtf8(std::string& out, char32_t code_point);

// A lead byte of a CP932 double-byte character, and a byte that can follow one.
bool IsCp932LeadByte(unsigned char b);
bool IsCp932TrailByte(unsigned char b);

// A lead byte of a double-byte character in the system's Dbcs code page, as
// the system tells it.
bool IsSystemLeadByte(unsigned char b);

// Where the character that starts at byte i of bytes ends: after its second
// byte when it is a double-byte character of code_page.
std::size_t NextCharacter(std::string_view bytes, std::size_t i, CodePage code_page);

} // namespace host
