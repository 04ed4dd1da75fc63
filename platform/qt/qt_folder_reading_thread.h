// The Open dialog's reading of folders, on a thread of its own.
#pragma once

#include "qt/qt_folder_listing.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace host::open_dialog {

// Reads folders on a thread of its own, so that a folder of many entries
// keeps no key or click waiting. Only the newest request counts: it
// abandons the read under way, and so does the reader's end, which waits
// for no more than the entry being read.
class FolderReadingThread {
public:
    // ready is called on the reading thread once a listing can be taken.
    explicit FolderReadingThread(std::function<void()> ready)
        : ready_(std::move(ready)), thread_([this] { run(); }) {}

    ~FolderReadingThread() {
        {
            const std::lock_guard lock(mutex_);
            ending_ = true;
            newest_ = 0;
        }
        wake_.notify_all();
        thread_.join();
    }

    FolderReadingThread(const FolderReadingThread&) = delete;
    FolderReadingThread& operator=(const FolderReadingThread&) = delete;

    // The rows shown under patterns come with the entries.
    void Read(std::string folder, std::vector<std::string> patterns) {
        {
            const std::lock_guard lock(mutex_);
            pending_ = std::move(folder);
            pending_patterns_ = std::move(patterns);
            newest_ = ++requested_;
            done_.reset();
        }
        wake_.notify_all();
    }

    // The newest request's listing, if it is there within patience.
    std::optional<Listing> Take(std::chrono::milliseconds patience) {
        std::unique_lock lock(mutex_);
        wake_.wait_for(lock, patience, [this] { return done_.has_value(); });
        return std::exchange(done_, std::nullopt);
    }

private:
    void run();

    const std::function<void()> ready_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<std::string> pending_;
    std::vector<std::string> pending_patterns_;
    std::optional<Listing> done_;
    std::uint64_t requested_ = 0;
    std::atomic<std::uint64_t> newest_ = 0; // 0 once the reader ends
    bool ending_ = false;
    std::thread thread_; // last: it starts once the rest is there
};

} // namespace host::open_dialog
