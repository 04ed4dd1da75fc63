// cgcl export: pairs to 8-bit indexed PNG, many at once, on every core.
#include "cli.h"
#include "commands.h"
#include "files.h"
#include "pairs.h"

#include "CorvaleWzCgCl.h"
#include "vcl/sys_utils.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace cgcl {

namespace {

namespace fs = std::filesystem;

constexpr const char* kHelp =
    R"(usage: cgcl export [-o DIR] [--scale N] [--force] [-r] [-j N] PATH...

Writes each picture pair as BASE.png: an 8-bit indexed PNG whose palette is
the pair's 256 colours exactly as the viewer shows them (each 5-bit channel
times 8), its pixels each index as stored.

  PATH         either file of a pair (or any name with its base), or a folder:
               every "*.cg" in it with its ".cl"
  -o DIR       write into DIR instead of next to each pair (created if need be)
  -r           descend into the folders' subfolders; with -o, their structure
               is mirrored under DIR, so that pairs of one name never meet
  --scale N    enlarge N times (1 to 64), each pixel a block of N x N
  --force      replace PNG files that exist; without it they are kept
  -j N         use N threads (default: one for each core)
  -h, --help   show this text

A pair that is not valid is reported with its reason and the others go on.
An input whose output another input of the same run has written already is
an error. Imported back, a PNG gives the same pixel file and the same 15-bit
colours; bit 15 of a colour word, and entries past the end of a short colour
file, are not kept (they come back as 0, that is black).

Exit status: 0 when every pair was written, 1 when any failed, 2 for usage
errors.
)";

constexpr OptionInfo kOptions[] = {
    {'o', "output", true},     {0, "scale", true},  {0, "force", false},
    {'r', "recursive", false}, {'j', "jobs", true}, {'h', "help", false},
};

struct Job {
    std::string pair;    // a name of the pair, as the loader takes it
    std::string output;  // BASE.png
    std::string problem; // set when the job must not run
};

struct Result {
    bool done = false;
    bool failed = false;
    std::string message;
};

std::string png_name_for(const std::string& pair) {
    return ChangeFileExt(AnsiString(pair), ".png").str();
}

std::string file_name(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Every "*.cg" below folder, in byte order, one level or all of them.
std::vector<fs::path> pixel_files(const fs::path& folder, bool recursive, std::string& error) {
    std::vector<fs::path> found;
    std::error_code ec;
    auto consider = [&](const fs::directory_entry& entry) {
        std::error_code type_ec;
        if (entry.path().extension() == ".cg" && !entry.is_directory(type_ec))
            found.push_back(entry.path());
    };
    if (recursive) {
        for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end;
             it.increment(ec))
            consider(*it);
    } else {
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
            consider(*it);
    }
    if (ec)
        error = ec.message();
    std::sort(found.begin(), found.end());
    return found;
}

class Progress {
public:
    explicit Progress(std::size_t total)
        : total_(total), shown_(total >= 50 && ::isatty(STDERR_FILENO)) {}
    void Step(std::size_t done) {
        if (!shown_)
            return;
        const auto now = std::chrono::steady_clock::now();
        if (done != total_ && now - last_ < std::chrono::milliseconds(100))
            return;
        last_ = now;
        std::fprintf(stderr, "\rcgcl: exported %zu of %zu", done, total_);
        std::fflush(stderr);
    }
    void Clear() {
        if (shown_)
            std::fputs("\r\033[K", stderr);
    }

private:
    std::size_t total_;
    bool shown_;
    std::chrono::steady_clock::time_point last_{};
};

std::string run_job(const Job& job, int scale, bool force) {
    if (!job.problem.empty())
        return job.problem;
    const CorvaleWzCgCl pair{AnsiString(job.pair)};
    if (!pair.IsValid())
        return job.pair + ": not valid: " + ReasonNotValid(ExaminePair(job.pair));
    IndexedImage image = ImageOf(pair);
    if (scale != 1)
        image = Scaled(image, image.width * scale, image.height * scale);
    std::string error;
    const auto png = EncodePng(image, error);
    if (!png)
        return job.output + ": " + error;
    StagedFile file;
    if (!file.Write(job.output, *png, error) || !file.Commit(force, error))
        return job.output + ": " + error;
    return {};
}

} // namespace

