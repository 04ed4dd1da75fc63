#include "app/folder_order.h"

#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>

namespace folder_order {

namespace {

bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

unsigned char fold(unsigned char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }

int compare_natural(std::string_view a, std::string_view b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const auto ca = static_cast<unsigned char>(a[i]);
        const auto cb = static_cast<unsigned char>(b[j]);
        if (is_digit(ca) && is_digit(cb)) {
            // Numbers by value: leading zeros dropped, then the longer one is
            // larger, and numbers of one length compare digit by digit.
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
    if (i < a.size())
        return 1;
    return j < b.size() ? -1 : 0;
}

} // namespace

bool NaturalLess(std::string_view a, std::string_view b) {
    const int c = compare_natural(a, b);
    // Names alike but for case or leading zeros still have one order.
    return c != 0 ? c < 0 : a < b;
}

std::string_view FolderOf(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string_view{} : path.substr(0, slash + 1);
}

std::string_view NameOf(std::string_view path) { return path.substr(FolderOf(path).size()); }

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

const host::PairListing* FolderPairs::Read(const std::string& folder) {
    struct stat st {};
    if (::stat(folder.empty() ? "." : folder.c_str(), &st) != 0) {
        Forget();
        return nullptr;
    }
    if (pairs_ && settled_ && folder == folder_ && st.st_dev == device_ && st.st_ino == inode_ &&
        st.st_mtim.tv_sec == modified_.tv_sec && st.st_mtim.tv_nsec == modified_.tv_nsec)
        return &*pairs_;
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    pairs_ = host::PairListing::Read(folder, ".cg", ".cl");
    if (!pairs_)
        return nullptr;
    folder_ = folder;
    device_ = st.st_dev;
    inode_ = st.st_ino;
    modified_ = st.st_mtim;
    const long long age =
        (now.tv_sec - modified_.tv_sec) * 1000000000LL + (now.tv_nsec - modified_.tv_nsec);
    settled_ = age >= 2000000000LL;
    return &*pairs_;
}

} // namespace folder_order
