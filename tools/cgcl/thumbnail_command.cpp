// cgcl thumbnail: what a file manager asks of a thumbnailer.
#include "cli.h"
#include "commands.h"
#include "files.h"
#include "pairs.h"

#include "CorvaleWzCgCl.h"
#include "win/uri_list.h"

#include <algorithm>
#include <cstdio>

namespace cgcl {

namespace {

constexpr const char* kHelp = R"(usage: cgcl thumbnail [-s SIZE] INPUT OUTPUT

Writes OUTPUT, a PNG of the pair named by INPUT (a path, or a file:// URI)
whose larger side is SIZE pixels (default 128, at most 4096), scaled with
nearest-neighbour and its aspect kept. OUTPUT is replaced if it exists: this
is the command a desktop's thumbnailer entry runs.

  -s SIZE      the larger side, in pixels
  -h, --help   show this text

Exit status: 0 when the thumbnail was written, 1 when it was not, 2 for usage
errors.
)";

constexpr OptionInfo kOptions[] = {{'s', "size", true}, {'h', "help", false}};

} // namespace

int RunThumbnail(std::span<const std::string> args) {
    int exit = kExitOk;
    const auto parsed = ParseCommandLine(args, kOptions, "thumbnail", kHelp, exit);
    if (!parsed)
        return exit;
    std::string error;
    int size = 128;
    if (parsed->Has("size")) {
        const auto n = ParseNumber(parsed->options.at("size"), 1, 4096);
        if (!n)
            return UsageError("thumbnail", "-s takes a whole number from 1 to 4096");
        size = *n;
    }
    if (parsed->operands.size() != 2)
        return UsageError("thumbnail", "INPUT and OUTPUT are needed");
    std::string input = parsed->operands[0];
    const std::string& output = parsed->operands[1];
    if (input.starts_with("file:")) {
        const std::vector<std::string> paths = host::DecodeUriList(input);
        if (paths.size() != 1) {
            Complain(input + ": not a local file");
            return kExitFailed;
        }
        input = paths[0];
    }

    const CorvaleWzCgCl pair{AnsiString(input)};
    if (!pair.IsValid()) {
        Complain(input + ": not valid: " + ReasonNotValid(ExaminePair(input)));
        return kExitFailed;
    }
    const IndexedImage image = ImageOf(pair);
    const bool wide = image.width >= image.height;
    const int other =
        static_cast<int>((static_cast<long long>(wide ? image.height : image.width) * size * 2 +
                          (wide ? image.width : image.height)) /
                         (2LL * (wide ? image.width : image.height)));
    const int width = wide ? size : std::max(1, other);
    const int height = wide ? std::max(1, other) : size;
    const auto png = EncodePng(Scaled(image, width, height), error);
    StagedFile file;
    if (!png || !file.Write(output, *png, error) || !file.Commit(true, error)) {
        Complain(output + ": " + error);
        return kExitFailed;
    }
    return kExitOk;
}

} // namespace cgcl
