// Paths as the Open dialog holds them: bytes, absolute, without a final '/'
// but for the root; and what the user types made into such a path, "~" and
// "~user" as a shell takes them.
#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace host::open_dialog {

std::string Join(const std::string& folder, std::string_view name);
std::string ParentOf(const std::string& path);
std::string NameOf(const std::string& path);
std::string CurrentFolder();
bool IsFolder(const std::string& path);

// Absolute, with "." and ".." taken out as the system follows them, never
// by their text alone: "link/.." is the folder that holds link's target.
// From a part the system could not follow on, the rest is kept as it is.
std::string Folded(std::string_view path);

// Typed text as a path, from folder when it is not absolute: each part the
// entry whose bytes it encodes to, or else the one entry that shows as it
// does, or else its bytes as typed; a name that names nothing is kept. "."
// and ".." stay as typed, for the system to follow as it does any path. A
// first part "~" or "~user" stands for that home folder, as in a shell.
std::string ResolveTyped(const QString& text, const std::string& folder);

} // namespace host::open_dialog
