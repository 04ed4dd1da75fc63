#include "qt/qt_idle_call.h"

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

} // namespace

std::unique_ptr<IdleCall> CreateQtIdleCall(std::function<void()> call) {
    return std::make_unique<QtIdleCall>(std::move(call));
}

} // namespace host
