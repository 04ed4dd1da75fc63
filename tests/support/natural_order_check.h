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

// Names of up to five pieces of the alphabet, drawn from the seed.
class RandomNames {
public:
    RandomNames(std::span<const std::string> alphabet, unsigned seed)
        : alphabet_(alphabet), random_(seed) {}
    std::string operator()() {
        std::string s;
        for (std::size_t n = random_() % 6; n > 0; --n)
            s += alphabet_[random_() % alphabet_.size()];
        return s;
    }

private:
    std::span<const std::string> alphabet_;
    std::mt19937 random_;
};

inline void ExpectBytesDecideAsShownTextDoes(std::span<const std::string> alphabet) {
    RandomNames name(alphabet, 21);
    for (int i = 0; i < 20000; ++i) {
        const std::string a = name(), b = name();
        ASSERT_EQ(host::NaturalLess(a, b),
                  host::NaturalLess(a, host::ShownName(a), b, host::ShownName(b)))
            << testing::PrintToString(a) << " and " << testing::PrintToString(b);
    }
}

} // namespace test
