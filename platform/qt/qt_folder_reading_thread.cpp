/*
 * Serves folder requests one at a time on the reading thread. The loop takes a request under the
 * lock, reads without it, and publishes the listing only if no newer request came. Requests made
 * during a read replace one another, so just the last is read next.
 */
#include "qt/qt_folder_reading_thread.h"

#include "qt/qt_open_dialog.h"

namespace host {

namespace {

std::function<void(const std::string&, const std::function<bool()>&)>& before_folder_read() {
    static std::function<void(const std::string&, const std::function<bool()>&)> hook;
    return hook;
}

} // namespace

void SetBeforeFolderRead(
    std::function<void(const std::string& folder, const std::function<bool()>& abandoned)> hook) {
    before_folder_read() = std::move(hook);
}

void open_dialog::FolderReadingThread::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return ending_ || pending_.has_value(); });
        if (ending_)
            return;
        const std::uint64_t request = requested_;
        const std::string folder = *std::exchange(pending_, std::nullopt);
        std::vector<std::string> patterns = std::move(pending_patterns_);
        lock.unlock();
        // Runs without the lock, hence the atomic; requests count from 1, so the destructor's 0
        // abandons any.
        const std::function<bool()> abandoned = [this, request] { return newest_ != request; };
        if (before_folder_read())
            before_folder_read()(folder, abandoned);
        std::optional<Listing> listing = ReadFolder(folder, abandoned);
        if (listing) {
            listing->has_parent = folder != "/";
            listing->ShowUnder(std::move(patterns));
        }
        lock.lock();
        // Asked again under the lock, as a request may arrive after the read's last check.
        if (!listing || requested_ != request || ending_)
            continue;
        done_ = std::move(listing);
        // Unlocked first, so that ready_() could call Take() without deadlock.
        lock.unlock();
        wake_.notify_all();
        ready_();
        lock.lock();
    }
}

} // namespace host
