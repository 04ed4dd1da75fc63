#include "image/CorvaleWzCgCl.h"

#include "image/pair_file_resolver.h"
#include "rtl/regular_file_stream.h"
#include "rtl/sys_utils.h"

#include <cstdint>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

namespace {

// A row is stored from its right edge. Eight bytes at a time, mirrored by a
// byte swap: a byte loop would cost more than reading the file. Two to a
// step, so that the compiler unrolls the whole row.
void ReverseRow(const char* from, BYTE* to) {
    constexpr int width = CorvaleWzCgCl::Width();
    static_assert(width % 16 == 0);
    for (int x = 0; x < width; x += 16) {
        std::uint64_t a;
        std::uint64_t b;
        std::memcpy(&a, from + x, 8);
        std::memcpy(&b, from + x + 8, 8);
        a = __builtin_bswap64(a);
        b = __builtin_bswap64(b);
        std::memcpy(to + width - 8 - x, &a, 8);
        std::memcpy(to + width - 16 - x, &b, 8);
    }
}

} // namespace

CorvaleWzCgCl::CorvaleWzCgCl(AnsiString path) : CorvaleWzCgCl(std::move(path), nullptr, false) {}

CorvaleWzCgCl::CorvaleWzCgCl(AnsiString path, const host::FolderListing& listing, bool stamped)
    : CorvaleWzCgCl(std::move(path), &listing, stamped) {}

CorvaleWzCgCl::CorvaleWzCgCl(AnsiString path, const host::FolderListing* listing, bool stamped)
    : colors(false) {
    // The bitmap is owned by a raw pointer, as every object is in a program
    // for Windows; hold it in a guard until the constructor can no longer throw.
    auto guard = std::make_unique<TBitmap>();
    bitmap = guard.get();
    bitmap->SetPixelFormat(pf8bit);
    valid = true;

    // Without a listing a name is first opened as it is: one that opens is
    // the name the resolver would give, as it gives any name that exists,
    // and the status query it would make is spared.
    pair_format::PairFileResolver files(listing);
    // Opens a file of the pair and returns the name it was found by.
    const auto open_file = [&](std::optional<host::RegularFileStream>& stream,
                               const std::string& name) -> std::string {
        if (listing == nullptr) {
            stream.emplace(name.c_str(), host::RegularFileStream::kDefaultBufferBytes, stamped);
            if (stream->is_open())
                return name;
        }
        const std::string resolved = files.Resolve(name);
        if (listing == nullptr && resolved == name)
            return name;
        stream.emplace(resolved.c_str(), host::RegularFileStream::kDefaultBufferBytes, stamped);
        return resolved;
    };

    // A file that would not open is examined at once, for the reason; the
    // reason is this look's own, never one a later look would give.
    pair_format::PairFaults found;
    std::optional<host::RegularFileStream> cl;
    cl_file = open_file(cl, ChangeFileExt(path, ".cl").str());
    if (cl->is_open()) {
        *cl >> colors;
    } else {
        valid = false;
        found.Examine("colour file", cl_file.str());
    }

    bitmap->SetPalette(CreatePalette(colors.AsLogPalette()));

    std::optional<host::RegularFileStream> cg;
    cg_file = open_file(cg, ChangeFileExt(path, ".cg").str());
    if (!cg->is_open()) {
        valid = false;
        if (const auto bytes = found.Examine("pixel file", cg_file.str()))
            found.CheckPixelBytes(cg_file.str(), *bytes);
    } else {
        // The size is taken from the opened file, not from its name: the
        // name may be given to another file at any moment.
        if (cg->size() != static_cast<std::uint64_t>(Width()) * Height()) {
            valid = false;
            found.CheckPixelBytes(cg_file.str(), cg->size());
        }
        // Every pixel is written below, so the bitmap is not cleared first.
        bitmap->SetSizeForOverwrite(Width(), Height());
        // The whole file through the stream's buffer at once. A file cut
        // short while being read leaves the picture invalid rather than
        // quietly full of zeros; the pixels it did not reach are cleared.
        constexpr std::size_t bytes = std::size_t{Width()} * Height();
        char pixels[bytes];
        const auto got = static_cast<std::size_t>(cg->rdbuf()->sgetn(pixels, bytes));
        if (got < bytes) {
            valid = false;
            std::memset(pixels + got, 0, bytes - got);
        }
        for (int y = 0; y < Height(); ++y)
            ReverseRow(pixels + std::size_t{Width()} * y, static_cast<BYTE*>(bitmap->ScanLine(y)));
    }

    cl_stamp = cl->stamp();
    cg_stamp = cg->stamp();
    cl->close();
    cg->close();
    faults = found.Text();
    wrong_size = found.WrongSize();
    guard.release();
}

CorvaleWzCgCl::~CorvaleWzCgCl() {
    delete bitmap;
    bitmap = nullptr;
    if (IsConsole)
        std::cerr << "CorvaleWzCgCl destroyed" << std::endl;
}
