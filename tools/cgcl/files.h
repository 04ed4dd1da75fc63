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
    // Renames it to path. Without replace, a file already there is kept and
    // this fails; a file that is replaced is only ever swapped for a complete
    // one that has reached the disk.
    bool Commit(bool replace, std::string& error);

private:
    std::string temporary_name() const;
    bool link_unnamed(const std::string& name);

    std::string path_;
    std::string temporary_; // the file's name until it is committed, if it has one
    int fd_ = -1;
    bool unnamed_ = false; // made with O_TMPFILE
};

// Whether anything, even a dangling link, has this name.
bool Exists(const std::string& path);

} // namespace cgcl
