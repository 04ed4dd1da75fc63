/*
 * Turns the operands of an export into an ordered list of jobs, each with its pair, its PNG's path
 * and, where known, the listing of its folder. PlanExport walks the operands, gathers pixel files
 * from folders and adds the jobs. Only when the list is complete do two passes run over it: one
 * numbers the jobs whose outputs may collide where case is ignored, the other marks those whose
 * output an earlier job has. Both depend on the jobs standing in input order.
 */
#include "cgcl/export_plan.h"

#include "cgcl/case_blind_names.h"
#include "cgcl/pairs.h"

#include "rtl/file_path.h"
#include "rtl/sys_utils.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <sys/stat.h>
#include <unordered_map>

namespace cgcl {

namespace {

namespace fs = std::filesystem;

// Either file of a pair gives the same name: "A1.CG" and "A1.CL" both become "A1.png". Naming both
// in one run therefore makes two jobs, and refuse_shared_outputs fails the second.
std::string png_name_for(const std::string& pair) {
    return ChangeFileExt(AnsiString(pair), ".png").str();
}

// The files found in one folder share its one listing, which lives as long as any of them or their
// jobs holds it.
struct PixelFile {
    fs::path path;
    std::shared_ptr<const host::FolderListing> listing;
};

bool is_folder(const fs::path& folder, const host::FolderListing::Entry& entry, bool follow) {
    // The listing's own type settles most cases without a system call. Only an unknown type, or a
    // link that is to be followed, needs the file system; a link not followed is simply no folder.
    if (entry.type != host::EntryKind::Unknown && (entry.type != host::EntryKind::Link || !follow))
        return entry.type == host::EntryKind::Folder;
    struct stat st {};
    const std::string path = (folder / entry.name).string();
    // A failed call, as for a link whose target is gone, counts as not a folder.
    return (follow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) == 0 &&
           S_ISDIR(st.st_mode);
}

// Every "*.cg" of folder, whatever the case of the extension, and with
// recursive of all its subfolders (links to folders are not followed). A
// folder that cannot be read is reported and the others go on.
void find_pixel_files(const fs::path& folder, bool recursive, std::vector<PixelFile>& found,
                      std::vector<std::string>& errors) {
    auto listing = host::FolderListing::Read(folder.string());
    if (!listing) {
        errors.push_back(folder.string() + ": cannot be read: " + std::strerror(errno));
        return;
    }
    const auto shared = std::make_shared<const host::FolderListing>(std::move(*listing));
    std::vector<fs::path> subfolders;
    for (const auto& entry : shared->Entries()) {
        // A name of just ".cg" has three characters and no base, so it is passed over. A real
        // folder named "x.cg" is no pixel file but may be descended into below; links to folders
        // are not, which keeps a link to a parent from looping.
        if (entry.name.size() > 3 && host::HasExtension(entry.name, ".cg") &&
            !is_folder(folder, entry, true))
            found.push_back({folder / entry.name, shared});
        else if (recursive && is_folder(folder, entry, false))
            subfolders.push_back(folder / entry.name);
    }
    // PlanExport sorts the files found but not the errors, so this keeps the complaints in a
    // steady order.
    std::sort(subfolders.begin(), subfolders.end());
    for (const fs::path& sub : subfolders)
        find_pixel_files(sub, recursive, found, errors);
}

// Groups the jobs whose outputs may be one file where case is ignored, each
// job with its turn in the order of the inputs.
void group_spellings(ExportPlan& plan) {
    std::unordered_map<std::string, std::size_t> group_of;
    for (ExportJob& job : plan.jobs) {
        const std::string folder(host::FolderPart(job.output));
        // The size is the next free group number and is used only when the key is new. "A.png",
        // "b.png", "a.png" get groups 0, 1, 0 and turns 0, 0, 1, with group sizes 2 and 1.
        const auto [it, fresh] = group_of.emplace(
            WrittenNames::Key(folder, job.output.substr(folder.size())), plan.group_size.size());
        if (fresh)
            plan.group_size.push_back(0);
        job.group = it->second;
        job.turn = plan.group_size[job.group]++;
    }
}

// Two inputs that would write one file: the later fails.
void refuse_shared_outputs(std::vector<ExportJob>& jobs) {
    std::map<std::string, std::string> writer_of;
    for (ExportJob& job : jobs) {
        // Normalised, so that "./A.png" and "A.png" count as one. Names that differ only in case
        // stay apart here; commit judges them when the files are written.
        const std::string key = fs::path(job.output).lexically_normal().string();
        const auto [it, fresh] = writer_of.emplace(key, job.pair);
        // The map keeps the first writer, so a third input for the same PNG is also told of the
        // first.
        if (!fresh)
            job.problem = job.pair + ": its PNG " + job.output + " is written from " + it->second +
                          " in this run already";
    }
}

} // namespace

ExportPlan PlanExport(std::span<const std::string> operands,
                      const std::optional<fs::path>& out_folder, bool recursive) {
    ExportPlan plan;
    auto add = [&](const std::string& pair, const fs::path& out_subdir,
                   std::shared_ptr<const host::FolderListing> listing) {
        ExportJob job{pair, png_name_for(pair), {}, 0, 0, std::move(listing)};
        if (out_folder)
            job.output =
                (*out_folder / out_subdir / std::string(host::NamePart(job.output))).string();
        plan.jobs.push_back(std::move(job));
    };
    FolderListings listings;
    for (const std::string& operand : operands) {
        std::error_code ec;
        // A name that does not exist is no folder either and becomes a job, as it may be just the
        // base of a pair.
        if (!fs::is_directory(operand, ec)) {
            add(operand, {}, listings.For(operand));
            continue;
        }
        std::vector<PixelFile> found;
        std::vector<std::string> errors;
        find_pixel_files(operand, recursive, found, errors);
        // Sorted within each operand, while the operands keep their given order, so the order a
        // folder happens to list its files in does not decide which input wins.
        std::sort(found.begin(), found.end(),
                  [](const PixelFile& a, const PixelFile& b) { return a.path < b.path; });
        for (PixelFile& cg : found) {
            // For operand "in" and DIR "out", "in/sub/A.cg" gives "sub" and so "out/sub/A.png".
            const fs::path relative = cg.path.parent_path().lexically_relative(operand);
            add(cg.path.string(), recursive ? relative : fs::path(), std::move(cg.listing));
        }
        plan.complaints.insert(plan.complaints.end(), errors.begin(), errors.end());
        // Without the check of errors, an unreadable folder would also be called empty.
        if (errors.empty() && found.empty()) {
            // Most likely a folder named like the pair that was meant.
            plan.complaints.push_back(operand + ": a folder with no pixel files (*.cg) to export" +
                                      (recursive ? "" : " (-r looks in its subfolders too)"));
        }
    }
    // Jobs with a problem are counted in their group as well, which run_plan needs, since they
    // take their turn too.
    group_spellings(plan);
    refuse_shared_outputs(plan.jobs);
    return plan;
}

} // namespace cgcl
