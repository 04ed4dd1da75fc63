// append FILE RATE SECONDS: appends ten bytes to FILE RATE times a second
// (0: as fast as it goes) for SECONDS, through one descriptor, as a log is
// written; prints how many appends it made.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace {

long long nanoseconds(const timespec& t) { return t.tv_sec * 1000000000LL + t.tv_nsec; }

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: append FILE RATE SECONDS\n");
        return 2;
    }
    const long rate = std::atol(argv[2]);
    const double seconds = std::atof(argv[3]);
    const int fd = ::open(argv[1], O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        std::perror(argv[1]);
        return 1;
    }
    timespec start;
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    const long long end = nanoseconds(start) + static_cast<long long>(seconds * 1e9);
    long long appends = 0;
    for (;;) {
        timespec now;
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        if (nanoseconds(now) >= end)
            break;
        if (rate > 0) {
            // Paced from the start, so that a late wake-up does not slow the rate.
            const long long at = nanoseconds(start) + appends * 1000000000LL / rate;
            const timespec when{static_cast<time_t>(at / 1000000000LL), at % 1000000000LL};
            while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &when, nullptr) == EINTR) {
            }
        }
        if (::write(fd, "0123456789", 10) != 10) {
            std::perror(argv[1]);
            return 1;
        }
        ++appends;
    }
    ::close(fd);
    std::printf("%lld\n", appends);
    return 0;
}
