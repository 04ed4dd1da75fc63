// Picture pairs as the converter sees them: read by the viewer's own loader,
// as pictures of indices and colours.
#pragma once

#include "cgcl/png_file.h"
#include "rtl/folder_listing.h"

#include <map>
#include <memory>
#include <string>

class CorvaleWzCgCl;

namespace cgcl {

// Exactly what the viewer shows: indices left to right, and the colours of
// the bitmap's palette.
IndexedImage ImageOf(const CorvaleWzCgCl& pair);

// The listings of the folders of pairs named one by one, each folder read at
// most once, and only for a pair whose files are not both where their
// names say: a thousand broken names in one folder read it once, not a
// thousand times.
class FolderListings {
public:
    // Nothing when both of the pair's names exist as they are, or the folder
    // cannot be read.
    std::shared_ptr<const host::FolderListing> For(const std::string& pair);

private:
    std::map<std::string, std::shared_ptr<const host::FolderListing>> by_folder_;
};

// Nearest-neighbour scaling to any size.
IndexedImage Scaled(const IndexedImage& image, int width, int height);

} // namespace cgcl
