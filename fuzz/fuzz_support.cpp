/*
 * Gives the fuzz targets a check that aborts, a cursor that eats an input from its front, and
 * whole-file reads and writes. Byte and Take shorten one shared view, so the order of calls
 * decides which bytes each gets. The views handed out point into the caller's input, which must
 * outlive them.
 */
#include "fuzz_support.h"

#include "temp_dir.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace fuzz {

void Fail(const char* what, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: property failed: %s\n", file, line, what);
    std::fflush(stderr);
    std::abort();
}

unsigned Input::Byte() {
    if (rest_.empty())
        return 0;
    const auto b = static_cast<unsigned char>(rest_.front());
    rest_.remove_prefix(1);
    return b;
}

unsigned Input::Word() {
    const unsigned high = Byte();
    // The high byte is read in a statement of its own because the operands of | have no fixed
    // order. Bytes 01 02 give 0x102; a lone 01 gives 0x100.
    return high << 8 | Byte();
}

std::string_view Input::Take(std::size_t n) {
    const std::string_view part = rest_.substr(0, n);
    rest_.remove_prefix(part.size());
    return part;
}

std::string_view Input::Rest() { return Take(rest_.size()); }

const std::filesystem::path& ScratchDir() {
    static const test::TempDir scratch("vavava-fuzz-");
    return scratch.path();
}

void WriteFile(const std::filesystem::path& path, std::string_view bytes) {
    // Plain system calls: a target writes files on every run.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    FUZZ_CHECK(fd >= 0);
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        FUZZ_CHECK(n > 0);
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    FUZZ_CHECK(::close(fd) == 0);
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace fuzz
