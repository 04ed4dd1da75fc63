#include "rtl/regular_file_stream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host {

namespace {

void (*before_open)(const char*) = nullptr;
void (*before_read)(int) = nullptr;

} // namespace

void SetBeforeOpenHook(void (*hook)(const char* path)) { before_open = hook; }

void SetBeforeReadHook(void (*hook)(int fd)) { before_read = hook; }

FileReadBuffer::FileReadBuffer(int fd, std::size_t buffer_bytes)
    : fd_(fd),
      buffer_(std::make_unique_for_overwrite<char[]>(std::max<std::size_t>(buffer_bytes, 1))),
      buffer_bytes_(std::max<std::size_t>(buffer_bytes, 1)) {}

FileReadBuffer::~FileReadBuffer() { ::close(fd_); }

FileReadBuffer::int_type FileReadBuffer::underflow() {
    if (gptr() < egptr())
        return traits_type::to_int_type(*gptr());
    const std::streamsize n = fill(buffer_.get(), buffer_bytes_);
    if (n <= 0)
        return traits_type::eof();
    setg(buffer_.get(), buffer_.get(), buffer_.get() + n);
    return traits_type::to_int_type(*gptr());
}

std::streamsize FileReadBuffer::xsgetn(char* to, std::streamsize count) {
    // What the buffer holds comes first. A larger rest is read straight into the caller's memory,
    // sparing a copy; a smaller one goes through the buffer, so that small reads stay few.
    constexpr std::streamsize kDirect = 4096;
    std::streamsize got = 0;
    while (got < count) {
        const std::streamsize held = std::min(count - got, std::streamsize{egptr() - gptr()});
        if (held > 0) {
            std::memcpy(to + got, gptr(), static_cast<std::size_t>(held));
            gbump(static_cast<int>(held));
            got += held;
        } else if (count - got >= kDirect) {
            const std::streamsize n = fill(to + got, static_cast<std::size_t>(count - got));
            if (n <= 0)
                break;
            got += n;
        } else if (traits_type::eq_int_type(underflow(), traits_type::eof())) {
            break;
        }
    }
    return got;
}

std::streamsize FileReadBuffer::fill(char* to, std::size_t count) {
    // The end stays the end: a reader that goes on asking (a reader of a file
    // cut short asks for its full size) must not cost a read(2) a byte.
    if (at_end_)
        return 0;
    if (before_read != nullptr)
        before_read(fd_);
    ssize_t n;
    do
        n = ::read(fd_, to, count);
    while (n < 0 && errno == EINTR);
    if (n <= 0)
        at_end_ = true;
    return n;
}

RegularFileStream::RegularFileStream(const char* path, std::size_t buffer_bytes)
    : std::istream(nullptr) {
    if (before_open != nullptr)
        before_open(path);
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
    buffer_ = std::make_unique<FileReadBuffer>(fd, buffer_bytes);
    rdbuf(buffer_.get()); // also clears the state
}

RegularFileStream::~RegularFileStream() { close(); }

void RegularFileStream::close() {
    if (buffer_ == nullptr)
        return;
    rdbuf(nullptr);
    buffer_.reset(); // closes the descriptor
    setstate(std::ios::failbit);
}

} // namespace host
