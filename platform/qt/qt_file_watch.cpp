/*
 * Watches files and calls back once their changes have settled. A report wakes the notifier, which
 * stamps the change in quiet_ and arms the timer; on timeout quiet_ decides whether the call is
 * made or the timer is armed again. Watch takes a new list and drops a call still waiting.
 */
#include "qt/qt_file_watch.h"

#include "rtl/file_changes.h"

#include <algorithm>

#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QTimer>

namespace host {

namespace {

// The kernel's reports come through a socket notifier and go to the quiet
// time, which a single-shot timer wakes when it falls due.
class QtFileWatch final : public FileWatch {
public:
    explicit QtFileWatch(std::function<void()> changed) {
        // now() reads this clock, and elapsed() means nothing before start().
        clock_.start();
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, [this, changed = std::move(changed)] {
            if (quiet_.Take(now()))
                changed();
            else
                arm();
        });
        // With no descriptor there is no notifier, so nothing arms the timer and changed is not
        // called.
        if (changes_.Descriptor() < 0)
            return;
        notifier_ = std::make_unique<QSocketNotifier>(changes_.Descriptor(), QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
            if (changes_.TakeChanges()) {
                quiet_.Changed(now());
                arm();
            }
        });
    }
    void Watch(const std::vector<std::string>& paths) override {
        changes_.Watch(paths);
        quiet_.Clear();
        timer_.stop();
    }
    std::string Trouble() const override { return changes_.Trouble(); }

private:
    long now() const { return static_cast<long>(clock_.elapsed()); }
    void arm() {
        // A due time already past gives 0, not a negative interval: due 500 at 530 fires on the
        // next pass.
        if (const std::optional<long> due = quiet_.Due())
            timer_.start(static_cast<int>(std::max(*due - now(), 0L)));
    }

    FileChanges changes_;
    std::unique_ptr<QSocketNotifier> notifier_;
    QuietTime quiet_;
    QElapsedTimer clock_;
    QTimer timer_;
};

} // namespace

std::unique_ptr<FileWatch> CreateQtFileWatch(std::function<void()> changed) {
    return std::make_unique<QtFileWatch>(std::move(changed));
}

} // namespace host
