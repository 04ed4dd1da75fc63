// Folders of many pairs for the benchmarks, cheap to make: one pair on
// disk, linked under every name.
#pragma once

#include "pair_writer.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace bench {

namespace fs = std::filesystem;

inline std::string name_of(int i) {
    char name[16];
    std::snprintf(name, sizeof name, "p%05d", i);
    return name;
}

// One pair on disk, linked under many names: the folder is what counts. A
// file takes at most 65,000 links on ext4, so a new one every 50,000.
class Linker {
public:
    explicit Linker(fs::path dir) : dir_(std::move(dir)) {}
    // A pair; without colours, its pixel file alone; cut, with a pixel file
    // of 100 bytes.
    void Link(const fs::path& to, bool colours, bool cut = false) {
        if (links_++ % 50000 == 0) {
            ++master_;
            pairfile::WritePair(
                master(""), [](int x, int y) { return (x * 3 + y) & 0xFF; },
                std::vector<unsigned>(256, 0x03E0));
            pairfile::WriteBytes(master(".short"), std::vector<unsigned char>(100, 1));
        }
        fs::create_hard_link(master(cut ? ".short" : ".cg"), to.string() + ".cg");
        if (colours)
            fs::create_hard_link(master(".cl"), to.string() + ".cl");
    }

private:
    std::string master(const char* ext) const {
        return (dir_ / ("master" + std::to_string(master_))).string() + ext;
    }
    fs::path dir_;
    long links_ = 0;
    int master_ = 0;
};

} // namespace bench
