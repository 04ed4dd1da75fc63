// Which pixel file a step tries next: the names beyond the current one in
// the order a file manager shows them, nearest first.
#pragma once

#include "app/step.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace folder_order {

// The names to try for a step from current, best first, produced one at a
// time: a step usually ends at the first, so the names are never sorted.
class StepOrder {
public:
    StepOrder(std::vector<std::string> names, std::string_view current, Step step);
    // The names must outlive the order.
    StepOrder(std::vector<std::string_view> names, std::string_view current, Step step);
    std::optional<std::string> Next();

private:
    std::vector<std::string> owned_;
    std::vector<std::string_view> heap_; // a heap once more than one is taken
    bool ascending_;
    std::size_t taken_ = 0;
};

} // namespace folder_order
