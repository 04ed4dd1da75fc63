// The floor's reads on a POSIX system: open and read, nothing more.
#include "load_floor.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace load_floor {

bool ReadWhole(const char* path, unsigned char* buf, std::size_t size) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, buf + got, size - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return got == size;
}

} // namespace load_floor
