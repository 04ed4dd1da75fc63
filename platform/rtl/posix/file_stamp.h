// Stamps from a file's status, for this platform's own sources.
#pragma once

#include "rtl/file_system.h"

#include <ctime>
#include <sys/stat.h>

namespace host::posix {

inline std::int64_t Nanoseconds(const timespec& t) {
    return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

inline FileStamp StampOfStatus(const struct stat& st) {
    return FileStamp{{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)},
                     static_cast<std::uint64_t>(st.st_size),
                     Nanoseconds(st.st_mtim),
                     Nanoseconds(st.st_ctim)};
}

} // namespace host::posix
