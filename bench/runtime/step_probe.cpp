// Presses a chord of keys in a running program's window and reports how long
// it takes until a given rectangle of that window shows another picture: the
// time from the press to the first frame on screen that answers it. Prints
// "<seconds>"; fails when nothing changes within the timeout.
//
//   step_probe TITLE X,Y,W,H TIMEOUT_S KEY [KEY...]
//
// KEYs are X key names (Control_L, minus, equal, KP_Add, 0, 9): all but the
// last go down first, the last one 50 ms later, and the time runs from that
// moment. The keys stay down at least 100 ms, so the program's polls see them,
// and go up in reverse order. The window is given the keyboard focus first (a
// bare X server has no window manager to do that).
#include "find_window.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

static double now() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

static int ignore_errors(Display*, XErrorEvent*) { return 0; }

// The rectangle's pixels, or an empty vector when the window cannot be read.
static std::vector<unsigned long> picture(Display* x, Window w, int rx, int ry, int rw, int rh) {
    std::vector<unsigned long> pixels;
    XImage* image = XGetImage(x, w, rx, ry, rw, rh, AllPlanes, ZPixmap);
    if (!image) return pixels;
    pixels.reserve(static_cast<std::size_t>(rw) * rh);
    for (int y = 0; y < rh; ++y)
        for (int xx = 0; xx < rw; ++xx) pixels.push_back(XGetPixel(image, xx, y) & 0xffffff);
    XDestroyImage(image);
    return pixels;
}

static void key(Display* x, KeyCode code, bool down) {
    XTestFakeKeyEvent(x, code, down ? True : False, CurrentTime);
    XFlush(x);
}

int main(int argc, char** argv) {
    int rx, ry, rw, rh;
    if (argc < 5 || std::sscanf(argv[2], "%d,%d,%d,%d", &rx, &ry, &rw, &rh) != 4 || rw <= 0 || rh <= 0) {
        std::fprintf(stderr, "usage: step_probe TITLE X,Y,W,H TIMEOUT_S KEY [KEY...]\n");
        return 2;
    }
    const double timeout = std::atof(argv[3]);
    Display* x = XOpenDisplay(nullptr);
    if (!x) {
        std::fprintf(stderr, "step_probe: no X display\n");
        return 2;
    }
    XSetErrorHandler(ignore_errors);
    int event_base, error_base, major, minor;
    if (!XTestQueryExtension(x, &event_base, &error_base, &major, &minor)) {
        std::fprintf(stderr, "step_probe: the X server has no XTEST\n");
        return 2;
    }
    std::vector<KeyCode> codes;
    for (int i = 4; i < argc; ++i) {
        const KeySym sym = XStringToKeysym(argv[i]);
        const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(x, sym);
        if (!code) {
            std::fprintf(stderr, "step_probe: no key %s\n", argv[i]);
            return 2;
        }
        codes.push_back(code);
    }
    const Window window = find_window(x, argv[1]);
    if (!window) {
        std::fprintf(stderr, "step_probe: no window titled %s\n", argv[1]);
        return 1;
    }
    XSetInputFocus(x, window, RevertToParent, CurrentTime);
    XSync(x, False);
    const std::vector<unsigned long> before = picture(x, window, rx, ry, rw, rh);
    if (before.empty()) {
        std::fprintf(stderr, "step_probe: the window cannot be read\n");
        return 1;
    }

    for (std::size_t i = 0; i + 1 < codes.size(); ++i) key(x, codes[i], true);
    if (codes.size() > 1) usleep(50000);
    key(x, codes.back(), true);
    const double pressed = now();
    double answered = -1;
    while (now() - pressed < timeout) {
        const std::vector<unsigned long> shown = picture(x, window, rx, ry, rw, rh);
        if (!shown.empty() && shown != before) {
            answered = now() - pressed;
            break;
        }
        usleep(500);
    }
    const double held = now() - pressed;
    if (held < 0.1) usleep(static_cast<useconds_t>((0.1 - held) * 1e6));
    for (std::size_t i = codes.size(); i-- > 0;) key(x, codes[i], false);
    XSync(x, False);
    XCloseDisplay(x);
    if (answered < 0) {
        std::fprintf(stderr, "step_probe: (%d, %d, %d x %d) did not change within %.1f s\n", rx, ry, rw, rh, timeout);
        return 1;
    }
    std::printf("%.4f\n", answered);
    return 0;
}
