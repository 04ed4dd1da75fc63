// The X settings reader on any bytes: it ends, and what it finds lies within
// them. And a string setting named and valued from the same bytes, written
// after settings of each type in either byte order, comes back exactly.
#include "desktop/xsettings.h"
#include "desktop_settings_writer.h"
#include "fuzz_support.h"

#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (const char* name : {"Net/ThemeName", ""}) {
        const auto found = host::XSettingsString(bytes, name);
        FUZZ_CHECK(!found || found->size() <= bytes.size());
    }

    // A length byte, the name, the value.
    if (bytes.empty())
        return 0;
    const std::size_t name_size =
        std::min<std::size_t>(static_cast<unsigned char>(bytes[0]), bytes.size() - 1);
    const std::string name(bytes.substr(1, name_size));
    const std::string value(bytes.substr(1 + name_size));
    for (const bool big_endian : {false, true}) {
        const std::string property = settingsfile::XSettingsProperty(
            {{name + "/int", 0, ""}, {name + "/colour", 2, ""}, {name, 1, value}}, big_endian);
        FUZZ_CHECK(host::XSettingsString(property, name) == value);
    }
    return 0;
}
