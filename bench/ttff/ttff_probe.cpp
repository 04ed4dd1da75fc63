// Time to first frame: starts a command and waits until an exact copy of the
// expected picture shows up in a window it maps, then reports the elapsed time
// and the command's peak resident memory up to that moment.
//
//   ttff_probe [--timeout SEC] [--fail-shot OUT.ppm] --expect EXPECTED.ppm -- COMMAND ARGS...
//
// Prints "ms=<float> hwm_kb=<int>". Exits 1 on timeout, 3 if the command
// exits first, 2 on bad usage or setup.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Once filled, px holds width * height pixels row by row, top row first. A width of 0 means that
// nothing has been stored yet.
struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint32_t> px; // 0x00RRGGBB
};

// The monotonic clock is not moved by changes to the wall clock. Its zero is arbitrary, so only
// differences between two calls mean something.
double now_ms() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// PPM headers may carry comments between any two fields.
bool read_ppm_int(std::ifstream& in, int& value) {
    // Peeks rather than reads, so that the first digit is still there for the extraction at the
    // end. A comment is dropped through its newline.
    for (;;) {
        int c = in.peek();
        if (c == '#') {
            std::string skip;
            std::getline(in, skip);
        } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            in.get();
        } else {
            break;
        }
    }
    return static_cast<bool>(in >> value);
}

// Accepts only a maximum of 255, which makes each sample one byte. On failure pic may already hold
// a size without pixels, so the caller must not use it.
bool read_ppm(const char* path, Picture& pic) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxval = 0;
    if (!(in >> magic) || magic != "P6" || !read_ppm_int(in, pic.width) ||
        !read_ppm_int(in, pic.height) || !read_ppm_int(in, maxval) || maxval != 255 ||
        pic.width <= 0 || pic.height <= 0)
        return false;
    // Takes one byte and no more: a first sample of 10 or 32 looks like whitespace and would be
    // lost if all of it were skipped.
    in.get(); // the single whitespace before the raster
    std::vector<unsigned char> raw(std::size_t(pic.width) * pic.height * 3);
    if (!in.read(reinterpret_cast<char*>(raw.data()), std::streamsize(raw.size())))
        return false;
    pic.px.resize(std::size_t(pic.width) * pic.height);
    for (std::size_t i = 0; i < pic.px.size(); ++i)
        pic.px[i] =
            std::uint32_t(raw[3 * i]) << 16 | std::uint32_t(raw[3 * i + 1]) << 8 | raw[3 * i + 2];
    return true;
}

void write_ppm(const char* path, const Picture& pic) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << pic.width << ' ' << pic.height << "\n255\n";
    for (const auto p : pic.px) {
        const char c[3] = {char(p >> 16), char(p >> 8), char(p)};
        out.write(c, 3);
    }
}

// Windows vanish and move while we look at them; such errors are expected
// and only mean "try again next poll".
int ignore_x_error(Display*, XErrorEvent*) { return 0; }

int mask_shift(unsigned long mask) {
    int s = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++s;
    }
    return s;
}

int mask_bits(unsigned long mask) {
    int n = 0;
    for (; mask; mask >>= 1)
        n += int(mask & 1);
    return n;
}

// Brings a channel of any depth to 8 bits. Narrow ones are scaled so that full stays full: with 5
// bits, 31 becomes 255 and 16 becomes 16 * 255 / 31 = 131. Wider ones lose their low bits. An
// empty mask gives 0 and avoids the division by zero.
std::uint32_t channel(unsigned long pixel, unsigned long mask) {
    const unsigned long v = (pixel & mask) >> mask_shift(mask);
    const int bits = mask_bits(mask);
    if (bits >= 8)
        return std::uint32_t(v >> (bits - 8));
    return bits ? std::uint32_t(v * 255 / ((1ul << bits) - 1)) : 0;
}

