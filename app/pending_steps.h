// Presses of the stepping keys that came together, and where they end.
#pragma once

#include "app/step.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace folder_order {

// Presses of the stepping keys that have come and not yet been acted on, in
// the order they came. Every press counts; Home and End make those before
// them moot.
class PendingSteps {
public:
    void Add(Step step);

private:
    friend struct Route;
    // First or Last when the presses start there; else at the current picture.
    std::optional<Step> origin_;
    // Presses of Next (> 0) and of Previous (< 0), a run for each turn.
    std::vector<long> runs_;
};

// Where the pending presses end among the names, each press one valid
// picture as it would be one by one, and the names to fall back on, in
// turn, when that one cannot be loaded after all.
struct Route {
    // Whether a name is a picture a press may stop at. Asked only of the
    // names the presses pass, nearest first, each at most once.
    using Valid = std::function<bool(std::string_view name)>;
    // Nothing when no press can move (no valid name beyond the current one).
    // Without valid every name counts.
    static std::optional<Route> Plan(const std::vector<std::string_view>& names,
                                     std::string_view current, const PendingSteps& steps,
                                     const Valid& valid = {});
    std::string landing;
    // The way the last press went: the way on from a landing that fails.
    Step onward;
    // Back from the landing to where the last run of presses began, nearest
    // first: where that run really ends when nothing onward loads.
    std::vector<std::string> back;
};

} // namespace folder_order
