// How far a long run is, on a terminal's stderr: one line rewritten in place.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

namespace cgcl {

class Progress {
public:
    // "cgcl: <done> <done> of <total>"; shown only for 50 items or more, and
    // only when stderr is a terminal.
    Progress(std::size_t total, std::string done);
    ~Progress() { Clear(); }
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;
    // At most ten times a second, and always for the last.
    void Step(std::size_t done);
    // Takes the line away, before a message and at the latest at the end.
    void Clear();

private:
    std::size_t total_;
    std::string done_;
    bool shown_;
    bool on_screen_ = false;
    std::chrono::steady_clock::time_point last_{};
};

} // namespace cgcl
