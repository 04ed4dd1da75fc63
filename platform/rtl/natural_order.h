// The order a file manager shows names in, for the Open dialog and for
// stepping through a folder alike.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace host {

// Names as they are shown (ShownName: decoded in the system code page),
// runs of digits by their value (pic2 before pic10), ASCII letters without
// regard to case, every other character by its code point; names that show
// alike, or alike but for case or leading zeros, by their bytes.
inline bool NaturalLess(std::string_view a, std::string_view b);

// The same for names whose shown text the caller holds already.
bool NaturalLess(std::string_view a, std::string_view a_shown, std::string_view b,
                 std::string_view b_shown);

namespace natural_order {

inline bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

inline unsigned char fold(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

// Printable ASCII reads the same in every code set names are shown from,
// and shows as itself; any other byte may show otherwise.
inline bool shows_as_itself(unsigned char c) { return static_cast<unsigned char>(c - 0x20) < 0x5F; }

// The natural comparison of two texts. With bytes_as_shown the texts are
// names as stored, and nothing is returned as soon as the comparison would
// rest on a byte that may not show as itself: the names are then compared
// as shown. UTF-8 keeps the order of code points in the order of its bytes.
template <bool bytes_as_shown> std::optional<int> Compare(std::string_view a, std::string_view b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const auto ca = static_cast<unsigned char>(a[i]);
        const auto cb = static_cast<unsigned char>(b[j]);
        if (bytes_as_shown && !(shows_as_itself(ca) && shows_as_itself(cb)))
            return std::nullopt;
        if (is_digit(ca) && is_digit(cb)) {
            // Numbers by value: leading zeros dropped, then the longer one is
            // larger, and numbers of one length compare digit by digit. A
            // run ends at the first byte that is not a digit, which as shown
            // is no digit either.
            while (i < a.size() && a[i] == '0')
                ++i;
            while (j < b.size() && b[j] == '0')
                ++j;
            std::size_t ie = i, je = j;
            while (ie < a.size() && is_digit(static_cast<unsigned char>(a[ie])))
                ++ie;
            while (je < b.size() && is_digit(static_cast<unsigned char>(b[je])))
                ++je;
            if (ie - i != je - j)
                return ie - i < je - j ? -1 : 1;
            if (const int c = a.substr(i, ie - i).compare(b.substr(j, je - j)); c != 0)
                return c < 0 ? -1 : 1;
            i = ie;
            j = je;
            continue;
        }
        if (fold(ca) != fold(cb))
            return fold(ca) < fold(cb) ? -1 : 1;
        ++i;
        ++j;
    }
    // What is left of the longer one shows as something: it comes later.
    if (i < a.size())
        return 1;
    return j < b.size() ? -1 : 0;
}

bool LessAsShown(std::string_view a, std::string_view b);

} // namespace natural_order

// For sorting many names: a key whose bytes compare as NaturalLess does,
// where a tie of keys goes to the names' own bytes. Nothing for a name with
// a byte that may not show as itself, which only NaturalLess compares.
std::optional<std::string> NaturalSortKey(std::string_view name);
// The same key appended to keys, so that many names' keys share one buffer;
// false, and keys as it was, for a name without one.
bool AppendNaturalSortKey(std::string_view name, std::string& keys);
// The most bytes a name's key takes for each byte of the name.
inline constexpr std::size_t kSortKeyBytesPerByte = 3;
// The same key written at out, which has room for kSortKeyBytesPerByte
// times the name's size: its end, or null for a name without one.
char* WriteNaturalSortKey(std::string_view name, char* out);

// Stepping compares up to 100,000 names a press, and most show as their
// bytes up to where the order is decided: those are compared here, inline,
// and never decoded.
inline bool NaturalLess(std::string_view a, std::string_view b) {
    if (const std::optional<int> c = natural_order::Compare<true>(a, b))
        return *c != 0 ? *c < 0 : a < b;
    return natural_order::LessAsShown(a, b);
}

} // namespace host
