/*
 * An input stream that accepts regular files only. The constructor attaches a buffer, which then
 * owns the descriptor, once fstat has approved the opened file; otherwise failbit is set.
 */
#include "regular_file_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host {

namespace {

void (*before_open)(const char*) = nullptr;

} // namespace

void SetBeforeOpenHook(void (*hook)(const char* path)) { before_open = hook; }

RegularFileStream::RegularFileStream(const char* path) : std::istream(nullptr) {
    if (before_open != nullptr)
        before_open(path);
    // Without O_NONBLOCK, opening a FIFO would wait for a writer before its type could be checked.
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (fd >= 0)
            ::close(fd);
        setstate(std::ios::failbit);
        return;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    buffer_ = std::make_unique<__gnu_cxx::stdio_filebuf<char>>(fd, std::ios::in | std::ios::binary);
    rdbuf(buffer_.get()); // also clears the state
}

RegularFileStream::~RegularFileStream() { close(); }

void RegularFileStream::close() {
    if (buffer_ == nullptr)
        return;
    // Detached first, so the stream never points at a destroyed buffer.
    rdbuf(nullptr);
    buffer_.reset(); // closes the descriptor
    setstate(std::ios::failbit);
}

} // namespace host
