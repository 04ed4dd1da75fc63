// What an export run will do, decided before any of it is done and in the
// order the inputs were given, so that which input wins a name is the same
// however the work is spread.
#pragma once

#include "rtl/folder_listing.h"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace cgcl {

struct ExportJob {
    std::string pair;    // a name of the pair, as the loader takes it
    std::string output;  // BASE.png
    std::string problem; // set when the job must not run
    // Jobs whose outputs may be one file where case is ignored give their
    // names in turn: the group's number and this job's place in it.
    std::size_t group = 0;
    std::size_t turn = 0;
    // The listing of the pair's folder, when the folder was read for it.
    std::shared_ptr<const host::FolderListing> listing;
};

struct ExportPlan {
    std::vector<ExportJob> jobs;         // in the order of the inputs
    std::vector<std::size_t> group_size; // the number of jobs in each group
    // Folders that cannot be read or hold no pixel file; the rest goes on.
    std::vector<std::string> complaints;
};

// A job for each operand that is not a folder, and for each "*.cg" of one
// that is (with recursive, of its subfolders too). With out_folder the PNG
// goes there, under the pair's subfolder with recursive, and not beside the
// pair. A job whose output an earlier one writes has its problem.
ExportPlan PlanExport(std::span<const std::string> operands,
                      const std::optional<std::filesystem::path>& out_folder, bool recursive);

} // namespace cgcl
