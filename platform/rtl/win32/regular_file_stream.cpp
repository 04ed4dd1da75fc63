// The stream on the ANSI file API: CreateFileA, ReadFile, and the size from
// the opened handle. The handle is kept as a C run-time descriptor
// (_open_osfhandle), so that the buffer and the test hooks speak of one as
// on every system; reads go to the handle itself.
#include "rtl/regular_file_stream.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cstring>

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

FileReadBuffer::~FileReadBuffer() { ::_close(fd_); } // closes the handle too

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
    // cut short asks for its full size) must not cost a ReadFile a byte.
    if (at_end_)
        return 0;
    if (before_read != nullptr)
        before_read(fd_);
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd_));
    DWORD n = 0;
    const DWORD asked = static_cast<DWORD>(std::min<std::size_t>(count, 1u << 30));
    if (!ReadFile(handle, to, asked, &n, nullptr) || n == 0) {
        at_end_ = true;
        return 0;
    }
    return static_cast<std::streamsize>(n);
}

RegularFileStream::RegularFileStream(const char* path, std::size_t buffer_bytes)
    : std::istream(nullptr) {
    if (before_open != nullptr)
        before_open(path);
    // Others may write, rename and remove the file while it is open, as they
    // may on other systems. A folder does not open without backup semantics;
    // a device or a pipe does, and is told apart by its type.
    const HANDLE handle = CreateFileA(
        path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    LARGE_INTEGER size{};
    const bool regular = handle != INVALID_HANDLE_VALUE && GetFileType(handle) == FILE_TYPE_DISK &&
                         GetFileSizeEx(handle, &size) && size.QuadPart >= 0;
    const int fd =
        regular ? ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY) : -1;
    if (fd < 0) {
        if (handle != INVALID_HANDLE_VALUE)
            CloseHandle(handle);
        setstate(std::ios::failbit);
        return;
    }
    size_ = static_cast<std::uint64_t>(size.QuadPart);
    buffer_ = std::make_unique<FileReadBuffer>(fd, buffer_bytes);
    rdbuf(buffer_.get()); // also clears the state
}

RegularFileStream::~RegularFileStream() { close(); }

void RegularFileStream::close() {
    if (buffer_ == nullptr)
        return;
    rdbuf(nullptr);
    buffer_.reset(); // closes the handle
    setstate(std::ios::failbit);
}

} // namespace host
