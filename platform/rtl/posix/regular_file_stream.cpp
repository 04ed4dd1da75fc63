#include "rtl/regular_file_stream.h"

#include "rtl/posix/file_stamp.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host {

FileReadBuffer::~FileReadBuffer() { ::close(fd_); }

std::streamsize FileReadBuffer::fill(char* to, std::size_t count) {
    // The end stays the end: a reader that goes on asking (a reader of a file
    // cut short asks for its full size) must not cost a read(2) a byte.
    if (at_end_)
        return 0;
    RunBeforeReadHook(fd_);
    ssize_t n;
    do
        n = ::read(fd_, to, count);
    while (n < 0 && errno == EINTR);
    if (n <= 0)
        at_end_ = true;
    return n;
}

RegularFileStream::RegularFileStream(const char* path, std::size_t buffer_bytes, bool stamped)
    : std::istream(nullptr) {
    RunBeforeOpenHook(path);
    // O_NONBLOCK keeps a FIFO from blocking the open; for a regular file it
    // changes nothing, so it can stay set.
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (fd >= 0)
            ::close(fd);
        setstate(std::ios::failbit);
        return;
    }
    size_ = static_cast<std::uint64_t>(st.st_size);
    if (stamped)
        stamp_ = posix::StampOfStatus(st);
    buffer_ = std::make_unique<FileReadBuffer>(fd, buffer_bytes);
    rdbuf(buffer_.get()); // also clears the state
}

} // namespace host
