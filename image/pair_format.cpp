#include "image/pair_format.h"

#include "rtl/folder_listing.h"
#include "rtl/sys_utils.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace pair_format {

std::vector<unsigned char> PixelFile(std::span<const std::uint8_t> indices) {
    std::vector<unsigned char> bytes(kPixelBytes, 0);
    for (std::size_t y = 0; y < kHeight; ++y)
        for (std::size_t x = 0; x < kWidth; ++x)
            if (const std::size_t i = y * kWidth + x; i < indices.size())
                bytes[y * kWidth + (kWidth - 1 - x)] = indices[i];
    return bytes;
}

std::vector<unsigned char> ColourFile(std::span<const unsigned> words) {
    std::vector<unsigned char> bytes(2 * kColourEntries, 0);
    for (std::size_t n = 0; n < words.size() && n < kColourEntries; ++n) {
        bytes[2 * n] = static_cast<unsigned char>(words[n] >> 8);
        bytes[2 * n + 1] = static_cast<unsigned char>(words[n] & 0xFF);
    }
    return bytes;
}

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

// What the loader needs of a file of the pair, given its size when it is a
// regular file: that we may read it, and pixels of exactly the picture's size.
bool usable(std::optional<std::uint64_t> regular_size, bool pixels, const std::string& name) {
    return regular_size && (!pixels || *regular_size == kPixelBytes) &&
           ::access(name.c_str(), R_OK) == 0;
}

} // namespace

PairLook LookAtPair(const std::string& pixel_name, const std::string& colour_name) {
    bool missing = false;
    const auto look = [&](const std::string& name, bool pixels) {
        struct stat st {};
        if (::stat(name.c_str(), &st) != 0) {
            missing = errno == ENOENT;
            return false;
        }
        return usable(S_ISREG(st.st_mode) ? std::optional<std::uint64_t>(st.st_size) : std::nullopt,
                      pixels, name);
    };
    if (look(pixel_name, true) && look(colour_name, false))
        return PairLook::Valid;
    return missing ? PairLook::Missing : PairLook::NotValid;
}

PairFacts ExaminePair(const std::string& path, const host::FolderListing* listing) {
    PairFacts facts;
    host::PairFileResolver files(listing);
    facts.colour_name = files.Resolve(ChangeFileExt(AnsiString(path), ".cl").str());
    facts.pixel_name = files.Resolve(ChangeFileExt(AnsiString(path), ".cg").str());
    facts.colour_bytes = examine("colour file", facts.colour_name, facts.problems);
    facts.pixel_bytes = examine("pixel file", facts.pixel_name, facts.problems);
    if (facts.colour_bytes)
        facts.colours =
            static_cast<int>(std::min<std::uint64_t>(kColourEntries, *facts.colour_bytes / 2));
    const std::uint64_t needed = std::uint64_t{kPixelBytes};
    if (facts.pixel_bytes && *facts.pixel_bytes != needed) {
        if (!facts.problems.empty())
            facts.problems += "; ";
        facts.problems += "pixel file " + facts.pixel_name + " has " +
                          std::to_string(*facts.pixel_bytes) +
                          (*facts.pixel_bytes == 1 ? " byte where " : " bytes where ") +
                          std::to_string(needed) + " are needed";
    }
    facts.colour_usable = usable(facts.colour_bytes, false, facts.colour_name);
    facts.pixel_usable = usable(facts.pixel_bytes, true, facts.pixel_name);
    return facts;
}

std::string ReasonNotValid(const PairFacts& facts) {
    // The loader saw what stat did not: a file that changed in between.
    return facts.problems.empty() ? "its files changed or could not be read while being loaded"
                                  : facts.problems;
}

std::string WhyNotValid(const std::string& path) {
    const PairFacts facts = ExaminePair(path);
    return facts.problems.empty() ? path + ": " + ReasonNotValid(facts) : ReasonNotValid(facts);
}

} // namespace pair_format
