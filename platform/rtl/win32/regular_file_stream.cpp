// The stream on the ANSI file API: CreateFileA, ReadFile, and the size from
// the opened handle. The handle is kept as a C run-time descriptor
// (_open_osfhandle), so that the buffer and the test hooks speak of one as
// on every system; reads go to the handle itself.
#include "rtl/regular_file_stream.h"

#include "rtl/win32/file_stamp.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cstring>

namespace host {

FileReadBuffer::~FileReadBuffer() { ::_close(fd_); } // closes the handle too

std::streamsize FileReadBuffer::fill(char* to, std::size_t count) {
    // The end stays the end: a reader that goes on asking (a reader of a file
    // cut short asks for its full size) must not cost a ReadFile a byte.
    if (at_end_)
        return 0;
    RunBeforeReadHook(fd_);
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd_));
    DWORD n = 0;
    const DWORD asked = static_cast<DWORD>(std::min<std::size_t>(count, 1u << 30));
    if (!ReadFile(handle, to, asked, &n, nullptr) || n == 0) {
        at_end_ = true;
        return 0;
    }
    return static_cast<std::streamsize>(n);
}

RegularFileStream::RegularFileStream(const char* path, std::size_t buffer_bytes, bool stamped)
    : std::istream(nullptr) {
    RunBeforeOpenHook(path);
    // Others may write, rename and remove the file while it is open, as they
    // may on other systems. A folder does not open without backup semantics;
    // a device or a pipe does, and is told apart by its type.
    const HANDLE handle = CreateFileA(
        path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    LARGE_INTEGER size{};
    const bool regular = handle != INVALID_HANDLE_VALUE && GetFileType(handle) == FILE_TYPE_DISK &&
                         GetFileSizeEx(handle, &size) && size.QuadPart >= 0;
    // Before the handle is the descriptor's, and before anything is read.
    const std::optional<FileStamp> stamp =
        regular && stamped ? win32::StampOfHandle(handle) : std::nullopt;
    const int fd =
        regular ? ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY) : -1;
    if (fd < 0) {
        if (handle != INVALID_HANDLE_VALUE)
            CloseHandle(handle);
        setstate(std::ios::failbit);
        return;
    }
    size_ = static_cast<std::uint64_t>(size.QuadPart);
    stamp_ = stamp;
    buffer_ = std::make_unique<FileReadBuffer>(fd, buffer_bytes);
    rdbuf(buffer_.get()); // also clears the state
}

} // namespace host
