#include "rtl/file_changes.h"

#include "rtl/file_path.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/epoll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host {

namespace {

// What changes a file's contents or what its name loads; never IN_OPEN or
// IN_ACCESS, which the viewer's own reads would make.
constexpr std::uint32_t kContentsMask =
    IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;
// Names that come and go in a folder, and the folder going itself; nothing
// that a write to a file of it makes.
constexpr std::uint32_t kNamesMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                     IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
constexpr std::uint32_t kGoneMask = IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED;
// As many links as the kernel follows in one path.
constexpr int kMaxLinks = 40;
// A folder waited for may come between the look that missed it and the
// watch on the folder above; the watches are then made again.
constexpr int kMaxRounds = 3;

// The system out of what watches take. Other failures (a folder that may
// not be read, a name too long) leave a file unwatched as it is unreadable.
bool used_up(int error) {
    return error == ENOSPC || error == ENOMEM || error == EMFILE || error == ENFILE;
}

// The names a path leads through, following its symbolic links to the end.
std::vector<std::string> link_chain(const std::string& path) {
    std::vector<std::string> chain{path};
    for (int i = 0; i < kMaxLinks; ++i) {
        struct stat status;
        if (::lstat(chain.back().c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
            break;
        char target[PATH_MAX];
        const ssize_t length = ::readlink(chain.back().c_str(), target, sizeof target);
        if (length <= 0 || length == static_cast<ssize_t>(sizeof target))
            break;
        std::string next(target, static_cast<std::size_t>(length));
        if (next.front() != '/')
            next.insert(0, FolderPart(chain.back()));
        chain.push_back(std::move(next));
    }
    return chain;
}

// The folders on a path's way that are symbolic links: pointed elsewhere,
// they change what the path names, and only the folder that holds them
// tells.
std::vector<std::string> linked_folders(std::string_view path) {
    std::vector<std::string> links;
    for (std::string_view folder = FolderPart(path); !folder.empty();) {
        while (folder.size() > 1 && folder.back() == '/')
            folder.remove_suffix(1);
        if (folder == "/" || NamePart(folder) == "." || NamePart(folder) == "..")
            break;
        const std::string name(folder);
        struct stat status;
        if (::lstat(name.c_str(), &status) == 0 && S_ISLNK(status.st_mode))
            links.push_back(name);
        folder = FolderPart(folder);
    }
    return links;
}

FileIdentity identity_of(const std::string& path) {
    struct stat status;
    if (::stat(path.c_str(), &status) != 0)
        return {};
    return {status.st_dev, status.st_ino};
}

} // namespace

// inotify's state is all descriptors.
struct FileChanges::System {};

FileChanges::FileChanges(AddWatch add_watch)
    : add_watch_(add_watch != nullptr ? add_watch : ::inotify_add_watch),
      fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_ < 0) {
        fail(errno);
        return;
    }
    // A file system mounted over a folder on the way tells no watch; the
    // mount table does, as an urgent condition on it.
    mounts_ = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    poll_ = ::epoll_create1(EPOLL_CLOEXEC);
    epoll_event changes{};
    changes.events = EPOLLIN;
    changes.data.fd = fd_;
    epoll_event mounts{};
    mounts.events = EPOLLPRI;
    mounts.data.fd = mounts_;
    if (mounts_ < 0 || poll_ < 0 || ::epoll_ctl(poll_, EPOLL_CTL_ADD, fd_, &changes) != 0 ||
        ::epoll_ctl(poll_, EPOLL_CTL_ADD, mounts_, &mounts) != 0) {
        for (int* fd : {&mounts_, &poll_})
            if (*fd >= 0) {
                ::close(*fd);
                *fd = -1;
            }
    }
}

FileChanges::~FileChanges() {
    for (const int fd : {poll_, mounts_, fd_})
        if (fd >= 0)
            ::close(fd);
}

int FileChanges::Descriptor() const { return poll_ >= 0 ? poll_ : fd_; }

void* FileChanges::Event() const { return nullptr; }

void FileChanges::Watch(const std::vector<std::string>& paths) {
    if (fd_ < 0 || paths == paths_)
        return;
    paths_ = paths;
    rewatch();
}

void FileChanges::fail(int error) {
    if (!trouble_.empty())
        return;
    switch (error) {
    case EMFILE:
    case ENFILE:
        trouble_ = "no inotify instance left";
        break;
    case ENOSPC:
        trouble_ = "no inotify watch left";
        break;
    default:
        trouble_ = std::strerror(error);
    }
}

