#include "image/pair_format.h"

#include "image/pair_file_resolver.h"
#include "rtl/file_system.h"
#include "rtl/sys_utils.h"

#include <algorithm>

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

using host::FileStatus;

// One file of the pair: its size when it is a regular file, else the problem.
std::optional<std::uint64_t> examine(const char* what, const std::string& name,
                                     std::string& problems) {
    auto add = [&](const std::string& problem) {
        if (!problems.empty())
            problems += "; ";
        problems += std::string(what) + " " + name + " " + problem;
    };
    const FileStatus status = host::StatusOf(name);
    switch (status.kind) {
    case FileStatus::Kind::Missing:
        add("is missing");
        return std::nullopt;
    case FileStatus::Kind::Unknown:
        add("cannot be examined: " + status.why);
        return std::nullopt;
    case FileStatus::Kind::Other:
        add("is not a regular file");
        return std::nullopt;
    case FileStatus::Kind::Regular:
        break;
    }
    if (const std::string why = host::WhyNotReadable(name); !why.empty())
        add("cannot be read: " + why);
    return status.size;
}

// What the loader needs of a file of the pair, given its size when it is a
// regular file: that we may read it, and pixels of exactly the picture's size.
bool usable(std::optional<std::uint64_t> regular_size, bool pixels, const std::string& name) {
    return regular_size && (!pixels || *regular_size == kPixelBytes) &&
           host::WhyNotReadable(name).empty();
}

} // namespace

PairLook LookAtPair(const std::string& pixel_name, const std::string& colour_name) {
    bool missing = false;
    const auto look = [&](const std::string& name, bool pixels) {
        const FileStatus status = host::StatusOf(name);
        missing = status.kind == FileStatus::Kind::Missing;
        return usable(status.kind == FileStatus::Kind::Regular
                          ? std::optional<std::uint64_t>(status.size)
                          : std::nullopt,
                      pixels, name);
    };
    if (look(pixel_name, true) && look(colour_name, false))
        return PairLook::Valid;
    return missing ? PairLook::Missing : PairLook::NotValid;
}

PairFacts ExaminePair(const std::string& path, const host::FolderListing* listing) {
    PairFacts facts;
    PairFileResolver files(listing);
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
