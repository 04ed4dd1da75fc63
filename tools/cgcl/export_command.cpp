// cgcl export: pairs to 8-bit indexed PNG, many at once, on every core.
#include "cgcl/cli.h"
#include "cgcl/commands.h"
#include "cgcl/files.h"
#include "cgcl/pairs.h"

#include "image/CorvaleWzCgCl.h"
#include "image/pair_format.h"
#include "rtl/code_page.h"
#include "rtl/file_path.h"
#include "rtl/folder_listing.h"
#include "rtl/sys_utils.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <cwctype>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <unordered_map>

namespace cgcl {

namespace {

namespace fs = std::filesystem;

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

constexpr OptionInfo kOptions[] = {
    {'o', "output", true},     {0, "scale", true},  {'f', "force", false},
    {'r', "recursive", false}, {'j', "jobs", true}, {'h', "help", false},
};

struct Job {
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

struct Result {
    bool done = false;
    bool failed = false;
    std::string message;
};

std::string png_name_for(const std::string& pair) {
    return ChangeFileExt(AnsiString(pair), ".png").str();
}

struct PixelFile {
    fs::path path;
    std::shared_ptr<const host::FolderListing> listing;
};

bool is_folder(const fs::path& folder, const host::FolderListing::Entry& entry, bool follow) {
    if (entry.type != host::EntryKind::Unknown && (entry.type != host::EntryKind::Link || !follow))
        return entry.type == host::EntryKind::Folder;
    struct stat st {};
    const std::string path = (folder / entry.name).string();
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
        if (entry.name.size() > 3 && host::HasExtension(entry.name, ".cg") &&
            !is_folder(folder, entry, true))
            found.push_back({folder / entry.name, shared});
        else if (recursive && is_folder(folder, entry, false))
            subfolders.push_back(folder / entry.name);
    }
    std::sort(subfolders.begin(), subfolders.end());
    for (const fs::path& sub : subfolders)
        find_pixel_files(sub, recursive, found, errors);
}

// A name as a file system that ignores case might see it: each character
// in lower case, as far as the C library knows Unicode. Only a guide to
// which names to ask the file system about; it decides.
std::string folded(std::string_view name) {
    static const locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
    std::string out;
    for (std::size_t i = 0; i < name.size();) {
        const auto b = static_cast<unsigned char>(name[i]);
        const std::size_t n = b < 0x80                 ? 1
                              : b >= 0xC2 && b <= 0xDF ? 2
                              : b >= 0xE0 && b <= 0xEF ? 3
                              : b >= 0xF0 && b <= 0xF4 ? 4
                                                       : 0;
        char32_t c = n == 1 ? b : n == 2 ? b & 0x1F : n == 3 ? b & 0x0F : b & 0x07;
        bool whole = n != 0 && i + n <= name.size();
        for (std::size_t k = 1; whole && k < n; ++k) {
            const auto t = static_cast<unsigned char>(name[i + k]);
            whole = (t & 0xC0) == 0x80;
            c = c << 6 | (t & 0x3F);
        }
        if (!whole || n == 1 || utf8 == locale_t{}) {
            out += b >= 'A' && b <= 'Z' ? static_cast<char>(b - 'A' + 'a') : static_cast<char>(b);
            ++i;
            continue;
        }
        const auto lower = static_cast<char32_t>(::towlower_l(static_cast<wint_t>(c), utf8));
        host::AppendUtf8(out, lower);
        i += n;
    }
    return out;
}

// The outputs this run has given their names, by folder, to find the ones a
// new output may be another spelling of.
class WrittenNames {
public:
    struct Written {
        std::string name;
        const Job* job;
    };

    std::vector<Written> SpellingsOf(const std::string& folder, const std::string& name) const {
        const std::lock_guard lock(mutex_);
        std::vector<Written> found;
        const auto [first, last] = by_key_.equal_range(Key(folder, name));
        for (auto it = first; it != last; ++it)
            if (it->second.name != name)
                found.push_back(it->second);
        return found;
    }
    void Add(const std::string& folder, const std::string& name, const Job& job) {
        const std::lock_guard lock(mutex_);
        by_key_.emplace(Key(folder, name), Written{name, &job});
    }

