// Stepping through the pictures of a folder: the order a file manager shows
// them in, which pixel file a step tries next, where presses that came
// together end, and the folder's pairs kept while it is unchanged.
#pragma once

#include "rtl/folder_listing.h"

#include <cstddef>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace folder_order {

// Natural order: runs of digits by their value (pic2 before pic10), ASCII
// letters without regard to case, every other byte as a byte.
bool NaturalLess(std::string_view a, std::string_view b);

// The folder part of a path, with its final '/' ("" for a bare name), and the
// name after it.
std::string_view FolderOf(std::string_view path);
std::string_view NameOf(std::string_view path);

enum class Step { Next, Previous, First, Last };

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

// The pairs of a folder (its "*.cg" names, whatever the case of the
// extension, with a colour file as the loader finds it), read again only
// when the folder may have changed: another folder, another modification
// time, a time so recent that a change could still keep it (FAT keeps times
// to 2 seconds and FUSE caches them), or Forget.
class FolderPairs {
public:
    FolderPairs() = default;
    FolderPairs(const FolderPairs&) = delete;
    FolderPairs& operator=(const FolderPairs&) = delete;

    // Null when the folder cannot be read.
    const host::PairListing* Read(const std::string& folder);
    void Forget() { pairs_.reset(); }
    // What the last Read returned; null after Forget.
    const host::PairListing* Last() const { return pairs_ ? &*pairs_ : nullptr; }

private:
    std::string folder_;
    std::optional<host::PairListing> pairs_;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    timespec modified_{};
    // The listing was read two seconds or more after the time it carries.
    bool settled_ = false;
};

} // namespace folder_order
