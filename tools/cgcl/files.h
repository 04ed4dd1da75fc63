// Reading whole files, and writing them so that an interruption never leaves
// a truncated one: in full under a temporary name in the same folder, then
// renamed into place.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace cgcl {

// A regular file's bytes; anything larger than limit is refused unread.
std::optional<std::vector<unsigned char>> ReadRegularFile(const std::string& path,
                                                          std::size_t limit, std::string& error);

class StagedFile {
public:
    StagedFile() = default;
    ~StagedFile(); // removes the temporary file unless it was committed
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    // Writes bytes, all of them, to a new temporary file beside path.
    bool Write(const std::string& path, std::span<const unsigned char> bytes, std::string& error);
    // Writes more bytes after those of Write, for a file made as it goes.
    bool Append(std::span<const unsigned char> bytes, std::string& error);
    // Brings what was written to the disk, as a file that replaces another
    // must be before it takes the name; Commit then need not. For callers
    // that give names one at a time, so that the waits overlap.
    bool Sync(std::string& error);
    // Renames it to path. Without replace, a file already there is kept and
    // this fails; a file that is replaced is only ever swapped for a complete
    // one that has reached the disk, and only a regular file is replaced.
    bool Commit(bool replace, std::string& error);

private:
    std::string temporary_name() const;
    bool link_unnamed(const std::string& name);
    bool place_without_replacing();
    std::string taken() const; // why path_ cannot be had

    std::string path_;
    std::string temporary_; // the file's name until it is committed, if it has one
    int fd_ = -1;
    bool unnamed_ = false; // made with O_TMPFILE
    bool synced_ = false;
};

// An exclusive advisory lock (flock) on a folder while it is held; none where
// the folder cannot be opened or locked.
class FolderLock {
public:
    explicit FolderLock(const std::string& folder);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int fd_ = -1;
};

// Whether anything, even a dangling link, has this name.
bool Exists(const std::string& path);

// Why a file cannot be written to path: with replace, that what is there is
// no regular file; without, that anything is there. Nothing when it can be.
std::optional<std::string> Taken(const std::string& path, bool replace);

// Why what has this name must not be replaced: a folder, a link, a device, a
// FIFO or a socket. Nothing for a regular file, or for nothing there.
std::optional<std::string> NotReplaceable(const std::string& path);

// From now on SIGINT, SIGTERM and SIGHUP remove the temporary files and the
// reservations of the files in flight, then end the process with 128 + the
// signal's number. Call it before starting any other thread. SIGKILL can
// still leave a temporary, or for an instant an empty file at a final name.
void RemoveTemporariesOnSignals();

} // namespace cgcl