    static std::string Key(const std::string& folder, const std::string& name) {
        return folder + '\0' + folded(name);
    }

private:
    mutable std::mutex mutex_;
    std::unordered_multimap<std::string, Written> by_key_;
};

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

// Loads, encodes and writes a job's PNG under its temporary name; nothing,
// with message set, when it cannot.
std::unique_ptr<StagedFile> prepare(const Job& job, int scale, bool force, std::string& message) {
    if (!job.problem.empty()) {
        message = job.problem;
        return nullptr;
    }
    const host::FolderListing* listing = job.listing.get();
    const auto pair = listing != nullptr ? CorvaleWzCgCl(AnsiString(job.pair), *listing)
                                         : CorvaleWzCgCl(AnsiString(job.pair));
    if (!pair.IsValid()) {
        message = job.pair + ": not valid: " +
                  pair_format::ReasonFromFacts(pair_format::ExaminePair(job.pair, listing));
        return nullptr;
    }
    IndexedImage image = ImageOf(pair);
    if (scale != 1)
        image = Scaled(image, image.width * scale, image.height * scale);
    std::string error;
    const auto png = EncodePng(image, error);
    auto file = std::make_unique<StagedFile>();
    // What will replace a file is synced here, on every thread at once, not
    // while the names are given one at a time.
    if (!png || !file->Write(job.output, *png, error) ||
        (force && Exists(job.output) && !file->Sync(error))) {
        message = job.output + ": " + error;
        return nullptr;
    }
    return file;
}

// Gives a job's PNG its name. Jobs whose names may be spellings of one name
// come here one at a time and in the order of the inputs, so that the
// earlier of two inputs writing one file wins, and no name is renamed onto
// while another spelling of it is open.
std::string commit(const Job& job, StagedFile& file, bool force, WrittenNames& written) {
    const std::string folder(host::FolderPart(job.output));
    const std::string name = job.output.substr(folder.size());
    const auto spellings = written.SpellingsOf(folder, name);
    // Where the folder ignores case, the name is found on lookup although
    // the listing holds only the other spelling, the one this run wrote.
    if (!spellings.empty() && Exists(job.output)) {
        const auto listing = host::FolderListing::Read(folder);
        for (const auto& other : spellings)
            if (!listing || !listing->Contains(name) || !listing->Contains(other.name))
                return job.pair + ": its PNG " + job.output + " is the same file as " + folder +
                       other.name + ", written from " + other.job->pair +
                       " in this run already (the folder does not tell upper from lower case)";
    }
    std::string error;
    if (!file.Commit(force, error))
        return job.output + ": " + error;
    written.Add(folder, name, job);
    return {};
}

} // namespace

int RunExport(std::span<const std::string> args) {
    int exit = kExitOk;
    const auto parsed = ParseCommandLine(args, kOptions, "export", kHelp, exit);
    if (!parsed)
        return exit;
    std::string error;
    const auto scale_given = NumberOption(*parsed, "scale", 1, 64, 1, error);
    if (!scale_given)
        return UsageError("export", error);
    const auto jobs_given =
        NumberOption(*parsed, "jobs", 1, 1024,
                     static_cast<int>(std::max(1u, std::thread::hardware_concurrency())), error);
    if (!jobs_given)
        return UsageError("export", error);
    const int scale = *scale_given;
    const auto cores = static_cast<unsigned>(*jobs_given);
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
        if (!fs::is_directory(status)) {
            const std::string reason = made                 ? made.message()
                                       : fs::exists(status) ? "it is not a folder"
                                       : found              ? found.message()
                                                            : "it is not a folder";
            Complain(out_dir->string() + ": cannot be made a folder to write into: " + reason);
            return kExitFailed;
        }
    }
    RemoveTemporariesOnSignals();

    // Plan first, in the order given, so that which input wins a name is
    // the same however the work is spread.
    std::vector<Job> jobs;
    auto add = [&](const std::string& pair, const fs::path& out_subdir,
                   std::shared_ptr<const host::FolderListing> listing) {
        Job job{pair, png_name_for(pair), {}, 0, 0, std::move(listing)};
        if (out_dir)
            job.output = (*out_dir / out_subdir / std::string(host::NamePart(job.output))).string();
        jobs.push_back(std::move(job));
    };
    bool failed = false;
    FolderListings listings;
    for (const std::string& operand : parsed->operands) {
        std::error_code ec;
        if (!fs::is_directory(operand, ec)) {
            add(operand, {}, listings.For(operand));
            continue;
        }
        std::vector<PixelFile> found;
        std::vector<std::string> errors;
        find_pixel_files(operand, recursive, found, errors);
        std::sort(found.begin(), found.end(),
                  [](const PixelFile& a, const PixelFile& b) { return a.path < b.path; });
        for (PixelFile& cg : found) {
            const fs::path relative = cg.path.parent_path().lexically_relative(operand);
            add(cg.path.string(), recursive ? relative : fs::path(), std::move(cg.listing));
        }
        for (const std::string& error : errors)
            Complain(error);
        failed |= !errors.empty();
        if (errors.empty() && found.empty()) {
            // Most likely a folder named like the pair that was meant.
            Complain(operand + ": a folder with no pixel files (*.cg) to export" +
                     (recursive ? "" : " (-r looks in its subfolders too)"));
            failed = true;
        }
    }
    std::unordered_map<std::string, std::size_t> group_of;
    std::vector<std::size_t> group_size;
    for (Job& job : jobs) {
        const std::string folder(host::FolderPart(job.output));
        const auto [it, fresh] = group_of.emplace(
            WrittenNames::Key(folder, job.output.substr(folder.size())), group_size.size());
        if (fresh)
            group_size.push_back(0);
        job.group = it->second;
        job.turn = group_size[job.group]++;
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
    std::condition_variable turn;
    std::vector<std::size_t> group_turn(group_size.size(), 0);
    std::size_t printed = 0, finished = 0;
    WrittenNames written;
    Progress progress(jobs.size());
    auto work = [&] {
        for (std::size_t i; (i = next++) < jobs.size();) {
            const Job& job = jobs[i];
            std::string message;
            const std::unique_ptr<StagedFile> file = prepare(job, scale, force, message);
            const bool alone = group_size[job.group] == 1;
            if (!alone) {
                std::unique_lock lock(mutex);
                turn.wait(lock, [&] { return group_turn[job.group] == job.turn; });
            }
            if (file)
                message = commit(job, *file, force, written);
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
            if (!alone) {
                ++group_turn[job.group];
                turn.notify_all();
            }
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