int RunExport(std::span<const std::string> args) {
    int exit = kExitOk;
    const auto parsed = ParseCommandLine(args, kOptions, "export", kHelp, exit);
    if (!parsed)
        return exit;
    std::string error;
    int scale = 1;
    if (parsed->Has("scale")) {
        const auto n = ParseNumber(parsed->options.at("scale"), 1, 64);
        if (!n)
            return UsageError("export", "--scale takes a whole number from 1 to 64");
        scale = *n;
    }
    unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    if (parsed->Has("jobs")) {
        const auto n = ParseNumber(parsed->options.at("jobs"), 1, 1024);
        if (!n)
            return UsageError("export", "-j takes a whole number from 1 to 1024");
        cores = static_cast<unsigned>(*n);
    }
    if (parsed->operands.empty())
        return UsageError("export", "no PATH given");
    const bool force = parsed->Has("force");
    const bool recursive = parsed->Has("recursive");
    const std::optional<fs::path> out_dir =
        parsed->Has("output") ? std::optional<fs::path>(parsed->options.at("output"))
                              : std::nullopt;
    if (out_dir) {
        std::error_code ec;
        fs::create_directories(*out_dir, ec);
        if (!fs::is_directory(*out_dir, ec)) {
            Complain(out_dir->string() + ": cannot be made a folder to write into");
            return kExitFailed;
        }
    }

    // Plan first, in the order given, so that which input wins a name is
    // the same however the work is spread.
    std::vector<Job> jobs;
    auto add = [&](const std::string& pair, const fs::path& out_subdir) {
        Job job{pair, png_name_for(pair), {}};
        if (out_dir)
            job.output = (*out_dir / out_subdir / file_name(job.output)).string();
        jobs.push_back(std::move(job));
    };
    bool failed = false;
    for (const std::string& operand : parsed->operands) {
        std::error_code ec;
        if (!fs::is_directory(operand, ec)) {
            add(operand, {});
            continue;
        }
        std::string list_error;
        const std::vector<fs::path> found = pixel_files(operand, recursive, list_error);
        for (const fs::path& cg : found) {
            const fs::path relative = cg.parent_path().lexically_relative(operand);
            add(cg.string(), recursive ? relative : fs::path());
        }
        if (!list_error.empty()) {
            Complain(operand + ": " + list_error);
            failed = true;
        } else if (found.empty()) {
            // Most likely a folder named like the pair that was meant.
            Complain(operand + ": a folder with no pixel files (*.cg) to export" +
                     (recursive ? "" : " (-r looks in its subfolders too)"));
            failed = true;
        }
    }
    std::map<std::string, std::string> writer_of;
    for (Job& job : jobs) {
        const std::string key = fs::path(job.output).lexically_normal().string();
        const auto [it, fresh] = writer_of.emplace(key, job.pair);
        if (!fresh)
            job.problem = job.pair + ": its PNG " + job.output + " is written from " + it->second +
                          " in this run already";
        else if (out_dir && recursive) {
            std::error_code ec;
            fs::create_directories(fs::path(job.output).parent_path(), ec);
        }
    }

    std::vector<Result> results(jobs.size());
    std::atomic<std::size_t> next = 0;
    std::mutex mutex;
    std::size_t printed = 0, finished = 0;
    Progress progress(jobs.size());
    auto work = [&] {
        for (std::size_t i; (i = next++) < jobs.size();) {
            std::string message = run_job(jobs[i], scale, force);
            const std::lock_guard lock(mutex);
            results[i] = {true, !message.empty(), std::move(message)};
            ++finished;
            // Messages come out in the order of the inputs, as soon as they can.
            for (; printed < results.size() && results[printed].done; ++printed)
                if (results[printed].failed) {
                    progress.Clear();
                    Complain(results[printed].message);
                }
            progress.Step(finished);
        }
    };
    const std::size_t workers = std::min<std::size_t>(cores, jobs.size());
    std::vector<std::thread> threads;
    for (std::size_t t = 1; t < workers; ++t) {
        try {
            threads.emplace_back(work);
        } catch (const std::system_error&) {
            break; // fewer threads only make it slower
        }
    }
    work();
    for (std::thread& t : threads)
        t.join();
    progress.Clear();

    for (const Result& r : results)
        failed |= r.failed;
    return failed ? kExitFailed : kExitOk;
}

} // namespace cgcl
