// Outputs of one run that may be one file: spellings of a path that differ
// only in case, the folder's or the name's, where the folder written into
// does not tell upper from lower case (FAT, exFAT).
#pragma once

#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace cgcl {

// The outputs this run has given their names, to find the ones a new output
// may be another spelling of.
class WrittenNames {
public:
    // Why the output name in folder, to be written from pair, is a file this
    // run wrote already under another spelling; nothing where the folder
    // tells them apart.
    std::string SameFileAs(const std::string& folder, const std::string& name,
                           const std::string& pair) const;
    void Add(const std::string& folder, const std::string& name, const std::string& pair);

    // Alike for the outputs that may be one file: the folder and the name as
    // a file system that ignores case might see them, each character in lower
    // case as far as the C library knows Unicode. Only a guide to which names
    // to ask the file system about; it decides.
    static std::string Key(const std::string& folder, const std::string& name);

private:
    struct Written {
        std::string folder;
        std::string name;
        std::string pair; // what it was written from
    };
    std::vector<Written> spellings_of(const std::string& folder, const std::string& name) const;

    mutable std::mutex mutex_;
    std::unordered_multimap<std::string, Written> by_key_;
};

} // namespace cgcl
