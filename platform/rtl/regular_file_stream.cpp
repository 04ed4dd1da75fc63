// The stream's buffer and the test hooks, the same on every system; the
// system's file (posix/, win32/) opens, reads and closes.
#include "rtl/regular_file_stream.h"

#include <algorithm>
#include <cstring>

namespace host {

namespace {

void (*before_open)(const char*) = nullptr;
void (*before_read)(int) = nullptr;

} // namespace

void SetBeforeOpenHook(void (*hook)(const char* path)) { before_open = hook; }

void SetBeforeReadHook(void (*hook)(int fd)) { before_read = hook; }

void RunBeforeOpenHook(const char* path) {
    if (before_open != nullptr)
        before_open(path);
}

void RunBeforeReadHook(int fd) {
    if (before_read != nullptr)
        before_read(fd);
}

FileReadBuffer::FileReadBuffer(int fd, std::size_t buffer_bytes)
    : fd_(fd),
      buffer_(std::make_unique_for_overwrite<char[]>(std::max<std::size_t>(buffer_bytes, 1))),
      buffer_bytes_(std::max<std::size_t>(buffer_bytes, 1)) {}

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

RegularFileStream::~RegularFileStream() { close(); }

void RegularFileStream::close() {
    if (buffer_ == nullptr)
        return;
    rdbuf(nullptr);
    buffer_.reset(); // closes the descriptor
    setstate(std::ios::failbit);
}

} // namespace host
