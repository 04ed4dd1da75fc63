// cgcl thumbnail: what a file manager asks of a thumbnailer.
#include "cgcl/cli.h"
#include "cgcl/commands.h"
#include "cgcl/pairs.h"

#include "image/CorvaleWzCgCl.h"
#include "image/pair_format.h"
#include "uri/uri_list.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <span>
#include <unistd.h>

namespace cgcl {

namespace {

constexpr const char* kHelp = R"(usage: cgcl thumbnail [-s SIZE] INPUT OUTPUT

Writes a PNG of the pair named by INPUT (a path, or a file:// URI) into
OUTPUT, its larger side SIZE pixels (default 128, at most 4096), scaled with
nearest-neighbour and its aspect kept: this is the command a desktop's
thumbnailer entry runs.

OUTPUT is written into, as any tool writes a file it is given: a file is
truncated, or created when missing, and keeps its identity (a program that
holds it open reads the PNG from it); a symbolic link's target is written, a
FIFO or device is written through, and - is standard output. Nothing is
written when INPUT is no picture.

When the colour file cannot be reached (it is missing, unreadable or not a
regular file) but the pixel file can, the pixels are shown in grey: index i
as level 255 - i, as the viewer's loader starts its colours. GNOME runs
thumbnailers in a sandbox that shows them the pixel file alone. For export,
info and the viewer such a pair is still not valid.

  -s SIZE      the larger side, in pixels
  -h, --help   show this text

Exit status: 0 when the thumbnail was written, 1 when it was not, 2 for usage
errors.
)";

constexpr OptionInfo kOptions[] = {{'s', "size", true}, {'h', "help", false}};

// The file manager may hold OUTPUT open and read the PNG back through that
// descriptor, and a device or FIFO must stay what it is: so OUTPUT is never
// replaced, only written into.
bool WriteInto(const std::string& output, std::span<const unsigned char> bytes,
               std::string& error) {
    // O_NOCTTY keeps a terminal named as OUTPUT from becoming the controlling one. Standard output
    // is closed below just like an opened file, so nothing can be printed to it after this call.
    const int fd =
        output == "-"
            ? STDOUT_FILENO
            : ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    bool ok = true;
    // A write may take only part of the bytes, as pipes often do, so each pass drops what was
    // taken and goes on with the rest. An interrupted call took nothing and is repeated.
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        // A return of 0 sets no errno, so it is reported as an I/O error and not retried, which
        // could loop forever.
        if (n <= 0) {
            error = std::strerror(n < 0 ? errno : EIO);
            ok = false;
            break;
        }
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    // A full disk or a lost file server may tell only now.
    if (::close(fd) != 0 && ok) {
        // Reached only when all the writing went well, so an earlier write error keeps its own
        // message.
        error = std::strerror(errno);
        ok = false;
    }
    return ok;
}

} // namespace

int RunThumbnail(std::span<const std::string> args) {
    int exit = kExitOk;
    const auto parsed = ParseCommandLine(args, kOptions, "thumbnail", kHelp, exit);
    if (!parsed)
        return exit;
    std::string error;
    const auto size_given = NumberOption(*parsed, "size", 1, 4096, 128, error);
    if (!size_given)
        return UsageError("thumbnail", error);
    const int size = *size_given;
    if (parsed->operands.size() != 2)
        return UsageError("thumbnail", "INPUT and OUTPUT are needed");
    std::string input = parsed->operands[0];
    const std::string& output = parsed->operands[1];
    if (input.starts_with("file:")) {
        // The decoder returns a list, so the count is checked: anything but exactly one path is
        // refused. From here on input is the decoded path, which later messages show.
        const std::vector<std::string> paths = host::DecodeUriList(input);
        if (paths.size() != 1) {
            Complain(input + ": not a local file");
            return kExitFailed;
        }
        input = paths[0];
    }

    const CorvaleWzCgCl pair{AnsiString(input)};
    if (!pair.IsValid()) {
        // A sandbox may show us the pixel file alone. Then the loader has
        // read the pixels and left its bitmap the grey ramp it starts from.
        const pair_format::PairFacts facts = pair_format::ExaminePair(input);
        const TBitmap* bitmap = pair.GetBitmap();
        // The grey picture needs all three: an unusable colour file, a usable pixel file, and a
        // bitmap of the full picture size. A pair whose colour file is usable but which is still
        // not valid is refused.
        const bool grey = !facts.colour_usable && facts.pixel_usable &&
                          bitmap->Width() == CorvaleWzCgCl::Width() &&
                          bitmap->Height() == CorvaleWzCgCl::Height();
        if (!grey) {
            Complain(input + ": not valid: " + pair.WhyNotValid());
            return kExitFailed;
        }
    }
    const IndexedImage image = ImageOf(pair);
    // A square counts as wide, and both its sides come out as size.
    const bool wide = image.width >= image.height;
    // The shorter side, rounded to the nearest pixel in whole numbers by adding half the divisor.
    // A 100 x 80 picture at size 128 gives (80 * 128 * 2 + 100) / 200 = 102, for an exact 102.4.
    const int other =
        static_cast<int>((static_cast<long long>(wide ? image.height : image.width) * size * 2 +
                          (wide ? image.width : image.height)) /
                         (2LL * (wide ? image.width : image.height)));
    // A very long, thin picture could round to 0: 1000 x 1 at size 128 gives (256 + 1000) / 2000 =
    // 0, so the side is held to at least 1.
    const int width = wide ? size : std::max(1, other);
    const int height = wide ? std::max(1, other) : size;
    const auto png = EncodePng(Scaled(image, width, height), error);
    // The PNG is complete in memory before OUTPUT is opened, so a failed encoding does not
    // truncate it.
    if (!png || !WriteInto(output, *png, error)) {
        Complain(output + ": " + error);
        return kExitFailed;
    }
    return kExitOk;
}

} // namespace cgcl
