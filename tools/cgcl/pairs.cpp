/*
 * Finds folder listings for pairs and turns a loaded pair into an indexed picture that can be
 * resized. The listings are cached by folder, in a map that lasts as long as its FolderListings
 * object. ImageOf copies pixels and palette out of the bitmap, so its result no longer depends on
 * the pair, and Scaled builds a new picture from such a copy without changing it.
 */
#include "cgcl/pairs.h"

#include "image/CorvaleWzCgCl.h"
#include "rtl/file_path.h"

#include "rtl/sys_utils.h"

#include <algorithm>
#include <array>
#include <sys/stat.h>

namespace cgcl {

std::shared_ptr<const host::FolderListing> FolderListings::For(const std::string& pair) {
    struct stat st {};
    // lstat does not follow links, so a dangling link counts as present.
    if (::lstat(ChangeFileExt(AnsiString(pair), ".cl").c_str(), &st) == 0 &&
        ::lstat(ChangeFileExt(AnsiString(pair), ".cg").c_str(), &st) == 0)
        return nullptr;
    const std::string folder(host::FolderPart(pair));
    // An unreadable folder leaves its null entry in the map, so it is not tried again.
    auto [it, fresh] = by_folder_.try_emplace(folder);
    if (fresh)
        if (auto listing = host::FolderListing::Read(folder))
            it->second = std::make_shared<const host::FolderListing>(std::move(*listing));
    return it->second;
}

IndexedImage ImageOf(const CorvaleWzCgCl& pair) {
    IndexedImage image;
    image.width = CorvaleWzCgCl::Width();
    image.height = CorvaleWzCgCl::Height();
    const TBitmap* bitmap = pair.GetBitmap();
    image.indices.resize(static_cast<std::size_t>(image.width) * image.height);
    for (int y = 0; y < image.height; ++y) {
        // Fetched row by row, since a bitmap's rows may be padded or stored bottom up.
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

// Indices are picked, not averaged, as a mean of two indices would name an unrelated colour.
IndexedImage Scaled(const IndexedImage& image, int width, int height) {
    IndexedImage out;
    out.width = width;
    out.height = height;
    out.palette = image.palette;
    out.indices.resize(static_cast<std::size_t>(width) * height);
    std::vector<int> column(static_cast<std::size_t>(width));
    // From 176 to 88 columns, x = 87 takes column 174; the product is long long so that it cannot
    // overflow an int.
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
