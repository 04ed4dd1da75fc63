// The X settings a desktop's settings manager publishes: the property
// _XSETTINGS_SETTINGS on the owner of the selection _XSETTINGS_S<screen>.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace host {

// The string setting NAME ("Net/ThemeName") of PROPERTY, the property's bytes,
// or nothing where it holds none or the bytes end before it. Any bytes are
// safe to pass.
std::optional<std::string> XSettingsString(std::string_view property, std::string_view name);

} // namespace host
