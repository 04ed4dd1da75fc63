/*
 * Answers questions about files and folders through the system's status calls and lists a folder's
 * entries one at a time. The status functions keep nothing between calls, so two answers about one
 * path may describe different moments. A FolderReader holds its directory stream from constructor
 * to destructor, and Next moves it on; a folder that could not be opened yields no entries.
 */
#include "rtl/file_system.h"

#include "rtl/posix/file_stamp.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host {

namespace {

// An empty name means the current folder, since the system calls refuse an empty path. The pointer
// may lead into folder's own storage, so it must not outlive that string.
const char* folder_path(const std::string& folder) { return folder.empty() ? "." : folder.c_str(); }

} // namespace

std::optional<FolderStamp> StampOf(const std::string& folder) {
    struct stat st {};
    if (::stat(folder_path(folder), &st) != 0)
        return std::nullopt;
    return FolderStamp{
        {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)},
        posix::Nanoseconds(st.st_mtim)};
}

std::optional<FileStamp> FileStampOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return posix::StampOfStatus(st);
}

std::int64_t FileClockNow() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return posix::Nanoseconds(now);
}

FileStatus StatusOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        // Only ENOENT gives the default status. Other failures, such as ENOTDIR for a path that
        // leads through a regular file, come back as Unknown with the system's text.
        if (errno == ENOENT)
            return {};
        return {FileStatus::Kind::Unknown, 0, std::strerror(errno)};
    }
    if (!S_ISREG(st.st_mode))
        return {FileStatus::Kind::Other, 0, {}};
    return {FileStatus::Kind::Regular, static_cast<std::uint64_t>(st.st_size), {}};
}

std::string WhyNotReadable(const std::string& path) {
    return ::access(path.c_str(), R_OK) == 0 ? std::string() : std::strerror(errno);
}

bool NameExists(const std::string& path) {
    struct stat st {};
    // lstat does not follow a final link, so a link whose target is gone still counts as a name in
    // use, though StatusOf finds nothing there.
    return ::lstat(path.c_str(), &st) == 0;
}

bool IsPathDelimiter(unsigned char b) { return b == '/'; }

FolderReader::FolderReader(const std::string& folder) : handle_(::opendir(folder_path(folder))) {}

FolderReader::~FolderReader() {
    if (handle_ != nullptr)
        ::closedir(static_cast<DIR*>(handle_));
}

bool FolderReader::Next(std::string_view& name, EntryKind& kind) {
    if (handle_ == nullptr)
        return false;
    for (;;) {
        // readdir returns null both at the end and on failure; clearing errno first lets error_
        // tell them apart, 0 being the plain end.
        errno = 0;
        const dirent* entry = ::readdir(static_cast<DIR*>(handle_));
        if (entry == nullptr) {
            error_ = errno;
            return false;
        }
        // A view into the directory stream's entry, not a copy: it must be used or copied before
        // the next call.
        name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        switch (entry->d_type) {
        case DT_DIR:
            kind = EntryKind::Folder;
            break;
        case DT_REG:
            kind = EntryKind::Regular;
            break;
        case DT_LNK:
            kind = EntryKind::Link;
            break;
        case DT_UNKNOWN:
            kind = EntryKind::Unknown;
            break;
        default:
            kind = EntryKind::Other;
            break;
        }
        return true;
    }
}

std::uint64_t FolderReader::SizeHint() const {
    struct stat st {};
    if (handle_ == nullptr || ::fstat(::dirfd(static_cast<DIR*>(handle_)), &st) != 0 ||
        st.st_size < 0)
        return 0;
    return static_cast<std::uint64_t>(st.st_size);
}

} // namespace host
