// Every pair of a folder, read by the viewer's own loader into the pictures
// cgcl encodes, so the bench tools start from what cgcl starts from.
#pragma once

#include "image/CorvaleWzCgCl.h"
#include "cgcl/pairs.h"
#include "rtl/sys_utils.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace bench {

struct LoadedPair {
    std::string base; // file name without ".cg"
    cgcl::IndexedImage image;
};

inline std::vector<LoadedPair> LoadPairs(const std::filesystem::path& dir) {
    // As in cgcl: no line on standard error for each pair.
    IsConsole = false;
    std::vector<std::filesystem::path> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.path().extension() == ".cg")
            names.push_back(entry.path());
    // The order cgcl export walks a folder in.
    std::sort(names.begin(), names.end());
    std::vector<LoadedPair> pairs;
    for (const auto& cg : names) {
        const CorvaleWzCgCl pair{AnsiString(cg.string())};
        if (!pair.IsValid())
            throw std::runtime_error(cg.string() + ": not a valid pair");
        pairs.push_back({cg.stem().string(), cgcl::ImageOf(pair)});
    }
    if (pairs.empty())
        throw std::runtime_error(dir.string() + ": no pairs");
    return pairs;
}

} // namespace bench
