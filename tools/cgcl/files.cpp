#include "cgcl/files.h"

#include "rtl/file_path.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <random>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace cgcl {

namespace {

std::string system_error(int code) { return std::strerror(code); }

constexpr const char* kExists = "it exists (use --force to replace it)";

// The names this process has made and not yet given up: hidden temporaries
// and final names reserved for an instant, removed on a signal under the one
// mutex. A reservation stays under it until the finished file has its name,
// so that a signal never removes a finished file.
std::mutex& names_mutex() {
    static std::mutex mutex;
    return mutex;
}

std::set<std::string>& names_in_flight() {
    static std::set<std::string> names;
    return names;
}

// Ways to give a file its final name without replacing anything, from the
// best; once a file system has turned one down, it is not asked again.
enum class NoReplace { Rename, Link, Reserve };
std::atomic<NoReplace> no_replace_way = NoReplace::Rename;

bool refused_as_unsupported(int error) {
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == EPERM ||
           error == EMLINK || error == EXDEV;
}

const char* kind_of(mode_t mode) {
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISLNK(mode))
        return "a symbolic link";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISSOCK(mode))
        return "a socket";
    return "not a regular file";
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
    if (!temporary_.empty()) {
        const std::lock_guard lock(names_mutex());
        ::unlink(temporary_.c_str());
        names_in_flight().erase(temporary_);
    }
}

std::string StagedFile::temporary_name() const {
    static std::atomic<unsigned> counter = 0;
    thread_local std::mt19937 random(std::random_device{}());
    // Hidden, and short plain ASCII (35 bytes at most), so that it fits in
    // any folder however long the final name is and however the file system
    // counts it (bytes on ext4, UTF-16 units on exFAT); the final name alone
    // decides whether a file can be had. Named after cgcl, so that a stray
    // one is recognisable.
    std::string name(host::FolderToOpen(path_));
    name += "/.cgcl-";
    name += std::to_string(::getpid());
    name += '-';
    name += std::to_string(counter++);
    name += '-';
    name += std::to_string(random() % 1000000);
    name += ".tmp";
    return name;
}

bool StagedFile::Write(const std::string& path, std::span<const unsigned char> bytes,
                       std::string& error) {
    path_ = path;
    // A file with no name until it is complete: nothing can see it half
    // written, and the folder changes once, when it gets its name.
    fd_ = ::open(std::string(host::FolderToOpen(path)).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC,
                 0666);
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
        const std::lock_guard lock(names_mutex());
        fd_ =
            ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd_ >= 0)
            names_in_flight().insert(temporary_);
        else if (errno != EEXIST) {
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
    return Append(bytes, error);
}

bool StagedFile::Append(std::span<const unsigned char> bytes, std::string& error) {
    errno = 0;
    if (fd_ < 0 || !write_all(fd_, bytes)) {
        error = fd_ < 0 ? "nothing was written" : system_error(errno != 0 ? errno : ENOSPC);
        return false;
    }
    return true;
}

bool StagedFile::link_unnamed(const std::string& name) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

bool StagedFile::Sync(std::string& error) {
    if (synced_)
        return true;
    if (fd_ < 0 || ::fsync(fd_) != 0) {
        error = fd_ < 0 ? "nothing was written" : system_error(errno);
        return false;
    }
    synced_ = true;
    return true;
}

bool StagedFile::Commit(bool replace, std::string& error) {
    if (fd_ < 0) {
        error = "nothing was written";
        return false;
    }
    // Without replace nothing is ever replaced, whatever is there; the
    // question is asked only once the name turns out taken.
    if (const auto problem = replace ? NotReplaceable(path_) : std::nullopt) {
        error = *problem;
        return false;
    }
    const bool replacing = replace && Exists(path_);
    // Only a file that replaces another must be on the disk before it takes
    // the name; a crash can then cost the new file, never the old one.
    if (replacing && !Sync(error))
        return false;
    if (unnamed_) {
        // A link never replaces: the name is the file's at once, or taken.
        if (!replacing) {
            if (link_unnamed(path_)) {
                ::close(fd_);
                fd_ = -1;
                return true;
            }
            if (errno == EEXIST || !replace) {
                error = errno == EEXIST ? taken() : system_error(errno);
                return false;
            }
        }
        // Replacing takes a rename, from a name of its own.
        bool linked = false;
        for (int attempt = 0; !linked && attempt < 100; ++attempt) {
            temporary_ = temporary_name();
            const std::lock_guard lock(names_mutex());
            linked = link_unnamed(temporary_);
            if (linked)
                names_in_flight().insert(temporary_);
            else if (errno != EEXIST)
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
    // A signal that comes between the rename and the erase removes a name
    // that is gone already.
    const bool placed =
        replace ? ::rename(temporary_.c_str(), path_.c_str()) == 0 : place_without_replacing();
    if (!placed) {
        error = errno == EEXIST ? taken() : system_error(errno);
        return false;
    }
    const std::lock_guard lock(names_mutex());
    names_in_flight().erase(temporary_);
    temporary_.clear();
    return true;
}

std::string StagedFile::taken() const { return Taken(path_, false).value_or(kExists); }

std::optional<std::string> Taken(const std::string& path, bool replace) {
    if (const auto problem = NotReplaceable(path))
        return problem;
    if (!replace && Exists(path))
        return std::string(kExists);
    return std::nullopt;
}

bool StagedFile::place_without_replacing() {
    const char* from = temporary_.c_str();
    const char* to = path_.c_str();
    if (no_replace_way == NoReplace::Rename) {
        if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
            return true;
        if (!refused_as_unsupported(errno))
            return false;
        no_replace_way = NoReplace::Link;
    }
    if (no_replace_way == NoReplace::Link) {
        // A hard link never replaces either.
        if (::link(from, to) == 0) {
            ::unlink(from);
            return true;
        }
        if (!refused_as_unsupported(errno))
            return false;
        no_replace_way = NoReplace::Reserve;
    }
    // FAT and exFAT have neither: the final name is taken with O_EXCL, which
    // every file system honours, and the finished file renamed over it at
    // once. The reservation is closed first: a rename over a file still open
    // leaves a hidden copy of it behind on FUSE. The mutex is held until the
    // rename is done, so that a signal removes the reservation only while it
    // is one.
    const std::lock_guard lock(names_mutex());
    const int fd = ::open(to, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    names_in_flight().insert(path_);
    ::close(fd);
    const bool renamed = ::rename(from, to) == 0;
    const int rename_error = errno;
    if (!renamed)
        ::unlink(to);
    names_in_flight().erase(path_);
    errno = rename_error;
    return renamed;
}

FolderLock::FolderLock(const std::string& folder) {
    fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ >= 0)
        while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
        }
}

FolderLock::~FolderLock() {
    if (fd_ >= 0)
        ::close(fd_);
}

std::optional<std::string> NotReplaceable(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode))
        return std::nullopt;
    return std::string("it is ") + kind_of(st.st_mode) +
           ", which is never replaced (only regular files are, with --force)";
}

void RemoveTemporariesOnSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&signals, signal);
    // Every thread started after this inherits the mask, so the signals
    // reach only the thread that waits for them, which can take the mutex a
    // handler could not.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    try {
        std::thread([signals] {
            int signal = 0;
            while (sigwait(&signals, &signal) != 0) {
            }
            names_mutex().lock();
            for (const std::string& name : names_in_flight())
                ::unlink(name.c_str());
            ::_exit(128 + signal);
        }).detach();
    } catch (const std::system_error&) {
        pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
    }
}

bool Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

} // namespace cgcl