int FileChanges::add(std::map<int, Spot>& spots, const std::string& path, std::uint32_t mask) {
    const int wd = add_watch_(fd_, path.c_str(), mask);
    if (wd < 0)
        return -1;
    auto [at, made] = spots.try_emplace(wd);
    Spot& spot = at->second;
    if (made) {
        const FileIdentity identity = identity_of(path);
        spot.path = path;
        spot.identity = identity;
    } else if ((spot.mask | mask) != spot.mask) {
        // One inode under two names: the call above replaced the mask the
        // first asked for.
        add_watch_(fd_, path.c_str(), spot.mask | mask);
    }
    spot.mask |= mask;
    return wd;
}

void FileChanges::watch_name(std::map<int, Spot>& spots, std::string folder, std::string name) {
    bool awaited = false;
    for (;;) {
        const int wd = add(spots, folder.empty() ? "." : folder, kNamesMask);
        if (wd >= 0) {
            (awaited ? spots[wd].awaited : spots[wd].names).insert(std::move(name));
            return;
        }
        if (errno != ENOENT && errno != ENOTDIR) {
            if (used_up(errno))
                fail(errno);
            return;
        }
        // Not there: waited for in the folder that would hold it.
        std::string_view trimmed = folder;
        while (trimmed.size() > 1 && trimmed.back() == '/')
            trimmed.remove_suffix(1);
        const std::string_view last = NamePart(trimmed);
        if (trimmed.empty() || trimmed == "/" || last == "." || last == "..")
            return;
        name = last;
        folder = std::string(FolderPart(trimmed)); // a part of itself
        awaited = true;
    }
}

void FileChanges::rewatch() {
    std::set<int> held;
    for (const auto& [wd, spot] : spots_)
        held.insert(wd);
    std::map<int, Spot> spots;
    for (int round = 0; round < kMaxRounds; ++round) {
        spots.clear();
        trouble_.clear();
        for (const std::string& path : paths_) {
            if (NamePart(path).empty()) {
                const int wd = add(spots, path.empty() ? "." : path, kNamesMask);
                if (wd >= 0)
                    spots[wd].every_name = true;
                else if (used_up(errno))
                    fail(errno);
                continue;
            }
            for (const std::string& name : link_chain(path)) {
                watch_name(spots, std::string(FolderPart(name)), std::string(NamePart(name)));
                for (const std::string& link : linked_folders(name))
                    watch_name(spots, std::string(FolderPart(link)), std::string(NamePart(link)));
            }
            // The watch follows the links to the file itself.
            const int wd = add(spots, path, kContentsMask);
            if (wd >= 0)
                spots[wd].contents = true;
            else if (used_up(errno))
                fail(errno);
        }
        for (const auto& [wd, spot] : spots)
            held.insert(wd);
        bool came = false;
        for (const auto& [wd, spot] : spots)
            for (const std::string& name : spot.awaited) {
                struct stat status;
                came = came || (::stat((spot.path + "/" + name).c_str(), &status) == 0 &&
                                S_ISDIR(status.st_mode));
            }
        if (!came)
            break;
    }
    for (const int wd : held)
        if (!spots.contains(wd))
            ::inotify_rm_watch(fd_, wd);
    spots_ = std::move(spots);
}

bool FileChanges::moved_on() const {
    for (const auto& [wd, spot] : spots_)
        if (identity_of(spot.path) != spot.identity)
            return true;
    return false;
}

bool FileChanges::TakeChanges() {
    if (fd_ < 0)
        return false;
    if (poll_ >= 0) {
        // Takes the mount table's condition; what changed is looked at below.
        epoll_event ready[2];
        while (::epoll_wait(poll_, ready, 2, 0) < 0 && errno == EINTR) {
        }
    }
    bool changed = false;
    bool again = false;
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        const ssize_t got = ::read(fd_, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        for (const char* at = buffer; at < buffer + got;) {
            inotify_event event;
            std::memcpy(&event, at, sizeof event);
            const std::string_view name(at + sizeof event, ::strnlen(at + sizeof event, event.len));
            at += sizeof event + event.len;
            if (event.mask & IN_Q_OVERFLOW) {
                changed = again = true;
                continue;
            }
            const auto spot = spots_.find(event.wd);
            if (spot == spots_.end())
                continue; // no longer watched
            if (event.len > 0) {
                if (spot->second.names.contains(name) || spot->second.awaited.contains(name))
                    changed = again = true;
                else if (spot->second.every_name)
                    changed = true;
            } else if (event.mask & kGoneMask) {
                changed = again = true;
            } else if (spot->second.contents) {
                changed = true;
            }
        }
    }
    // A mount over a folder on the way, or one taken away, tells nothing:
    // the paths watched then name other inodes.
    if (!again && moved_on())
        changed = again = true;
    if (again)
        rewatch();
    return changed;
}

} // namespace host
