#include "image/CorvaleWzCgCl.h"

#include "rtl/folder_listing.h"
#include "rtl/regular_file_stream.h"
#include "rtl/sys_utils.h"

#include <cstring>
#include <iostream>
#include <memory>
#include <sys/stat.h>

CorvaleWzCgCl::CorvaleWzCgCl(AnsiString path) : CorvaleWzCgCl(std::move(path), nullptr) {}

CorvaleWzCgCl::CorvaleWzCgCl(AnsiString path, const host::FolderListing& listing)
    : CorvaleWzCgCl(std::move(path), &listing) {}

CorvaleWzCgCl::CorvaleWzCgCl(AnsiString path, const host::FolderListing* listing) : colors(false) {
    // The bitmap is owned by a raw pointer, as every object is in a program
    // for Windows; hold it in a guard until the constructor can no longer throw.
    auto guard = std::make_unique<TBitmap>();
    bitmap = guard.get();
    bitmap->SetPixelFormat(pf8bit);
    valid = true;

    host::PairFileResolver files(listing);
    const AnsiString cl_name = files.Resolve(ChangeFileExt(path, ".cl").str());
    const AnsiString cg_name = files.Resolve(ChangeFileExt(path, ".cg").str());
    cl_file = cl_name;
    cg_file = cg_name;

    host::RegularFileStream cl(cl_name.c_str());
    if (cl.is_open())
        cl >> colors;
    else
        valid = false;

    bitmap->SetPalette(CreatePalette(colors.AsLogPalette()));

    struct stat st {};
    const bool have_status = ::stat(cg_name.c_str(), &st) == 0;
    if (!have_status)
        valid = false;
    const off_t size = have_status ? st.st_size : 0;
    if (static_cast<off_t>(Width()) * Height() != size)
        valid = false;

    host::RegularFileStream cg(cg_name.c_str());
    if (!cg.is_open()) {
        valid = false;
    } else {
        // The file read must itself have the size: the name may have been
        // given to another file since the status query.
        if (cg.size() != static_cast<std::uint64_t>(Width()) * Height())
            valid = false;
        bitmap->SetWidth(Width());
        bitmap->SetHeight(Height());
        // No per-byte test: the size was checked above. The stream buffer is
        // read directly, and a file cut short while being read leaves the
        // picture invalid rather than quietly full of zeros.
        std::streambuf* in = cg.rdbuf();
        bool ran_out = false;
        for (int y = 0; y < Height(); ++y) {
            // Gathered in a local row first: stores into the bitmap could alias
            // the stream buffer's pointers and force a reload for every byte.
            BYTE row[Width()];
            for (int x = Width() - 1; x >= 0; --x) {
                const auto c = in->sbumpc();
                ran_out |= c == std::char_traits<char>::eof();
                row[x] = static_cast<BYTE>(c);
            }
            std::memcpy(bitmap->ScanLine(y), row, static_cast<std::size_t>(Width()));
        }
        if (ran_out)
            valid = false;
    }

    cl.close();
    cg.close();
    guard.release();
}

CorvaleWzCgCl::~CorvaleWzCgCl() {
    delete bitmap;
    bitmap = nullptr;
    if (IsConsole)
        std::cerr << "CorvaleWzCgCl destroyed" << std::endl;
}
