// Which of some files have changed on disk, as the kernel tells (inotify).
// Each file is watched for what is written to it, and its folder only for
// names that come and go, so that writes to other files of the folder never
// wake the viewer: a file replaced by a rename is another file under the old
// name, and is watched again. A folder that goes is waited for in the nearest
// folder that is still there; a symbolic link is followed to what it names,
// and that is watched as well. Watching reads.
#pragma once

#include "rtl/file_system.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace host {

class FileChanges {
public:
    // inotify_add_watch, or a stand-in that fails as the system can.
    using AddWatch = int (*)(int fd, const char* path, std::uint32_t mask);

    explicit FileChanges(AddWatch add_watch = nullptr);
    ~FileChanges();
    FileChanges(const FileChanges&) = delete;
    FileChanges& operator=(const FileChanges&) = delete;

    // Readable when the kernel has something to tell (or the mounts have
    // changed); -1 when it offers no watch at all, and on Windows.
    int Descriptor() const;
    // On Windows, an event that is set when the system has something to
    // tell, for a wait on handles; null elsewhere.
    void* Event() const;
    // These files from now on, in place of those before. A path that ends
    // in the folder delimiter (or is empty, for the working folder) stands
    // for the names of that folder: any of them made, removed or renamed.
    void Watch(const std::vector<std::string>& paths);
    // Reads what the kernel has told, without waiting. True when a watched
    // file was written, made, removed, renamed or given other attributes,
    // when a folder on its way went or came back (a file system mounted over
    // it among them), or when the kernel lost count of what happened.
    bool TakeChanges();
    // Why some of the files are not watched, in a few words ("too many
    // inotify watches"); empty when all are.
    const std::string& Trouble() const { return trouble_; }

private:
    // One watch the kernel holds: a file for its contents, a folder for the
    // names in it that are watched (or that lead to a folder that is not
    // there), or both when they are one inode.
    struct Spot {
        std::string path;
        std::uint32_t mask = 0;
        FileIdentity identity;
        bool contents = false;
        std::set<std::string, std::less<>> names;
        // Every name of the folder, for a path that stands for them.
        bool every_name = false;
        // Folders on the way to a watched name that are not there.
        std::set<std::string, std::less<>> awaited;
    };

    // Makes the watches the files need now, and ends those they do not.
    void rewatch();
    int add(std::map<int, Spot>& spots, const std::string& path, std::uint32_t mask);
    void watch_name(std::map<int, Spot>& spots, std::string folder, std::string name);
    // Whether a path watched names another inode now.
    bool moved_on() const;
    void fail(int error);

    // What the system keeps where it is not a descriptor (win32/).
    struct System;
    std::unique_ptr<System> system_;

    AddWatch add_watch_;
    int fd_;
    int mounts_ = -1;
    int poll_ = -1;
    std::vector<std::string> paths_;
    std::map<int, Spot> spots_; // by watch descriptor
    std::string trouble_;
};

} // namespace host