// Grabs what the screen shows inside the window. Reading the root instead of
// the window keeps the pixel format fixed whatever visual the client chose.
bool grab(Display* d, Window root, Window w, int screen_w, int screen_h, Picture& out) {
    XWindowAttributes wa;
    if (!XGetWindowAttributes(d, w, &wa) || wa.map_state != IsViewable)
        return false;
    int rx = 0, ry = 0;
    Window child;
    // The position in the attributes is relative to the parent, which may be a window manager's
    // frame, so the root position has to be asked for.
    if (!XTranslateCoordinates(d, w, root, 0, 0, &rx, &ry, &child))
        return false;
    // XGetImage fails if the rectangle leaves the root, so the window is clipped to the screen.
    // One 200 wide at x = -20 gives x0 = 0 and x1 = 180, hence 180 columns.
    const int x0 = std::max(rx, 0), y0 = std::max(ry, 0);
    const int x1 = std::min(rx + wa.width, screen_w), y1 = std::min(ry + wa.height, screen_h);
    if (x1 <= x0 || y1 <= y0)
        return false;
    XImage* img =
        XGetImage(d, root, x0, y0, unsigned(x1 - x0), unsigned(y1 - y0), AllPlanes, ZPixmap);
    if (!img)
        return false;
    out.width = img->width;
    out.height = img->height;
    out.px.resize(std::size_t(out.width) * out.height);
    // When the server's pixels already have the layout of px in this machine's byte order, whole
    // rows can be copied. The unused top byte is then cleared, because contains compares all four
    // bytes. Other formats go pixel by pixel through channel.
    const bool fast =
        img->bits_per_pixel == 32 && img->red_mask == 0xff0000 && img->green_mask == 0xff00 &&
        img->blue_mask == 0xff &&
        img->byte_order == (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? LSBFirst : MSBFirst);
    for (int y = 0; y < out.height; ++y) {
        std::uint32_t* dst = &out.px[std::size_t(y) * out.width];
        if (fast) {
            std::memcpy(dst, img->data + std::size_t(y) * img->bytes_per_line,
                        std::size_t(out.width) * 4);
            for (int x = 0; x < out.width; ++x)
                dst[x] &= 0xffffff;
        } else {
            for (int x = 0; x < out.width; ++x) {
                const unsigned long p = XGetPixel(img, x, y);
                dst[x] = channel(p, img->red_mask) << 16 | channel(p, img->green_mask) << 8 |
                         channel(p, img->blue_mask);
            }
        }
    }
    XDestroyImage(img);
    return true;
}

// Exact match at any offset: viewers centre the picture or put it below bars.
bool contains(const Picture& hay, const Picture& needle) {
    // Tries each offset where the needle fits: a 176x80 picture in a 237x141 grab has 62 by 62 of
    // them. A needle larger than the grab never enters the loops. The needle must not be empty,
    // which read_ppm ensures.
    const std::size_t row_bytes = std::size_t(needle.width) * 4;
    for (int y = 0; y + needle.height <= hay.height; ++y) {
        const std::uint32_t* row = &hay.px[std::size_t(y) * hay.width];
        for (int x = 0; x + needle.width <= hay.width; ++x) {
            // Comparing one pixel first rejects most offsets without a memcmp call.
            if (row[x] != needle.px[0] || std::memcmp(row + x, needle.px.data(), row_bytes) != 0)
                continue;
            // Row 0 has just matched, so the count starts at 1.
            int r = 1;
            while (r < needle.height &&
                   std::memcmp(&hay.px[std::size_t(y + r) * hay.width + x],
                               &needle.px[std::size_t(r) * needle.width], row_bytes) == 0)
                ++r;
            if (r == needle.height)
                return true;
        }
    }
    return false;
}

