/*
 * Gives the name to open: the one asked for, or its variant by extension case; failing both, the
 * name comes back unchanged and the caller's own look at it shows the fault.
 */
#include "image/pair_file_resolver.h"

#include "rtl/file_path.h"
#include "rtl/file_system.h"

namespace pair_format {

std::string PairFileResolver::Resolve(const std::string& name) {
    const std::string_view file = host::NamePart(name);
    const host::FolderListing* listing = listing_;
    if (listing != nullptr) {
        if (listing->Contains(file))
            return name;
    } else {
        if (host::NameExists(name))
            return name;
        const std::string folder(host::FolderPart(name));
        // tried_ also remembers a failed read, so an unreadable folder is not read again.
        if (!tried_ || folder != read_folder_) {
            read_ = host::FolderListing::Read(folder);
            read_folder_ = folder;
            tried_ = true;
        }
        if (!read_)
            return name;
        listing = &*read_;
    }
    const auto variant = listing->ExtensionCaseVariant(file);
    return variant ? std::string(host::FolderPart(name)) + *variant : name;
}

} // namespace pair_format
