#include "files.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace cgcl {

namespace {

std::string system_error(int code) { return std::strerror(code); }

std::string folder_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string name_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool write_all(int fd, std::span<const unsigned char> bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    return true;
}

} // namespace

std::optional<std::vector<unsigned char>> ReadRegularFile(const std::string& path,
                                                          std::size_t limit, std::string& error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = system_error(errno);
        return std::nullopt;
    }
    struct stat st {};
    std::optional<std::vector<unsigned char>> bytes;
    if (::fstat(fd, &st) != 0) {
        error = system_error(errno);
    } else if (!S_ISREG(st.st_mode)) {
        error = "not a regular file";
    } else if (static_cast<std::uint64_t>(st.st_size) > limit) {
        error = "too large (" + std::to_string(st.st_size) + " bytes)";
    } else {
        bytes.emplace();
        unsigned char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                error = system_error(errno);
                bytes.reset();
                break;
            }
            if (n == 0)
                break;
            if (bytes->size() + static_cast<std::size_t>(n) > limit) {
                error = "too large (it grew while being read)";
                bytes.reset();
                break;
            }
            bytes->insert(bytes->end(), buffer, buffer + n);
        }
    }
    ::close(fd);
    return bytes;
}

StagedFile::~StagedFile() {
    if (fd_ >= 0)
        ::close(fd_);
    if (!temporary_.empty())
        ::unlink(temporary_.c_str());
}

bool StagedFile::Write(const std::string& path, std::span<const unsigned char> bytes,
                       std::string& error) {
    static std::atomic<unsigned> counter = 0;
    thread_local std::mt19937 random(std::random_device{}());
    path_ = path;
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        // Hidden, and named after the file it becomes, so a stray one is
        // recognisable; O_EXCL makes it ours alone.
        temporary_ = folder_of(path) + "/." + name_of(path) + ".cgcl-" +
                     std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" +
                     std::to_string(random() % 1000000);
        fd_ =
            ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd_ < 0 && errno != EEXIST) {
            error = system_error(errno);
            temporary_.clear();
            return false;
        }
    }
    if (fd_ < 0) {
        error = "no temporary name is free";
        temporary_.clear();
        return false;
    }
    if (!write_all(fd_, bytes)) {
        error = system_error(errno != 0 ? errno : ENOSPC);
        return false;
    }
    return true;
}

bool StagedFile::Commit(bool replace, std::string& error) {
    if (fd_ < 0 || temporary_.empty()) {
        error = "nothing was written";
        return false;
    }
    // Only a file that replaces another must be on the disk before the
    // rename; a crash can then cost the new file, never the old one.
    if (replace && Exists(path_) && ::fsync(fd_) != 0) {
        error = system_error(errno);
        return false;
    }
    if (::close(fd_) != 0) {
        fd_ = -1;
        error = system_error(errno);
        return false;
    }
    fd_ = -1;
    int rc;
    if (replace) {
        rc = ::rename(temporary_.c_str(), path_.c_str());
    } else {
        rc = ::renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD, path_.c_str(), RENAME_NOREPLACE);
        // A file system without the flag: a hard link also never replaces.
        if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
            rc = ::link(temporary_.c_str(), path_.c_str());
            if (rc == 0)
                ::unlink(temporary_.c_str());
        }
    }
    if (rc != 0) {
        error = errno == EEXIST ? "it exists (use --force to replace it)" : system_error(errno);
        return false;
    }
    temporary_.clear();
    return true;
}

bool Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

} // namespace cgcl
