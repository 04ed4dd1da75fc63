// cgcl export: pairs to 8-bit indexed PNG, many at once, on every core.
#include "cgcl/case_blind_names.h"
#include "cgcl/cli.h"
#include "cgcl/commands.h"
#include "cgcl/export_plan.h"
#include "cgcl/files.h"
#include "cgcl/pairs.h"
#include "cgcl/progress.h"
#include "cgcl/worker_pool.h"

#include "image/CorvaleWzCgCl.h"
#include "rtl/file_path.h"
#include "rtl/folder_listing.h"

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace cgcl {

namespace {

namespace fs = std::filesystem;

// The range of --scale given in this text is enforced by the NumberOption call in RunExport, so
// the two change together.
constexpr const char* kHelp =
    R"(usage: cgcl export [-o DIR] [--scale N] [-f] [-r] [-j N] PATH...

Writes each picture pair as BASE.png: an 8-bit indexed PNG whose palette is
the pair's 256 colours exactly as the viewer shows them (each 5-bit channel
times 8), its pixels each index as stored.

  PATH         either file of a pair (or any name with its base), or a folder:
               every "*.cg" in it with its ".cl" (either extension in any case,
               as in "A1.CG" and "A1.CL")
  -o DIR       write into DIR instead of next to each pair (created if need be)
  -r           descend into the folders' subfolders; with -o, their structure
               is mirrored under DIR, so that pairs of one name never meet
  --scale N    enlarge N times (1 to 64), each pixel a block of N x N
  -f, --force  replace PNG files that exist; without it they are kept
  -j N         use N threads (default: one for each core)
  -h, --help   show this text

A pair that is not valid is reported with its reason and the others go on,
and so is a folder that cannot be read. An input whose output another input
of the same run has written already is an error, also where the folder
written into does not tell upper from lower case ("A.png" and "a.png" on FAT
or exFAT): the later input in the order given fails.

Each PNG is written in full under a hidden temporary name beside it, then
renamed into place; SIGINT, SIGTERM and SIGHUP remove what is in flight and
end cgcl with 128 + the signal's number. SIGKILL cannot be caught: it can
leave a hidden ".cgcl-....tmp" temporary, and on FAT or exFAT, where the
final name is reserved for an instant before the rename, an empty file at
that name. Imported back, a PNG gives the same pixel file and the same 15-bit
colours; bit 15 of a colour word, and entries past the end of a short colour
file, are not kept (they come back as 0, that is black).

Exit status: 0 when every pair was written, 1 when any failed, 2 for usage
errors.
)";

// RunExport asks for options by the long names here, whichever spelling was typed: -j8 arrives
// under "jobs". A long name changed here must change there too.
constexpr OptionInfo kOptions[] = {
    {'o', "output", true},     {0, "scale", true},  {'f', "force", false},
    {'r', "recursive", false}, {'j', "jobs", true}, {'h', "help", false},
};

// One slot for each job, filled under run_plan's mutex by the thread that ran the job and read by
// whichever thread prints next. done tells a job that succeeded from one that has not finished
// yet, since both have failed unset.
struct Result {
    bool done = false;
    bool failed = false;
    std::string message;
};

// Loads, encodes and writes a job's PNG under its temporary name; nothing,
// with message set, when it cannot.
std::unique_ptr<StagedFile> prepare(const ExportJob& job, int scale, bool force,
                                    std::string& message) {
    // A job refused by the plan still runs through here and the rest of run_plan, so that its
    // message comes out in its place and its group's turn moves on.
    if (!job.problem.empty()) {
        message = job.problem;
        return nullptr;
    }
    const host::FolderListing* listing = job.listing.get();
    const auto pair = listing != nullptr ? CorvaleWzCgCl(AnsiString(job.pair), *listing)
                                         : CorvaleWzCgCl(AnsiString(job.pair));
    if (!pair.IsValid()) {
        message = job.pair + ": not valid: " + pair.WhyNotValid();
        return nullptr;
    }
    IndexedImage image = ImageOf(pair);
    // With N = 3 a picture of 100 x 50 becomes one of 300 x 150.
    if (scale != 1)
        image = Scaled(image, image.width * scale, image.height * scale);
    std::string error;
    const auto png = EncodePng(image, error);
    auto file = std::make_unique<StagedFile>();
    // What will replace a file is synced here, on every thread at once, not
    // while the names are given one at a time.
    if (!png || !file->Write(job.output, *png, error) ||
        (force && Exists(job.output) && !file->Sync(error))) {
        // The first step that fails stops the chain, so error is that step's. Returning destroys
        // file, and its destructor closes it and removes any temporary.
        message = job.output + ": " + error;
        return nullptr;
    }
    return file;
}

// Gives a job's PNG its name. Jobs whose names may be spellings of one name
// come here one at a time and in the order of the inputs, so that the
// earlier of two inputs writing one file wins, and no name is renamed onto
// while another spelling of it is open.
std::string commit(const ExportJob& job, StagedFile& file, bool force, WrittenNames& written) {
    const std::string folder(host::FolderPart(job.output));
    const std::string name = job.output.substr(folder.size());
    // Asked before Commit, because with force the rename would replace what the earlier input
    // wrote.
    if (std::string same = written.SameFileAs(folder, name, job.pair); !same.empty())
        return same;
    std::string error;
    if (!file.Commit(force, error))
        return job.output + ": " + error;
    // Recorded only once the file has its name, so a job that failed leaves no entry for a later
    // spelling to be held against.
    written.Add(folder, name, job.pair);
    return {};
}

