// What the operating system tells of files and folders, in the layer's own
// words: the one file of each system (posix/, win32/) says how it asks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace host {

// Which file a name leads to: two names of one file have one identity.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t file = 0;
    bool operator==(const FileIdentity&) const = default;
};

// A folder as it was last changed: which folder it is, and when a name in it
// last came or went, in nanoseconds since 1970 on FileClockNow's clock.
struct FolderStamp {
    FileIdentity identity;
    std::int64_t modified = 0;
    bool operator==(const FolderStamp&) const = default;
};

// folder "" is the current one; nothing when the system tells nothing of it.
std::optional<FolderStamp> StampOf(const std::string& folder);

// A file as it was last written: which file, how long, and when its contents
// and its status last changed, in nanoseconds since 1970 (changed is 0 where
// the system keeps no such time). Two stamps alike say nothing was written
// in between unless the times are too coarse to tell: see kSettledNanoseconds.
struct FileStamp {
    FileIdentity identity;
    std::uint64_t size = 0;
    std::int64_t modified = 0;
    std::int64_t changed = 0;
    bool operator==(const FileStamp&) const = default;
};

// Links followed; nothing when path names no file the system tells of.
std::optional<FileStamp> FileStampOf(const std::string& path);

// How long after a time a file or folder was stamped with a change may still
// keep that stamp: FAT keeps times to 2 seconds, FUSE caches them, and other
// systems tick in milliseconds. A stamp this close to when it was read
// vouches for nothing.
constexpr std::int64_t kSettledNanoseconds = 2'000'000'000;

// Now on the clock the file system stamps its times with (the wall clock,
// not a monotonic one), in nanoseconds since 1970.
std::int64_t FileClockNow();

// What a path names, links followed.
struct FileStatus {
    enum class Kind {
        Missing, // nothing has the name
        Unknown, // the system could not tell; why says why
        Other,   // a folder, device, FIFO or socket
        Regular,
    };
    Kind kind = Kind::Missing;
    std::uint64_t size = 0; // of a regular file
    std::string why;        // the system's words, for Unknown
};
FileStatus StatusOf(const std::string& path);

// Empty when this process may read path; else why not, in the system's words.
std::string WhyNotReadable(const std::string& path);

// Whether something has this name, a link counted as itself.
bool NameExists(const std::string& path);

// Whether b separates the folders of a path on this system.
bool IsPathDelimiter(unsigned char b);

// An entry's type as the folder's listing tells it, without a query of its own.
enum class EntryKind : unsigned char { Unknown, Folder, Regular, Link, Other };

// The entries of one folder, one at a time, "." and ".." left out.
class FolderReader {
public:
    // folder "" is the current one.
    explicit FolderReader(const std::string& folder);
    ~FolderReader();
    FolderReader(const FolderReader&) = delete;
    FolderReader& operator=(const FolderReader&) = delete;

    // False, with errno set, when the folder cannot be read.
    bool IsOpen() const { return handle_ != nullptr; }
    // The next entry, its name valid until the next call; false at the end,
    // and then Failed tells whether the folder could not be read to it.
    bool Next(std::string_view& name, EntryKind& kind);
    // The errno of a read that stopped short, 0 at a true end.
    int Failed() const { return error_; }
    // About how many bytes the folder's names take; 0 when the system does
    // not say. A hint for buffers, never a limit.
    std::uint64_t SizeHint() const;

private:
    void* handle_ = nullptr;
    int error_ = 0;
};

} // namespace host
