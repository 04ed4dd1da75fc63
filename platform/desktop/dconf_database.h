// The desktop's settings as dconf keeps them: a file in the GVariant database
// format (~/.config/dconf/user), read without the settings daemon.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace host {

// The string DATABASE holds for KEY ("/org/gnome/desktop/interface/
// color-scheme"), or nothing where it holds none, holds another type, or the
// bytes are not a database. Any bytes are safe to pass.
std::optional<std::string> DconfString(std::string_view database, std::string_view key);

} // namespace host