// Returns the kernel's peak resident size for the process in kB, or -1 if the line is absent, as
// it is once the process has ended. It must therefore run before stop_child.
long vm_hwm_kb(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

// Asks politely, checks every 2 ms for up to half a second, then kills. Each path reaps the child.
// The pid must not have been reaped before, or it could belong to another process by now; main
// returns as soon as its own waitpid succeeds.
void stop_child(pid_t pid) {
    kill(pid, SIGTERM);
    const double deadline = now_ms() + 500;
    while (now_ms() < deadline) {
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        usleep(2000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

int usage(const char* argv0) {
    std::fprintf(stderr,
                 "usage: %s [--timeout SEC] [--fail-shot OUT.ppm] --expect EXPECTED.ppm -- COMMAND "
                 "ARGS...\n",
                 argv0);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    const char* expect_path = nullptr;
    const char* fail_shot = nullptr;
    double timeout_ms = 10000;
    int i = 1;
    for (; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--") {
            ++i;
            break;
        }
        // Every option takes a value, so a last word without one is a usage error.
        if (i + 1 >= argc)
            return usage(argv[0]);
        if (a == "--expect")
            expect_path = argv[++i];
        else if (a == "--timeout")
            timeout_ms = std::atof(argv[++i]) * 1000;
        else if (a == "--fail-shot")
            fail_shot = argv[++i];
        else
            return usage(argv[0]);
    }
    // Without a "--" the loop runs to argc, so a missing separator and a missing command both end
    // here.
    if (!expect_path || i >= argc)
        return usage(argv[0]);
    // argv ends with a null pointer, so its tail already has the form execvp needs.
    char** command = argv + i;

    Picture expected;
    if (!read_ppm(expect_path, expected)) {
        std::fprintf(stderr, "ttff_probe: cannot read P6 picture %s\n", expect_path);
        return 2;
    }

    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "ttff_probe: cannot open display %s\n", XDisplayName(nullptr));
        return 2;
    }
    // Keeps the probe's X connection from staying open in the command after exec.
    fcntl(ConnectionNumber(d), F_SETFD, FD_CLOEXEC);
    // Xlib's default handler ends the process, so a window destroyed between its MapNotify and its
    // grab would end the measurement.
    XSetErrorHandler(ignore_x_error);
    const Window root = DefaultRootWindow(d);
    const int screen_w = DisplayWidth(d, DefaultScreen(d)),
              screen_h = DisplayHeight(d, DefaultScreen(d));
    // Reports maps, unmaps and destructions of the root's direct children. If a window manager
    // wraps the client in a frame, the frame is what gets listed, and grabbing its area includes
    // the client.
    XSelectInput(d, root, SubstructureNotifyMask);
    XSync(d, False); // the selection must be in force before the child can map

    // Taken before fork, so process creation and program loading count towards the result.
    const double start = now_ms();
    const pid_t pid = fork();
    if (pid < 0) {
        std::perror("ttff_probe: fork");
        return 2;
    }
    if (pid == 0) {
        dup2(2, 1); // our stdout carries only the result line
        execvp(command[0], command);
        std::fprintf(stderr, "ttff_probe: cannot run %s: %s\n", command[0], std::strerror(errno));
        // _exit skips the exit handlers and stdio buffers inherited from the parent. The parent
        // then sees status 127 and returns 3.
        _exit(127);
    }

    std::vector<Window> windows; // top-level windows mapped since the start
    Picture shot;
    int status = 0;
    for (;;) {
        while (XPending(d)) {
            XEvent ev;
            XNextEvent(d, &ev);
            if (ev.type == MapNotify && ev.xmap.event == root) {
                // A window can be mapped again while still listed; a second entry would only
                // double the grabs.
                if (std::find(windows.begin(), windows.end(), ev.xmap.window) == windows.end())
                    windows.push_back(ev.xmap.window);
            } else if ((ev.type == UnmapNotify && ev.xunmap.event == root) ||
                       ev.type == DestroyNotify) {
                const Window gone =
                    ev.type == UnmapNotify ? ev.xunmap.window : ev.xdestroywindow.window;
                windows.erase(std::remove(windows.begin(), windows.end(), gone), windows.end());
            }
        }

        for (const Window w : windows) {
            if (!grab(d, root, w, screen_w, screen_h, shot) || !contains(shot, expected))
                continue;
            // The time is taken before the memory is read and the child stopped, so neither adds
            // to it.
            const double ms = now_ms() - start;
            const long hwm = vm_hwm_kb(pid);
            stop_child(pid);
            std::printf("ms=%.3f hwm_kb=%ld\n", ms, hwm);
            return 0;
        }

        // Checked after the grabs, so a picture still on screen wins over an exit. The child is
        // reaped here and needs no stop_child. Death by signal is reported as 128 plus its number,
        // for example 139 for signal 11.
        if (waitpid(pid, &status, WNOHANG) == pid) {
            std::fprintf(stderr, "ttff_probe: %s exited (status %d) before showing the picture\n",
                         command[0],
                         WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
            return 3;
        }
        if (now_ms() - start > timeout_ms) {
            std::fprintf(
                stderr,
                "ttff_probe: timeout after %.0f ms; %zu window(s) mapped, last grab %dx%d\n",
                timeout_ms, windows.size(), shot.width, shot.height);
            // shot keeps the last successful grab, even if its window has gone since. Its width is
            // 0 if no grab ever succeeded.
            if (fail_shot && shot.width > 0)
                write_ppm(fail_shot, shot);
            stop_child(pid);
            return 1;
        }
        // Wake early for a map, otherwise look again in about a millisecond.
        pollfd pfd{ConnectionNumber(d), POLLIN, 0};
        // Drawing sends the probe no event, so the wait has to be short. The result is ignored
        // since a new event and a timeout both lead to another round.
        poll(&pfd, 1, 1);
    }
}
