// cgcl import: a 176 x 80 PNG into a picture pair.
#include "cgcl/cli.h"
#include "cgcl/commands.h"
#include "cgcl/files.h"
#include "cgcl/pairs.h"

#include "image/pair_format.h"
#include "rtl/file_path.h"
#include "rtl/sys_utils.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <unordered_map>

namespace cgcl {

namespace {

constexpr const char* kHelp = R"(usage: cgcl import [-o BASE] [-f] FILE.png

Makes the picture pair BASE.cg and BASE.cl (BASE is FILE without its
extension unless -o names it) from a PNG of 176 x 80 pixels: any colour type,
bit depth and interlacing; transparency is ignored.

Each channel c becomes min(31, (c + 4) / 8), the nearest level the viewer can
show, so whatever 'cgcl export' wrote comes back exactly. An indexed PNG keeps
its palette's order; any other PNG numbers its colours in order of first
appearance. More than 256 colours after that rounding is an error. The colour
file always holds 256 words (512 bytes); entries the picture does not use are
black, and bit 15 is 0, so a pair exported and imported again has the same
pixel file and the same 15-bit colours, but not the bits nothing shows.

  -o BASE      the pair's name without extension
  -f, --force  replace BASE.cg and BASE.cl if they exist; without it nothing
               is written when either exists
  -h, --help   show this text

Both files are written in full under temporary names in BASE's folder and
then renamed into place, the colour file first, while an advisory lock
(flock) on the folder keeps other imports from placing theirs in between: an
interruption never leaves a truncated file. Only between the two renames can
an interruption leave the new colours beside the old pixels. SIGINT, SIGTERM
and SIGHUP remove the temporaries; SIGKILL can leave one behind, or on FAT
and exFAT an empty file at a final name for an instant. A folder, link,
device, FIFO or socket at BASE.cg or BASE.cl is never replaced, even with
--force.

Exit status: 0 when the pair was written, 1 when it was not, 2 for usage
errors.
)";

constexpr OptionInfo kOptions[] = {
    {'o', "output", true},
    {'f', "force", false},
    {'h', "help", false},
};

// A PNG of 176 x 80 pixels is small; anything much larger is not one.
constexpr std::size_t kMaxPngBytes = 64u << 20;

// Adding 4 before the division rounds to the nearest multiple of 8: 3 gives 0, 4 gives 1 and 12
// gives 2. The cap matters from 252 up, where 256 / 8 would give 32, which does not fit in five
// bits.
unsigned level(std::uint8_t c) { return std::min(31u, (c + 4u) / 8u); }

// Red takes bits 0 to 4, green 5 to 9 and blue 10 to 14. No level exceeds 31, so the fields cannot
// overlap and bit 15 stays 0; white becomes 31 + 992 + 31744 = 32767.
unsigned word_of(const Rgb& c) { return level(c.r) | level(c.g) << 5 | level(c.b) << 10; }

std::string png_error(const std::string& file, const std::string& error) {
    return file + ": " + error;
}

} // namespace

