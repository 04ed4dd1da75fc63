#include "pairs.h"

#include "CorvaleWzCgCl.h"
#include "vcl/folder_listing.h"
#include "vcl/sys_utils.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace cgcl {

namespace {

// One file of the pair: its size when it is a regular file, else the problem.
std::optional<std::uint64_t> examine(const char* what, const std::string& name,
                                     std::string& problems) {
    auto add = [&](const std::string& problem) {
        if (!problems.empty())
            problems += "; ";
        problems += std::string(what) + " " + name + " " + problem;
    };
    struct stat st {};
    if (::stat(name.c_str(), &st) != 0) {
        add(errno == ENOENT ? "is missing"
                            : std::string("cannot be examined: ") + std::strerror(errno));
        return std::nullopt;
    }
    if (!S_ISREG(st.st_mode)) {
        add("is not a regular file");
        return std::nullopt;
    }
    if (::access(name.c_str(), R_OK) != 0)
        add(std::string("cannot be read: ") + std::strerror(errno));
    return static_cast<std::uint64_t>(st.st_size);
}

} // namespace

PairFacts ExaminePair(const std::string& path, const host::FolderListing* listing) {
    PairFacts facts;
    host::PairFileResolver files(listing);
    facts.colour_name = files.Resolve(ChangeFileExt(AnsiString(path), ".cl").str());
    facts.pixel_name = files.Resolve(ChangeFileExt(AnsiString(path), ".cg").str());
    facts.colour_bytes = examine("colour file", facts.colour_name, facts.problems);
    facts.pixel_bytes = examine("pixel file", facts.pixel_name, facts.problems);
    if (facts.colour_bytes)
        facts.colours = static_cast<int>(std::min<std::uint64_t>(256, *facts.colour_bytes / 2));
    const std::uint64_t needed = std::uint64_t{kWidth} * kHeight;
    if (facts.pixel_bytes && *facts.pixel_bytes != needed) {
        if (!facts.problems.empty())
            facts.problems += "; ";
        facts.problems += "pixel file " + facts.pixel_name + " has " +
                          std::to_string(*facts.pixel_bytes) +
                          (*facts.pixel_bytes == 1 ? " byte where " : " bytes where ") +
                          std::to_string(needed) + " are needed";
    }
    facts.colour_usable = facts.colour_bytes && ::access(facts.colour_name.c_str(), R_OK) == 0;
    facts.pixel_usable = facts.pixel_bytes == std::uint64_t{kWidth} * kHeight &&
                         ::access(facts.pixel_name.c_str(), R_OK) == 0;
    return facts;
}

std::string ReasonNotValid(const PairFacts& facts) {
    // The loader saw what stat did not: a file that changed in between.
    return facts.problems.empty() ? "its files changed or could not be read while being loaded"
                                  : facts.problems;
}

IndexedImage ImageOf(const CorvaleWzCgCl& pair) {
    IndexedImage image;
    image.width = CorvaleWzCgCl::Width();
    image.height = CorvaleWzCgCl::Height();
    const TBitmap* bitmap = pair.GetBitmap();
    image.indices.resize(static_cast<std::size_t>(image.width) * image.height);
    for (int y = 0; y < image.height; ++y) {
        const auto* row = static_cast<const std::uint8_t*>(bitmap->ScanLine(y));
        std::copy_n(row, image.width,
                    image.indices.data() + static_cast<std::size_t>(y) * image.width);
    }
    // The viewer draws through the bitmap's palette; entries it lacks are black.
    std::array<PALETTEENTRY, 256> entries{};
    GetPaletteEntries(bitmap->Palette(), 0, 256, entries.data());
    image.palette.reserve(256);
    for (const PALETTEENTRY& e : entries)
        image.palette.push_back({e.peRed, e.peGreen, e.peBlue});
    return image;
}

IndexedImage Scaled(const IndexedImage& image, int width, int height) {
    IndexedImage out;
    out.width = width;
    out.height = height;
    out.palette = image.palette;
    out.indices.resize(static_cast<std::size_t>(width) * height);
    std::vector<int> column(static_cast<std::size_t>(width));
    for (int x = 0; x < width; ++x)
        column[x] = static_cast<int>(static_cast<long long>(x) * image.width / width);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* src =
            image.indices.data() +
            static_cast<std::size_t>(static_cast<long long>(y) * image.height / height) *
                image.width;
        std::uint8_t* dst = out.indices.data() + static_cast<std::size_t>(y) * width;
        for (int x = 0; x < width; ++x)
            dst[x] = src[column[x]];
    }
    return out;
}

} // namespace cgcl
