// The Open dialog in a folder of many entries, on Qt's offscreen platform:
//
//   listed   the dialog opens on a name in the folder: how long until the
//            list shows the folder, and the longest the event loop was kept
//            from a timer meanwhile (what a key or a click would wait)
//   cancel   Escape comes while the folder is still being read: how long
//            until the dialog has gone and its reading has ended
//
//   dialog_bench [ENTRIES]   (600,000 unless given; rounds: 3)
//
// The goals: the event loop never waits 100 ms, and Cancel is answered
// within 100 ms.
#include "qt/qt_open_dialog.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kRounds = 3;
constexpr double kGoalMs = 100;

double ms_between(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

QDialog* open_dialog() {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    return dialog != nullptr && dialog->objectName() == "openDialog" ? dialog : nullptr;
}

bool listed(QDialog* dialog) {
    const auto* status = dialog->findChild<QLabel*>("folderStatus");
    return status == nullptr || !status->isVisible();
}

struct Round {
    double listed_ms = 0;
    double longest_wait_ms = 0;
    double cancel_ms = 0;
};

// The dialog on folder's first name; cancel_after_ms < 0 waits for the
// list, else Escape comes that long after the dialog opens.
Round run(const std::string& folder, double cancel_after_ms) {
    Round round;
    const Clock::time_point start = Clock::now();
    Clock::time_point last_tick = start, escape_sent{};
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const Clock::time_point now = Clock::now();
        round.longest_wait_ms = std::max(round.longest_wait_ms, ms_between(last_tick, now));
        last_tick = now;
        QDialog* dialog = open_dialog();
        if (dialog == nullptr || escape_sent != Clock::time_point{})
            return;
        if (cancel_after_ms < 0 && listed(dialog)) {
            round.listed_ms = ms_between(start, now);
            dialog->reject();
        } else if (cancel_after_ms >= 0 && ms_between(start, now) >= cancel_after_ms) {
            escape_sent = Clock::now();
            QApplication::postEvent(dialog->focusWidget() != nullptr ? dialog->focusWidget()
                                                                     : dialog,
                                    new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, {}));
        }
    });
    tick.start(5);
    host::RunQtOpenDialog({{{"Pixel files (*.cg)", {"*.cg"}}}, folder + "/p0000000.cg"});
    if (escape_sent != Clock::time_point{})
        round.cancel_ms = ms_between(escape_sent, Clock::now());
    return round;
}

} // namespace

int main(int argc, char** argv) {
    const long entries = argc > 1 ? std::atol(argv[1]) : 600000;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int qt_argc = 1;
    QApplication app(qt_argc, argv);

    const fs::path folder =
        fs::temp_directory_path() / ("dialog_bench." + std::to_string(getpid()));
    fs::create_directory(folder);
    std::printf("dialog: making %ld entries in %s\n", entries, folder.c_str());
    char name[32];
    for (long i = 0; i < entries; ++i) {
        std::snprintf(name, sizeof name, "/p%07ld.cg", i);
        const int fd = ::open((folder.string() + name).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd < 0) {
            std::perror(name);
            return 2;
        }
        ::close(fd);
    }

    bool ok = true;
    std::printf("  %-8s %12s %18s %12s\n", "round", "listed ms", "longest wait ms", "cancel ms");
    for (int r = 0; r < kRounds; ++r) {
        const Round shown = run(folder.string(), -1);
        const Round cancelled = run(folder.string(), 50);
        const double wait = std::max(shown.longest_wait_ms, cancelled.longest_wait_ms);
        std::printf("  %-8d %12.1f %18.1f %12.1f\n", r + 1, shown.listed_ms, wait,
                    cancelled.cancel_ms);
        ok = ok && wait < kGoalMs && cancelled.cancel_ms < kGoalMs;
    }
    std::printf("%s  the event loop never waits %.0f ms, and Cancel is answered within %.0f ms\n",
                ok ? "PASS" : "FAIL", kGoalMs, kGoalMs);
    fs::remove_all(folder);
    return ok ? 0 : 1;
}
