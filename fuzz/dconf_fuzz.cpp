// The dconf database reader on any bytes: what it finds is a string with no
// zero byte. And any value without one, written into a database under a key
// from the same bytes, comes back exactly, among other keys.
#include "desktop/dconf_database.h"
#include "desktop_settings_writer.h"
#include "fuzz_support.h"

#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (const char* key : {"/org/gnome/desktop/interface/color-scheme", "/a", "a", ""}) {
        const auto found = host::DconfString(bytes, key);
        FUZZ_CHECK(!found || found->find('\0') == std::string::npos);
    }

    // A length byte, the key, the value.
    if (bytes.empty())
        return 0;
    const std::size_t key_size =
        std::min<std::size_t>(static_cast<unsigned char>(bytes[0]), bytes.size() - 1);
    const std::string key(bytes.substr(1, key_size));
    const std::string value(bytes.substr(1 + key_size));
    if (value.find('\0') != std::string::npos)
        return 0;
    for (const bool flat : {false, true}) {
        const std::string database =
            settingsfile::DconfDatabase({{"/org/other/key", settingsfile::StringVariant("x")},
                                         {key, settingsfile::StringVariant(value)}},
                                        flat);
        FUZZ_CHECK(host::DconfString(database, key) == value);
    }
    return 0;
}
