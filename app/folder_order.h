// Stepping through the pictures of a folder: the order a file manager shows
// them in, and which pixel file a step tries next.
#pragma once

#include "rtl/folder_listing.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace folder_order {

// Natural order: runs of digits by their value (pic2 before pic10), ASCII
// letters without regard to case, every other byte as a byte.
bool NaturalLess(std::string_view a, std::string_view b);

// The folder part of a path, with its final '/' ("" for a bare name), and the
// name after it.
std::string_view FolderOf(std::string_view path);
std::string_view NameOf(std::string_view path);

// The names of a folder's pixel files: its "*.cg" entries, whatever the case
// of the extension, that are not folders.
std::vector<std::string> PixelFiles(const host::FolderListing& listing);

enum class Step { Next, Previous, First, Last };

// The names to try for a step from current, best first, produced one at a
// time: a step usually ends at the first, so the names are never sorted.
class StepOrder {
public:
    StepOrder(std::vector<std::string> names, std::string_view current, Step step);
    std::optional<std::string> Next();

private:
    std::vector<std::string> heap_;
    bool ascending_;
};

} // namespace folder_order
