// The property's format: a byte order (0 least significant byte first), three
// unused bytes, a serial and the number of settings, then each setting: its
// type (0 integer, 1 string, 2 colour), an unused byte, the name's length,
// the name padded to four bytes, a serial, and its value: four bytes for an
// integer, eight for a colour, and for a string its length and its bytes
// padded to four.
#include "desktop/xsettings.h"

#include <cstdint>

namespace host {

namespace {

class Reader {
public:
    Reader(std::string_view bytes, bool big_endian) : bytes_(bytes), big_endian_(big_endian) {}

    bool skip(std::uint64_t count) {
        if (count > bytes_.size() - at_)
            return false;
        at_ += static_cast<std::size_t>(count);
        return true;
    }
    std::optional<std::uint32_t> number(std::size_t size) {
        if (size > bytes_.size() - at_)
            return std::nullopt;
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < size; ++i) {
            const std::size_t byte = big_endian_ ? i : size - 1 - i;
            value = (value << 8) | static_cast<unsigned char>(bytes_[at_ + byte]);
        }
        at_ += size;
        return value;
    }
    // COUNT bytes, then the padding that brings them to a multiple of four.
    std::optional<std::string_view> padded(std::uint32_t count) {
        const std::size_t at = at_;
        if (!skip((std::uint64_t{count} + 3) / 4 * 4))
            return std::nullopt;
        return bytes_.substr(at, count);
    }

private:
    std::string_view bytes_;
    bool big_endian_;
    std::size_t at_ = 0;
};

} // namespace

std::optional<std::string> XSettingsString(std::string_view property, std::string_view name) {
    if (property.empty() || static_cast<unsigned char>(property[0]) > 1)
        return std::nullopt;
    Reader in(property, property[0] == 1);
    if (!in.skip(8))
        return std::nullopt;
    const auto count = in.number(4);
    for (std::uint32_t i = 0; count && i < *count; ++i) {
        const auto type = in.number(1);
        const auto length = in.skip(1) ? in.number(2) : std::nullopt;
        const auto setting = length ? in.padded(*length) : std::nullopt;
        if (!type || !setting || !in.skip(4))
            return std::nullopt;
        switch (*type) {
        case 0:
            if (!in.skip(4))
                return std::nullopt;
            break;
        case 1: {
            const auto size = in.number(4);
            const auto value = size ? in.padded(*size) : std::nullopt;
            if (!value)
                return std::nullopt;
            if (*setting == name)
                return std::string(*value);
            break;
        }
        case 2:
            if (!in.skip(8))
                return std::nullopt;
            break;
        default:
            // Of a type unknown its size is unknown, and so where the next begins.
            return std::nullopt;
        }
    }
    return std::nullopt;
}

} // namespace host
