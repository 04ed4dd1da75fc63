// CorvaleWzCgCl: one picture read from a pair of files, its colours (.cl), its
// pixels (.cg) as an 8-bit bitmap, and whether the two made a valid picture.
#pragma once

#include "image/CorvaleColors.h"
#include "image/pair_format.h"
#include "rtl/ansi_string.h"
#include "rtl/file_system.h"
#include "rtl/graphics.h"

#include <optional>
#include <string>

namespace host {
class FolderListing;
}

class CorvaleWzCgCl {
public:
    // Never throws for bad or missing files; the outcome is IsValid. A failing
    // bitmap operation of the platform does propagate.
    explicit CorvaleWzCgCl(AnsiString path);
    // The same, for a caller that holds the listing of path's folder already
    // (a folder's pictures one after another): it is not read again. stamped:
    // the files are stamped as they are opened (PixelFileStamp and
    // ColourFileStamp), for a caller that keeps the picture.
    CorvaleWzCgCl(AnsiString path, const host::FolderListing& listing, bool stamped = false);
    ~CorvaleWzCgCl();
    CorvaleWzCgCl(const CorvaleWzCgCl&) = delete;
    CorvaleWzCgCl& operator=(const CorvaleWzCgCl&) = delete;

    bool IsValid() const { return valid; }
    TBitmap* GetBitmap() const { return bitmap; }
    HPALETTE GetPalette() const { return colors.hPalette; }
    // Why the pair is not valid, as this load found it: the faults its files
    // showed, each naming its file, or that they changed while being read.
    // Empty for a valid pair.
    std::string WhyNotValid() const {
        return valid ? std::string() : pair_format::ReasonFromFaults(faults);
    }
    // The same in the few words under a tile; empty for a valid pair.
    std::string ShortReason() const {
        return valid ? std::string() : pair_format::ShortReason(wrong_size);
    }
    // The faults alone: empty also when only the read went wrong.
    const std::string& Faults() const { return faults; }
    // The files read, as they were found.
    const AnsiString& PixelFileName() const { return cg_file; }
    const AnsiString& ColourFileName() const { return cl_file; }
    // The stamps of those files as they were opened, before they were read,
    // when they were to be stamped; nothing for a file that did not open.
    const std::optional<host::FileStamp>& PixelFileStamp() const { return cg_stamp; }
    const std::optional<host::FileStamp>& ColourFileStamp() const { return cl_stamp; }
    static constexpr int Width() { return pair_format::kWidth; }
    static constexpr int Height() { return pair_format::kHeight; }

private:
    CorvaleWzCgCl(AnsiString path, const host::FolderListing* listing, bool stamped);

    CorvaleColors colors;
    TBitmap* bitmap;
    bool valid;
    AnsiString cg_file, cl_file;
    std::optional<host::FileStamp> cg_stamp, cl_stamp;
    // What was wrong with the files, as they were opened and read; the file
    // system is asked only about a file that would not open.
    std::string faults;
    bool wrong_size = false;
};
