#include "app/pending_steps.h"

#include "rtl/natural_order.h"

#include <algorithm>

namespace folder_order {

using host::NaturalLess;

void PendingSteps::Add(Step step) {
    switch (step) {
    case Step::First:
    case Step::Last:
        origin_ = step;
        runs_.clear();
        break;
    case Step::Next:
        if (!runs_.empty() && runs_.back() > 0)
            ++runs_.back();
        else
            runs_.push_back(1);
        break;
    case Step::Previous:
        if (!runs_.empty() && runs_.back() < 0)
            --runs_.back();
        else
            runs_.push_back(-1);
        break;
    }
}

namespace {

// The valid names on one side of where the presses start, nearest first.
// One pass keeps as many of the nearest as the presses can reach in a
// bounded heap, so that a held key's repeats cost no more than one press;
// only when some of those are not valid does another pass take the names
// beyond them, twice as many each time.
class Side {
public:
    Side() = default;
    Side(const std::vector<std::string_view>& names, std::optional<std::string_view> from,
         bool ascending, std::size_t reach, const Route::Valid& valid)
        : names_(&names), from_(from), ascending_(ascending), reach_(reach), valid_(&valid) {}
    std::optional<std::string_view> At(std::size_t n) {
        if (names_ == nullptr)
            return std::nullopt; // the side beyond Home or End
        while (found_.size() < n) {
            const auto name = next_candidate();
            if (!name)
                break;
            if (!*valid_ || (*valid_)(*name))
                found_.push_back(*name);
        }
        return n <= found_.size() ? std::optional(found_[n - 1]) : std::nullopt;
    }
    // Whether the names hold from itself; nothing until they have been looked through.
    std::optional<bool> HoldsFrom() const {
        return scanned_ ? std::optional(holds_from_) : std::nullopt;
    }

private:
    std::optional<std::string_view> next_candidate() {
        if (taken_ == batch_.size()) {
            // A pass that found fewer than it could take found all there are.
            if (passes_ > 0 && (batch_.empty() || batch_.size() < reach_))
                return std::nullopt;
            if (passes_ > 0)
                reach_ = std::min(reach_ * 2, names_->size());
            find_nearest(passes_ == 0 ? from_ : std::optional(batch_.back()));
            ++passes_;
            taken_ = 0;
            if (batch_.empty())
                return std::nullopt;
        }
        return batch_[taken_++];
    }

    // The reach_ names nearest beyond after (every name when none), sorted.
    void find_nearest(std::optional<std::string_view> after) {
        const auto nearer = [this](std::string_view a, std::string_view b) {
            return ascending_ ? NaturalLess(a, b) : NaturalLess(b, a);
        };
        const bool first = passes_ == 0;
        batch_.clear();
        reach_ = std::min(reach_, names_->size());
        if (reach_ == 0)
            return;
        scanned_ = true;
        for (const std::string_view name : *names_) {
            // Once the heap is full most names are farther than its farthest:
            // that one comparison rules them out (after itself is nearer).
            const bool full = batch_.size() == reach_;
            if (full && !nearer(name, batch_.front()))
                continue;
            if (after && !nearer(*after, name)) {
                holds_from_ = holds_from_ || (first && name == *after);
                continue;
            }
            if (full)
                std::pop_heap(batch_.begin(), batch_.end(), nearer);
            else
                batch_.emplace_back();
            batch_.back() = name;
            std::push_heap(batch_.begin(), batch_.end(), nearer);
        }
        std::sort_heap(batch_.begin(), batch_.end(), nearer);
    }

    const std::vector<std::string_view>* names_ = nullptr;
    std::optional<std::string_view> from_; // none: every name
    bool ascending_ = true;
    std::size_t reach_ = 0; // how many names a pass takes
    const Route::Valid* valid_ = nullptr;
    std::vector<std::string_view> batch_; // the last pass's, nearest first
    std::size_t taken_ = 0, passes_ = 0;
    std::vector<std::string_view> found_; // the valid ones so far, nearest first
    bool scanned_ = false, holds_from_ = false;
};

} // namespace

std::optional<Route> Route::Plan(const std::vector<std::string_view>& names,
                                 std::string_view current, const PendingSteps& steps,
                                 const Valid& valid) {
    // Places are counted from where the presses start: 1, 2, ... onward,
    // -1, -2, ... back, over the valid names only, and 0 for the current
    // picture when it is one of them. Home and End start before the first
    // and after the last.
    std::vector<long> runs = steps.runs_;
    if (steps.origin_)
        runs.insert(runs.begin(), steps.origin_ == Step::First ? 1 : -1);
    std::size_t forward = 0, backward = 0; // how far the presses can reach
    for (const long run : runs)
        (run > 0 ? forward : backward) += static_cast<std::size_t>(run > 0 ? run : -run);
    Side ahead, behind;
    if (steps.origin_ != Step::Last)
        ahead = Side(names, steps.origin_ ? std::nullopt : std::optional(current), true, forward,
                     valid);
    if (steps.origin_ != Step::First)
        behind = Side(names, steps.origin_ ? std::nullopt : std::optional(current), false, backward,
                      valid);
    // Whether the current picture is one of the names, and valid, found out
    // only when a press comes back to it.
    std::optional<bool> is_place;
    const auto at = [&](long place) -> std::optional<std::string_view> {
        if (place == 0) {
            if (!is_place) {
                std::optional<bool> is_name =
                    steps.origin_ ? std::optional(false) : ahead.HoldsFrom();
                if (!is_name)
                    is_name = behind.HoldsFrom();
                if (!is_name)
                    is_name = std::find(names.begin(), names.end(), current) != names.end();
                is_place = *is_name && (!valid || valid(current));
            }
            return *is_place ? std::optional(current) : std::nullopt;
        }
        return place > 0 ? ahead.At(static_cast<std::size_t>(place))
                         : behind.At(static_cast<std::size_t>(-place));
    };

    long place = 0, run_start = 0, way = 1;
    for (const long run : runs) {
        way = run > 0 ? 1 : -1;
        run_start = place;
        // At either end the rest of a run does nothing.
        for (long i = 0; i < run * way; ++i) {
            long next = place + way;
            if (next == 0 && !at(0))
                next += way;
            if (!at(next))
                break;
            place = next;
        }
    }
    const auto landing = at(place);
    if (!landing)
        return std::nullopt;
    Route route{std::string(*landing), way > 0 ? Step::Next : Step::Previous, {}};
    for (long back = place - way; way > 0 ? back >= run_start : back <= run_start; back -= way)
        if (const auto name = at(back))
            route.back.emplace_back(*name);
    return route;
}

} // namespace folder_order
