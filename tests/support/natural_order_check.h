// Most natural comparisons are decided on a name's bytes, without decoding:
// they must decide as the shown text does, whatever bytes follow. Names of
// up to five pieces of the alphabet, at random but the same each run.
#pragma once

#include "rtl/code_page.h"
#include "rtl/natural_order.h"

#include <gtest/gtest.h>

#include <random>
#include <span>
#include <string>

namespace test {

inline void ExpectBytesDecideAsShownTextDoes(std::span<const std::string> alphabet) {
    std::mt19937 random(21);
    const auto name = [&] {
        std::string s;
        for (std::size_t n = random() % 6; n > 0; --n)
            s += alphabet[random() % alphabet.size()];
        return s;
    };
    for (int i = 0; i < 20000; ++i) {
        const std::string a = name(), b = name();
        ASSERT_EQ(host::NaturalLess(a, b),
                  host::NaturalLess(a, host::ShownName(a), b, host::ShownName(b)))
            << testing::PrintToString(a) << " and " << testing::PrintToString(b);
    }
}

} // namespace test
