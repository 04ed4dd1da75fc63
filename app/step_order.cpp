#include "app/step_order.h"

#include "rtl/natural_order.h"

#include <algorithm>

namespace folder_order {

using host::NaturalLess;

namespace {

bool later(std::string_view a, std::string_view b, bool ascending) {
    return ascending ? NaturalLess(b, a) : NaturalLess(a, b);
}

} // namespace

StepOrder::StepOrder(std::vector<std::string> names, std::string_view current, Step step)
    : StepOrder(std::vector<std::string_view>(names.begin(), names.end()), current, step) {
    // The views point into the strings' own buffers, which a move keeps
    // (short strings too: the vector's storage moves as a whole).
    owned_ = std::move(names);
}

StepOrder::StepOrder(std::vector<std::string_view> names, std::string_view current, Step step)
    : heap_(std::move(names)), ascending_(step == Step::Next || step == Step::First) {
    if (step == Step::Next)
        std::erase_if(heap_, [&](std::string_view n) { return !NaturalLess(current, n); });
    else if (step == Step::Previous)
        std::erase_if(heap_, [&](std::string_view n) { return !NaturalLess(n, current); });
}

std::optional<std::string> StepOrder::Next() {
    if (heap_.empty())
        return std::nullopt;
    const auto comes_later = [this](std::string_view a, std::string_view b) {
        return later(a, b, ascending_);
    };
    if (taken_ == 0) {
        // Most steps end at the first name: one pass finds it, and the heap
        // is built only when more are asked for.
        std::iter_swap(std::max_element(heap_.begin(), heap_.end(), comes_later), heap_.end() - 1);
    } else {
        if (taken_ == 1)
            std::make_heap(heap_.begin(), heap_.end(), comes_later);
        std::pop_heap(heap_.begin(), heap_.end(), comes_later);
    }
    ++taken_;
    std::string best(heap_.back());
    heap_.pop_back();
    return best;
}

} // namespace folder_order
