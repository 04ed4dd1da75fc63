/*
 * Tells whether named files changed, through inotify watches on the folders that hold them. Watch
 * sorts the paths into names per watch descriptor, and TakeChanges drains the queue and checks
 * each event against those names. A folder that is deleted, moved or unmounted clears the
 * remembered paths, so the caller has to call Watch again, even with the same list, to pick it up.
 */
#include "rtl/file_changes.h"

#include "rtl/folder_listing.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <sys/inotify.h>
#include <unistd.h>

namespace host {

namespace {

// Whatever can change what a pair's name loads; never IN_OPEN or IN_ACCESS,
// which the viewer's own reads would make.
constexpr std::uint32_t kMask = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE |
                                IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF |
                                IN_ONLYDIR;

} // namespace

// Non-blocking, so that the read loop in TakeChanges ends once the queue is empty instead of
// waiting.
FileChanges::FileChanges() : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

FileChanges::~FileChanges() {
    if (fd_ >= 0)
        ::close(fd_);
}

void FileChanges::Watch(const std::vector<std::string>& paths) {
    if (fd_ < 0 || paths == paths_)
        return;
    std::map<int, std::set<std::string, std::less<>>> names;
    for (const std::string& path : paths) {
        const std::string folder(FolderPart(path));
        // A folder already watched keeps its descriptor.
        const int wd = ::inotify_add_watch(fd_, folder.empty() ? "." : folder.c_str(), kMask);
        if (wd >= 0)
            names[wd].emplace(path.substr(folder.size()));
    }
    // Only after the new watches are added, so that a folder in both sets is never dropped in
    // between.
    for (const auto& [wd, unused] : names_)
        if (!names.contains(wd))
            ::inotify_rm_watch(fd_, wd);
    names_ = std::move(names);
    paths_ = paths;
}

bool FileChanges::TakeChanges() {
    if (fd_ < 0)
        return false;
    bool changed = false;
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        const ssize_t got = ::read(fd_, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return changed;
        for (const char* at = buffer; at < buffer + got;) {
            inotify_event event;
            std::memcpy(&event, at, sizeof event);
            const char* name = at + sizeof event;
            at += sizeof event + event.len;
            // Checked before the lookup: an overflow event carries descriptor -1, which no folder
            // has.
            if (event.mask & IN_Q_OVERFLOW) {
                changed = true;
                continue;
            }
            const auto folder = names_.find(event.wd);
            if (folder == names_.end())
                continue; // a folder no longer watched
            // IN_IGNORED means the kernel has already ended the watch; a moved folder's entry
            // stays, so that the next Watch can remove it.
            if (event.mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) {
                // The folder went: the next Watch looks for it again by its path.
                if (event.mask & IN_IGNORED)
                    names_.erase(folder);
                paths_.clear();
                changed = true;
            } else if (event.len > 0 && folder->second.contains(std::string_view(name))) {
                changed = true;
            }
        }
    }
}

} // namespace host
