// The order a file manager shows names in, for the Open dialog and for
// stepping through a folder alike.
#pragma once

#include <string_view>

namespace host {

// Names as they are shown (TextForDisplay: decoded in the system code page),
// runs of digits by their value (pic2 before pic10), ASCII letters without
// regard to case, every other character by its code point; names that show
// alike, or alike but for case or leading zeros, by their bytes.
bool NaturalLess(std::string_view a, std::string_view b);

// The same for names whose shown text the caller holds already.
bool NaturalLess(std::string_view a, std::string_view a_shown, std::string_view b,
                 std::string_view b_shown);

} // namespace host