// Works in three stages: the names are checked, the PNG is turned into indices and words in
// memory, and only then are files staged and renamed. A failure before the first rename leaves
// both final names as they were.
int RunImport(std::span<const std::string> args) {
    int exit = kExitOk;
    const auto parsed = ParseCommandLine(args, kOptions, "import", kHelp, exit);
    if (!parsed)
        return exit;
    std::string error;
    if (parsed->operands.size() != 1)
        return UsageError("import", parsed->operands.empty() ? "no FILE.png given"
                                                             : "one FILE.png at a time");
    const std::string& file = parsed->operands[0];
    // Only a base taken from FILE loses its extension: a/b.png gives a/b.cl and a/b.cg, while -o
    // x.png gives x.png.cl and x.png.cg.
    const std::string base = parsed->Has("output") ? parsed->options.at("output")
                                                   : ChangeFileExt(AnsiString(file), "").str();
    const std::string cl_name = base + ".cl";
    const std::string cg_name = base + ".cg";
    const bool force = parsed->Has("force");
    // Both names are checked before the PNG is read, so that a conflict on either costs no
    // decoding. --force lifts only the second test; Commit gets the same flag later, since a file
    // can appear in the meantime.
    for (const std::string& name : {cl_name, cg_name}) {
        if (const auto problem = NotReplaceable(name)) {
            Complain(name + ": " + *problem + "; nothing was written");
            return kExitFailed;
        }
        if (!force && Exists(name)) {
            Complain(name + ": it exists (use --force to replace it); nothing was written");
            return kExitFailed;
        }
    }
    // Must come before the first StagedFile::Write, or a signal could end the process with a
    // temporary left behind.
    RemoveTemporariesOnSignals();

    const auto bytes = ReadRegularFile(file, kMaxPngBytes, error);
    if (!bytes) {
        Complain(file + ": " + error);
        return kExitFailed;
    }
    // A picture of another size is refused here, so both branches below yield 176 x 80 = 14080
    // indices.
    const auto png = DecodePng(*bytes, pair_format::kWidth, pair_format::kHeight, error);
    if (!png) {
        Complain(png_error(file, error));
        return kExitFailed;
    }

    // Indices and 15-bit words, before anything is written.
    std::vector<std::uint8_t> indices;
    std::vector<unsigned> words;
    if (png->indexed) {
        // Kept as they are, even where two palette entries round to the same word: merging those
        // would renumber the pixels. DecodePng has already checked that every index lies within
        // the palette.
        indices = png->indices;
        for (const Rgb& c : png->palette)
            words.push_back(word_of(c));
    } else {
        std::unordered_map<unsigned, std::uint8_t> index_of;
        indices.reserve(pair_format::kPixelBytes);
        // Four bytes a pixel; the fourth, alpha, is skipped, so a transparent pixel counts with
        // its stored colour.
        for (std::size_t p = 0; p + 3 < png->rgba.size(); p += 4) {
            const unsigned w = word_of({png->rgba[p], png->rgba[p + 1], png->rgba[p + 2]});
            auto it = index_of.find(w);
            if (it == index_of.end()) {
                // Tested before the new entry is added: with 256 words the next index would be
                // 256, which the 8-bit cast would wrap to 0.
                if (words.size() == 256) {
                    Complain(file + ": more than 256 colours once each channel is rounded to "
                                    "the viewer's 32 levels; nothing was written");
                    return kExitFailed;
                }
                it = index_of.emplace(w, static_cast<std::uint8_t>(words.size())).first;
                words.push_back(w);
            }
            indices.push_back(it->second);
        }
    }

    const std::vector<unsigned char> colours = pair_format::ColourFile(words);
    const std::vector<unsigned char> pixels = pair_format::PixelFile(indices);

    StagedFile cl, cg;
    // Both files are staged before either is renamed, so a full disk shows up while the old pair
    // is still whole. On an early return the destructors remove what was not committed.
    if (!cl.Write(cl_name, colours, error)) {
        Complain(cl_name + ": " + error + "; nothing was written");
        return kExitFailed;
    }
    if (!cg.Write(cg_name, pixels, error)) {
        Complain(cg_name + ": " + error + "; nothing was written");
        return kExitFailed;
    }
    // Two imports to one base, at once, must not leave one's colours beside
    // the other's pixels. A folder that cannot be opened for the lock is
    // still written into.
    const FolderLock lock(std::string(host::FolderToOpen(cl_name)));
    // Asked under the lock and before the rename, since afterwards the name exists in either case.
    // It decides whether a failed second rename can be undone.
    const bool cl_existed = Exists(cl_name);
    if (!cl.Commit(force, error)) {
        Complain(cl_name + ": " + error + "; nothing was written");
        return kExitFailed;
    }
    if (!cg.Commit(force, error)) {
        // A colour file of ours without its pixels would be a pair of
        // strangers; one that replaced an older file cannot be taken back.
        if (!cl_existed)
            std::remove(cl_name.c_str());
        Complain(cg_name + ": " + error +
                 (cl_existed ? "; " + cl_name + " was replaced already" : "; nothing was written"));
        return kExitFailed;
    }
    return kExitOk;
}

} // namespace cgcl
