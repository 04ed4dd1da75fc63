#include "rtl/natural_order.h"

#include "rtl/code_page.h"

namespace host {

bool natural_order::LessAsShown(std::string_view a, std::string_view b) {
    return NaturalLess(a, ShownName(a), b, ShownName(b));
}

bool NaturalLess(std::string_view a, std::string_view a_shown, std::string_view b,
                 std::string_view b_shown) {
    const int c = *natural_order::Compare<false>(a_shown, b_shown);
    return c != 0 ? c < 0 : a < b;
}

} // namespace host
