#include "rtl/natural_order.h"

#include "rtl/code_page.h"

#include <algorithm>

namespace host {

bool natural_order::LessAsShown(std::string_view a, std::string_view b) {
    return NaturalLess(a, ShownName(a), b, ShownName(b));
}

std::optional<std::string> NaturalSortKey(std::string_view name) {
    std::string key;
    if (!AppendNaturalSortKey(name, key))
        return std::nullopt;
    return key;
}

bool AppendNaturalSortKey(std::string_view name, std::string& keys) {
    const std::size_t start = keys.size();
    // Written in place, in room for the longest key a name makes.
    keys.resize(start + kSortKeyBytesPerByte * name.size());
    char* const end = WriteNaturalSortKey(name, keys.data() + start);
    keys.resize(end != nullptr ? static_cast<std::size_t>(end - keys.data()) : start);
    return end != nullptr;
}

char* WriteNaturalSortKey(std::string_view name, char* out) {
    using natural_order::fold;
    using natural_order::is_digit;
    for (std::size_t i = 0; i < name.size();) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (!natural_order::shows_as_itself(c))
            return nullptr;
        if (!is_digit(c)) {
            *out++ = static_cast<char>(fold(c));
            ++i;
            continue;
        }
        // A number: '0', which any other character compares with as with
        // any digit, then its length without leading zeros (one byte below
        // 255, else 255 and four), then its digits, so that the longer
        // number is the larger.
        while (i < name.size() && name[i] == '0')
            ++i;
        std::size_t end = i;
        while (end < name.size() && is_digit(static_cast<unsigned char>(name[end])))
            ++end;
        const std::size_t digits = end - i;
        *out++ = '0';
        if (digits < 0xFF) {
            *out++ = static_cast<char>(digits);
        } else {
            *out++ = static_cast<char>(0xFF);
            for (int shift = 24; shift >= 0; shift -= 8)
                *out++ = static_cast<char>(digits >> shift & 0xFF);
        }
        out = std::copy_n(name.data() + i, digits, out);
        i = end;
    }
    return out;
}

bool NaturalLess(std::string_view a, std::string_view a_shown, std::string_view b,
                 std::string_view b_shown) {
    const int c = *natural_order::Compare<false>(a_shown, b_shown);
    return c != 0 ? c < 0 : a < b;
}

} // namespace host
