#include "qt/qt_event_loop.h"

#include "rtl/file_changes.h"

#include <QSocketNotifier>
#include <QTimer>

namespace host {

namespace {

// A zero timer times out once the events waiting have been handled.
class QtIdleCall final : public IdleCall {
public:
    explicit QtIdleCall(std::function<void()> call) {
        timer_.setSingleShot(true);
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [call = std::move(call)] { call(); });
    }
    void Request() override {
        if (!timer_.isActive())
            timer_.start();
    }

private:
    QTimer timer_;
};

// The kernel's reports come through a socket notifier; each change that
// touches a watched file starts the quiet period again.
class QtFileWatch final : public FileWatch {
public:
    explicit QtFileWatch(std::function<void()> changed) {
        quiet_.setSingleShot(true);
        quiet_.setInterval(kFileQuietMilliseconds);
        QObject::connect(&quiet_, &QTimer::timeout, [changed = std::move(changed)] { changed(); });
        if (changes_.Descriptor() < 0)
            return;
        notifier_ = std::make_unique<QSocketNotifier>(changes_.Descriptor(), QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
            if (changes_.TakeChanges())
                quiet_.start();
        });
    }
    void Watch(const std::vector<std::string>& paths) override {
        changes_.Watch(paths);
        quiet_.stop();
    }

private:
    FileChanges changes_;
    std::unique_ptr<QSocketNotifier> notifier_;
    QTimer quiet_;
};

} // namespace

std::unique_ptr<IdleCall> CreateQtIdleCall(std::function<void()> call) {
    return std::make_unique<QtIdleCall>(std::move(call));
}

std::unique_ptr<FileWatch> CreateQtFileWatch(std::function<void()> changed) {
    return std::make_unique<QtFileWatch>(std::move(changed));
}

} // namespace host
