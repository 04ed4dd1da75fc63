// Data compiled into the executable (form descriptions, the main icon),
// registered by name before main runs and found by name, as resources are.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace host {

// Names are found without regard to ASCII case.
void RegisterResource(std::string name, std::span<const unsigned char> bytes);
// Empty when there is no resource of that name.
std::string_view FindEmbeddedResource(std::string_view name);

} // namespace host
