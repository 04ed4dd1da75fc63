/*
 * Turns a picture into the bytes of its two files, and judges a pair already on disk. ExaminePair
 * resolves both names, then passes the files through one PairFaults, which gathers the text of
 * what is wrong. LookAtPair answers only whether the pair would do, through the same usable test.
 * ReasonFromFaults and LineFromFaults make the message from gathered text, with a fallback when it
 * is empty.
 */
#include "image/pair_format.h"

#include "image/pair_file_resolver.h"
#include "rtl/file_system.h"
#include "rtl/sys_utils.h"

#include <algorithm>

namespace pair_format {

std::vector<unsigned char> PixelFile(std::span<const std::uint8_t> indices) {
    std::vector<unsigned char> bytes(kPixelBytes, 0);
    // Index 0 goes to byte 175 and index 175 to byte 0; index 176 opens the second row at byte
    // 351. Too few indices leave zeros, surplus ones are ignored.
    for (std::size_t y = 0; y < kHeight; ++y)
        for (std::size_t x = 0; x < kWidth; ++x)
            if (const std::size_t i = y * kWidth + x; i < indices.size())
                bytes[y * kWidth + (kWidth - 1 - x)] = indices[i];
    return bytes;
}

std::vector<unsigned char> ColourFile(std::span<const unsigned> words) {
    std::vector<unsigned char> bytes(2 * kColourEntries, 0);
    for (std::size_t n = 0; n < words.size() && n < kColourEntries; ++n) {
        // The word 0x7C1F is stored as 7C, then 1F; bits above the sixteenth are dropped.
        bytes[2 * n] = static_cast<unsigned char>(words[n] >> 8);
        bytes[2 * n + 1] = static_cast<unsigned char>(words[n] & 0xFF);
    }
    return bytes;
}

namespace {

using host::FileStatus;

// What the loader needs of a file of the pair, given its size when it is a
// regular file: that we may read it, and pixels of exactly the picture's size.
bool usable(std::optional<std::uint64_t> regular_size, bool pixels, const std::string& name) {
    return regular_size && (!pixels || *regular_size == kPixelBytes) &&
           host::WhyNotReadable(name).empty();
}

} // namespace

void PairFaults::Add(const std::string& fault) {
    if (!text_.empty())
        text_ += "; ";
    text_ += fault;
}

std::optional<std::uint64_t> PairFaults::Examine(const char* what, const std::string& name) {
    const std::string file = std::string(what) + " " + name;
    const FileStatus status = host::StatusOf(name);
    switch (status.kind) {
    case FileStatus::Kind::Missing:
        Add(file + " is missing");
        return std::nullopt;
    case FileStatus::Kind::Unknown:
        Add(file + " cannot be examined: " + status.why);
        return std::nullopt;
    case FileStatus::Kind::Other:
        Add(file + " is not a regular file");
        return std::nullopt;
    case FileStatus::Kind::Regular:
        break;
    }
    if (const std::string why = host::WhyNotReadable(name); !why.empty())
        Add(file + " cannot be read: " + why);
    // An unreadable regular file still gives its size, so one pixel file can show two faults: no
    // access and a wrong size.
    return status.size;
}

void PairFaults::CheckPixelBytes(const std::string& name, std::uint64_t bytes) {
    if (bytes == kPixelBytes)
        return;
    // Taken before Add, which fills text_: the flag is set only when the size is the first fault.
    // After a missing colour file it stays false.
    wrong_size_ = text_.empty();
    Add("pixel file " + name + " has " + std::to_string(bytes) +
        (bytes == 1 ? " byte where " : " bytes where ") + std::to_string(kPixelBytes) +
        " are needed");
}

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
    // The && stops at the first fault, so missing describes the file that failed. A pixel file of
    // the wrong size gives NotValid even if the colour file is absent.
    if (look(pixel_name, true) && look(colour_name, false))
        return PairLook::Valid;
    return missing ? PairLook::Missing : PairLook::NotValid;
}

PairFacts ExaminePair(const std::string& path, const host::FolderListing* listing) {
    PairFacts facts;
    PairFileResolver files(listing);
    facts.colour_name = files.Resolve(ChangeFileExt(AnsiString(path), ".cl").str());
    facts.pixel_name = files.Resolve(ChangeFileExt(AnsiString(path), ".cg").str());
    PairFaults faults;
    facts.colour_bytes = faults.Examine("colour file", facts.colour_name);
    facts.pixel_bytes = faults.Examine("pixel file", facts.pixel_name);
    // A file of 301 bytes defines 150 colours, its odd byte ignored. The minimum is taken in 64
    // bits, so a huge size cannot overflow the int.
    if (facts.colour_bytes)
        facts.colours =
            static_cast<int>(std::min<std::uint64_t>(kColourEntries, *facts.colour_bytes / 2));
    if (facts.pixel_bytes)
        faults.CheckPixelBytes(facts.pixel_name, *facts.pixel_bytes);
    facts.problems = faults.Text();
    // A file without a size here was not a regular file, and usable refuses it before any access
    // check.
    facts.colour_usable = usable(facts.colour_bytes, false, facts.colour_name);
    facts.pixel_usable = usable(facts.pixel_bytes, true, facts.pixel_name);
    return facts;
}

std::string ReasonFromFaults(const std::string& faults) {
    // The loader saw what the file system did not: a file that changed in between.
    return faults.empty() ? "its files changed or could not be read while being loaded" : faults;
}

std::string LineFromFaults(const std::string& path, const std::string& faults) {
    return faults.empty() ? path + ": " + ReasonFromFaults(faults) : faults;
}

} // namespace pair_format
