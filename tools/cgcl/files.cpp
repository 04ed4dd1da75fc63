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

std::string StagedFile::temporary_name() const {
    static std::atomic<unsigned> counter = 0;
    thread_local std::mt19937 random(std::random_device{}());
    // Hidden, and named after the file it becomes, so that a stray one is
    // recognisable.
    std::string name = folder_of(path_);
    name += "/.";
    name += name_of(path_);
    name += ".cgcl-";
    name += std::to_string(::getpid());
    name += '-';
    name += std::to_string(counter++);
    name += '-';
    name += std::to_string(random() % 1000000);
    return name;
}

bool StagedFile::Write(const std::string& path, std::span<const unsigned char> bytes,
                       std::string& error) {
    path_ = path;
    // A file with no name until it is complete: nothing can see it half
    // written, and the folder changes once, when it gets its name.
    fd_ = ::open(folder_of(path).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    // It gets its name through /proc; without /proc it could get none.
    static const bool have_proc = ::access("/proc/self/fd", X_OK) == 0;
    if (fd_ >= 0 && !have_proc) {
        ::close(fd_);
        fd_ = -1;
    }
    unnamed_ = fd_ >= 0;
    // Where the file system has no unnamed files, a hidden temporary one;
    // O_EXCL makes it ours alone.
    for (int attempt = 0; fd_ < 0 && attempt < 100; ++attempt) {
        temporary_ = temporary_name();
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

bool StagedFile::link_unnamed(const std::string& name) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

bool StagedFile::Commit(bool replace, std::string& error) {
    if (fd_ < 0) {
        error = "nothing was written";
        return false;
    }
    const bool replacing = replace && Exists(path_);
    // Only a file that replaces another must be on the disk before it takes
    // the name; a crash can then cost the new file, never the old one.
    if (replacing && ::fsync(fd_) != 0) {
        error = system_error(errno);
        return false;
    }
    if (unnamed_) {
        // A link never replaces: the name is the file's at once, or taken.
        if (!replacing) {
            if (link_unnamed(path_)) {
                ::close(fd_);
                fd_ = -1;
                return true;
            }
            if (errno == EEXIST || !replace) {
                error =
                    errno == EEXIST ? "it exists (use --force to replace it)" : system_error(errno);
                return false;
            }
        }
        // Replacing takes a rename, from a name of its own.
        bool linked = false;
        for (int attempt = 0; !linked && attempt < 100; ++attempt) {
            temporary_ = temporary_name();
            linked = link_unnamed(temporary_);
            if (!linked && errno != EEXIST)
                break;
        }
        if (!linked) {
            error = system_error(errno);
            temporary_.clear();
            return false;
        }
    }
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
        error = system_error(errno);
        return false;
    }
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
