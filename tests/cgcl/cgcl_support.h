// Runs the real cgcl and makes the PNGs and pairs its tests feed it.
#pragma once

#include "cgcl/png_file.h"
#include "test_support.h"

#include <spng.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// Starts a program with its output sent to files in a scratch folder, waits for it and returns
// status and text together; cgcl goes through the same path. For input, samples from a callback
// are packed into raw rows and encoded to a PNG in memory. For results, a PNG on disk is decoded
// to one colour per pixel. Failures to encode or decode throw, while a program that cannot be
// started shows in its status.
extern char** environ;

namespace test {

struct Outcome {
    // Stays -1 when the program could not be started.
    int status = -1;
    std::string out;
    std::string err;
};

inline std::string Slurp(const std::string& path) {
    const std::vector<unsigned char> bytes = ReadFile(path);
    return {bytes.begin(), bytes.end()};
}

// Files below a folder, hidden ones (temporary files) included, sorted.
inline std::vector<std::string> Listing(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
        if (e.is_regular_file())
            names.push_back(std::filesystem::relative(e.path(), dir).string());
    // Directory iteration has no fixed order; sorting lets a test compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

// A null-terminated argv over strings that outlive it.
inline std::vector<char*> Argv(std::vector<std::string>& args) {
    std::vector<char*> argv;
    // These point into the strings themselves, so args must not be changed while argv is in use.
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    return argv;
}

// A program (argv[0] a path) with these arguments, its output and errors
// captured, its exit status.
inline Outcome Run(std::vector<std::string> all, const std::string& scratch) {
    std::vector<char*> argv = Argv(all);
    const std::string out = scratch + "/.stdout", err = scratch + "/.stderr";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    Outcome outcome;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int wstatus = 0;
        waitpid(pid, &wstatus, 0);
        // A normal exit gives its own code; an end by signal 11 gives 128 + 11 = 139, as shells
        // report it.
        outcome.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    }
    posix_spawn_file_actions_destroy(&actions);
    // Read after the wait, when the child has finished writing. The files are then removed, as
    // Listing would show them in the scratch folder.
    outcome.out = Slurp(out);
    outcome.err = Slurp(err);
    unlink(out.c_str());
    unlink(err.c_str());
    return outcome;
}

// cgcl with these arguments.
inline Outcome RunCgcl(const std::vector<std::string>& args, const std::string& scratch) {
    std::vector<std::string> all = {CGCL_PATH};
    all.insert(all.end(), args.begin(), args.end());
    return Run(std::move(all), scratch);
}

// A PNG of any colour type, depth and interlacing: sample(x, y, channel)
// gives each sample at the PNG's own depth.
inline std::vector<unsigned char> MakePng(int width, int height, int color_type, int depth,
                                          bool interlaced,
                                          const std::function<unsigned(int, int, int)>& sample,
                                          const std::vector<cgcl::Rgb>& palette = {}) {
    // Grayscale and indexed images both have one channel.
    const int channels = color_type == SPNG_COLOR_TYPE_TRUECOLOR         ? 3
                         : color_type == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA ? 4
                         : color_type == SPNG_COLOR_TYPE_GRAYSCALE_ALPHA ? 2
                                                                         : 1;
    // Rows are rounded up to whole bytes: 5 samples of 2 bits are 10 bits, so (10 + 7) / 8 = 2
    // bytes.
    const std::size_t stride = (static_cast<std::size_t>(width) * channels * depth + 7) / 8;
    std::vector<unsigned char> raw(stride * height, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c) {
                const unsigned v = sample(x, y, c);
                const std::size_t bit = (static_cast<std::size_t>(x) * channels + c) * depth;
                unsigned char* row = raw.data() + y * stride;
                // PNG stores 16-bit samples high byte first.
                if (depth == 16) {
                    row[bit / 8] = static_cast<unsigned char>(v >> 8);
                    row[bit / 8 + 1] = static_cast<unsigned char>(v);
                } else {
                    // Samples fill a byte from its high end: at depth 4 with one channel, x = 0
                    // shifts by 4 and x = 1 by 0. The OR relies on the zeroed buffer and on
                    // samples that fit the depth; a larger one would run into its neighbour.
                    row[bit / 8] |= static_cast<unsigned char>(v << (8 - depth - bit % 8));
                }
            }
    spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
    spng_ihdr ihdr{};
    ihdr.width = static_cast<uint32_t>(width);
    ihdr.height = static_cast<uint32_t>(height);
    ihdr.bit_depth = static_cast<uint8_t>(depth);
    ihdr.color_type = static_cast<uint8_t>(color_type);
    ihdr.interlace_method = interlaced ? 1 : 0;
    spng_set_ihdr(ctx, &ihdr);
    if (!palette.empty()) {
        spng_plte plte{};
        plte.n_entries = static_cast<uint32_t>(palette.size());
        // The entries array holds 256 colours, so a palette must not be longer.
        for (std::size_t i = 0; i < palette.size(); ++i)
            plte.entries[i] = {palette[i].r, palette[i].g, palette[i].b, 0};
        spng_set_plte(ctx, &plte);
    }
    // The rows are passed in plain order for interlaced images too; the library rearranges them.
    int rc = spng_encode_image(ctx, raw.data(), raw.size(), SPNG_FMT_RAW, SPNG_ENCODE_FINALIZE);
    std::size_t size = 0;
    // The buffer now belongs to this function and outlives the context, so it is released with
    // free below.
    void* buffer = rc == 0 ? spng_get_png_buffer(ctx, &size, &rc) : nullptr;
    spng_ctx_free(ctx);
    if (buffer == nullptr)
        throw std::runtime_error(std::string("making a test PNG: ") + spng_strerror(rc));
    std::vector<unsigned char> png(static_cast<unsigned char*>(buffer),
                                   static_cast<unsigned char*>(buffer) + size);
    std::free(buffer);
    return png;
}

// The RGB of every pixel of a PNG that cgcl wrote (always indexed).
inline std::vector<cgcl::Rgb> PixelsOf(const std::string& png_path, int width, int height) {
    std::string error;
    const auto png = cgcl::DecodePng(ReadFile(png_path), width, height, error);
    if (!png || !png->indexed)
        throw std::runtime_error(png_path + ": " + (png ? "not indexed" : error));
    std::vector<cgcl::Rgb> rgb;
    // An index past the palette's end makes at() throw, so a bad file cannot yield a made-up
    // colour.
    for (std::uint8_t i : png->indices)
        rgb.push_back(png->palette.at(i));
    return rgb;
}

} // namespace test