// Runs the jobs on up to threads threads, each message on stderr in the
// order of the inputs as soon as it can be; false when any job failed.
bool run_plan(const ExportPlan& plan, int scale, bool force, unsigned threads) {
    const std::vector<ExportJob>& jobs = plan.jobs;
    std::vector<Result> results(jobs.size());
    std::mutex mutex;
    std::condition_variable turn;
    // For each group, the turn that may commit next. It starts at 0, like the turns
    // group_spellings hands out.
    std::vector<std::size_t> group_turn(plan.group_size.size(), 0);
    std::size_t printed = 0, finished = 0;
    WrittenNames written;
    Progress progress(jobs.size(), "exported");
    // Within a group a lower turn always has a lower index. The wait below relies on those lower
    // indexes being started first: on one thread, a later job of a group run before an earlier one
    // would wait forever.
    RunOnThreads(jobs.size(), threads, [&](std::size_t i) {
        const ExportJob& job = jobs[i];
        std::string message;
        // Loading, encoding and writing happen before the wait, so even jobs of one group do this
        // in parallel and only the naming is in turn.
        const std::unique_ptr<StagedFile> file = prepare(job, scale, force, message);
        const bool alone = plan.group_size[job.group] == 1;
        if (!alone) {
            // The mutex guards the check alone and is free again before commit. The turn itself
            // keeps the rest of the group out, as it moves on only when this job has stored its
            // result.
            std::unique_lock lock(mutex);
            turn.wait(lock, [&] { return group_turn[job.group] == job.turn; });
        }
        // When prepare failed, message already holds the reason. Such a job has waited its turn
        // all the same and passes it on below; if it left early, the later jobs of its group would
        // never wake.
        if (file)
            message = commit(job, *file, force, written);
        const std::lock_guard lock(mutex);
        // An empty message means success. The braces evaluate from left to right, so message is
        // tested before it is moved from.
        results[i] = {true, !message.empty(), std::move(message)};
        ++finished;
        // Prints as far as results are complete without a gap. If job 2 ends first, nothing is
        // printed; when job 0 ends, its message appears and the loop stops at 1; when job 1 ends,
        // those of 1 and 2 follow.
        for (; printed < results.size() && results[printed].done; ++printed)
            if (results[printed].failed) {
                progress.Clear();
                Complain(results[printed].message);
            }
        progress.Step(finished);
        if (!alone) {
            // Changed under the mutex the waiters check it with, so no wake-up is missed. All
            // groups share one condition variable: notify_one could wake a job of another group,
            // which would sleep again while the right one never heard.
            ++group_turn[job.group];
            turn.notify_all();
        }
    });
    progress.Clear();
    // True for a plan without jobs; RunExport then goes by the complaints.
    return std::none_of(results.begin(), results.end(), [](const Result& r) { return r.failed; });
}

} // namespace

// Whatever counts as a usage error is checked before the output folder is made or any pair is
// read, so a run that ends with kExitUsage has exported nothing.
int RunExport(std::span<const std::string> args) {
    int exit = kExitOk;
    const auto parsed = ParseCommandLine(args, kOptions, "export", kHelp, exit);
    if (!parsed)
        return exit;
    std::string error;
    const auto scale_given = NumberOption(*parsed, "scale", 1, 64, 1, error);
    if (!scale_given)
        return UsageError("export", error);
    // hardware_concurrency may return 0 when the number is not known; max turns that into one
    // thread.
    const auto jobs_given =
        NumberOption(*parsed, "jobs", 1, 1024,
                     static_cast<int>(std::max(1u, std::thread::hardware_concurrency())), error);
    if (!jobs_given)
        return UsageError("export", error);
    if (parsed->operands.empty())
        return UsageError("export", "no PATH given");
    const bool force = parsed->Has("force");
    const bool recursive = parsed->Has("recursive");
    const std::optional<fs::path> out_dir =
        parsed->Has("output") ? std::optional<fs::path>(parsed->options.at("output"))
                              : std::nullopt;
    if (out_dir) {
        std::error_code made, found;
        fs::create_directories(*out_dir, made);
        const fs::file_status status = fs::status(*out_dir, found);
        // What decides is whether DIR is a folder now, not whether create_directories reported an
        // error. That error is only the preferred reason to show when it is not one.
        if (!fs::is_directory(status)) {
            const std::string reason = made                 ? made.message()
                                       : fs::exists(status) ? "it is not a folder"
                                       : found              ? found.message()
                                                            : "it is not a folder";
            Complain(out_dir->string() + ": cannot be made a folder to write into: " + reason);
            return kExitFailed;
        }
    }
    // Must come before run_plan starts its threads, which inherit the signal mask set here. A
    // thread started earlier could take the signal itself and end the process with temporaries
    // left behind.
    RemoveTemporariesOnSignals();

    const ExportPlan plan = PlanExport(parsed->operands, out_dir, recursive);
    for (const std::string& complaint : plan.complaints)
        Complain(complaint);
    // Mirrored subfolders do not exist under DIR yet, and writing a PNG does not create them. An
    // error is not reported here: the job whose folder is missing fails in prepare, with its
    // output named.
    if (out_dir && recursive)
        for (const ExportJob& job : plan.jobs)
            if (job.problem.empty()) {
                std::error_code ec;
                fs::create_directories(fs::path(job.output).parent_path(), ec);
            }
    const bool written = run_plan(plan, *scale_given, force, static_cast<unsigned>(*jobs_given));
    // A complaint alone is enough for failure: three pairs written and one folder unreadable still
    // give kExitFailed.
    return written && plan.complaints.empty() ? kExitOk : kExitFailed;
}

} // namespace cgcl
