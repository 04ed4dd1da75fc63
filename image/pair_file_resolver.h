// Finding a pair's files where names do not tell case apart.
#pragma once

#include "rtl/folder_listing.h"

#include <optional>
#include <string>

namespace pair_format {

// Resolves the names that ChangeFileExt derives for a pair's files. A name
// that exists is used as it is. Where nothing has it, the one entry of its
// folder that differs from it only in the case of its extension's ASCII
// letters stands in ("A1.CL" for "A1.cl"): pairs copied from the system these
// pictures come from keep upper-case names, and names there match without
// regard to case. The base name is never folded.
//
// The folder is read at most once, when first needed, unless the caller
// hands in the listing it holds; all names resolved through one resolver
// must then lie in that listing's folder.
class PairFileResolver {
public:
    explicit PairFileResolver(const host::FolderListing* listing = nullptr) : listing_(listing) {}
    std::string Resolve(const std::string& name);

private:
    const host::FolderListing* listing_;
    std::optional<host::FolderListing> read_;
    std::string read_folder_;
    bool tried_ = false;
};

} // namespace pair_format
