// The physical floor: one plain X window and one XPutImage, nothing else.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "pair.h"

namespace {

// Scales an 8-bit channel into whatever bits the visual's mask covers.
unsigned long place(std::uint32_t v8, unsigned long mask) {
    int shift = 0, bits = 0;
    // Finds the lowest set bit of the mask, then the length of the run of ones from there. A mask
    // of 0xf800 gives shift 11 and bits 5, so 0xff becomes 31 and lands as 0xf800. A zero mask
    // skips the loop, which would otherwise never end, and yields 0.
    while (mask && !(mask >> shift & 1))
        ++shift;
    // The width test comes first because shifting by the full width of the type is undefined.
    while (shift + bits < int(sizeof mask * 8) && (mask >> (shift + bits) & 1))
        ++bits;
    const unsigned long v = bits >= 8 ? v8 << (bits - 8) : v8 >> (8 - bits);
    return v << shift & mask;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s PAIR.cg\n", argv[0]);
        return 2;
    }
    std::string error;
    const auto rgb = ttff::load_pair(argv[1], &error);
    if (rgb.empty()) {
        std::fprintf(stderr, "minimal_xlib: %s\n", error.c_str());
        return 1;
    }

    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "minimal_xlib: cannot open display\n");
        return 1;
    }
    const int screen = DefaultScreen(d);
    Visual* visual = DefaultVisual(d, screen);
    const int depth = DefaultDepth(d, screen);

    // A simple window inherits depth and visual from the root, which match the defaults the image
    // is built with, as XPutImage requires.
    const Window w = XCreateSimpleWindow(d, RootWindow(d, screen), 0, 0, 237, 141, 0,
                                         BlackPixel(d, screen), WhitePixel(d, screen));
    const std::string title = std::string("vavaVA - ") + argv[1];
    XStoreName(d, w, title.c_str());
    Atom wm_delete = XInternAtom(d, "WM_DELETE_WINDOW", False);
    // With this protocol set, closing the window arrives as a ClientMessage, so the loop below can
    // leave and clean up.
    XSetWMProtocols(d, w, &wm_delete, 1);
    XSelectInput(d, w, ExposureMask);

    XImage* image = XCreateImage(d, visual, unsigned(depth), ZPixmap, 0, nullptr, ttff::kWidth,
                                 ttff::kHeight, 32, 0);
    // The stride is known only once Xlib has computed it from depth and padding. The buffer comes
    // from malloc because XDestroyImage releases it with free.
    image->data =
        static_cast<char*>(std::malloc(std::size_t(image->bytes_per_line) * ttff::kHeight));
    for (int y = 0; y < ttff::kHeight; ++y)
        for (int x = 0; x < ttff::kWidth; ++x) {
            const std::uint32_t p = rgb[std::size_t(y) * ttff::kWidth + x];
            XPutPixel(image, x, y,
                      place(p >> 16 & 0xff, visual->red_mask) |
                          place(p >> 8 & 0xff, visual->green_mask) |
                          place(p & 0xff, visual->blue_mask));
        }

    const GC gc = DefaultGC(d, screen);
    XMapWindow(d, w);
    for (;;) {
        XEvent ev;
        XNextEvent(d, &ev);
        // count is the number of Expose events still to follow, so a series causes one full
        // repaint.
        if (ev.type == Expose && ev.xexpose.count == 0) {
            XPutImage(d, w, gc, image, 0, 0, 0, 0, ttff::kWidth, ttff::kHeight);
        } else if (ev.type == ClientMessage && Atom(ev.xclient.data.l[0]) == wm_delete) {
            break;
        }
    }
    XDestroyImage(image);
    XCloseDisplay(d);
    return 0;
}
