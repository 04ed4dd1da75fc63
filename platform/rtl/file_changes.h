// Which of some files have changed on disk, as the kernel tells of their
// folders (inotify). The folders are watched rather than the files: a file
// replaced by a rename is another file under the old name. Watching reads.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

namespace host {

class FileChanges {
public:
    FileChanges();
    ~FileChanges();
    FileChanges(const FileChanges&) = delete;
    FileChanges& operator=(const FileChanges&) = delete;

    // Readable when the kernel has something to tell; -1 when it offers no
    // watch (too many instances, or none at all).
    int Descriptor() const { return fd_; }
    // These files from now on, in place of those before.
    void Watch(const std::vector<std::string>& paths);
    // Reads what the kernel has told, without waiting. True when a watched
    // file was written, made, removed, renamed or given other attributes,
    // when its folder went, or when the kernel lost count of what happened.
    bool TakeChanges();

private:
    int fd_;
    std::vector<std::string> paths_;
    // The names watched in each folder, by its watch descriptor.
    std::map<int, std::set<std::string, std::less<>>> names_;
};

} // namespace host
