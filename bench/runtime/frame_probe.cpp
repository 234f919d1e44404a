// Starts a program and reports how long it takes until its window shows a
// given colour inside a given rectangle: the moment its first real frame is on
// screen. Prints "<pid> <seconds>" and leaves the program running.
//
//   frame_probe TITLE R,G,B X,Y,W,H TIMEOUT_S -- COMMAND [ARGS...]
#include "find_window.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

static double now() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

static int ignore_errors(Display*, XErrorEvent*) { return 0; }

static bool shows_colour(Display* x, Window w, unsigned long pixel, int rx, int ry, int rw, int rh) {
    XImage* image = XGetImage(x, w, rx, ry, rw, rh, AllPlanes, ZPixmap);
    if (!image) return false;
    bool seen = false;
    for (int y = 0; y < rh && !seen; ++y)
        for (int xx = 0; xx < rw && !seen; ++xx) seen = (XGetPixel(image, xx, y) & 0xffffff) == pixel;
    XDestroyImage(image);
    return seen;
}

int main(int argc, char** argv) {
    int r, g, b, rx, ry, rw, rh;
    if (argc < 7 || std::strcmp(argv[5], "--") != 0 || std::sscanf(argv[2], "%d,%d,%d", &r, &g, &b) != 3 ||
        std::sscanf(argv[3], "%d,%d,%d,%d", &rx, &ry, &rw, &rh) != 4) {
        std::fprintf(stderr, "usage: frame_probe TITLE R,G,B X,Y,W,H TIMEOUT_S -- COMMAND [ARGS...]\n");
        return 2;
    }
    const char* title = argv[1];
    double timeout = std::atof(argv[4]);
    unsigned long pixel = (static_cast<unsigned long>(r) << 16) | (g << 8) | b;
    // A server that has just lost its last client resets and refuses connections for a moment.
    Display* x = XOpenDisplay(nullptr);
    for (int tries = 0; !x && tries < 50; ++tries) {
        usleep(100000);
        x = XOpenDisplay(nullptr);
    }
    if (!x) {
        std::fprintf(stderr, "frame_probe: no X display\n");
        return 2;
    }
    XSetErrorHandler(ignore_errors);

    double start = now();
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        execvp(argv[6], argv + 6);
        _exit(127);
    }
    Window window = 0;
    while (now() - start < timeout) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            std::fprintf(stderr, "frame_probe: %s ended before its first frame\n", argv[6]);
            return 1;
        }
        if (!window) window = find_window(x, title);
        if (window && shows_colour(x, window, pixel, rx, ry, rw, rh)) {
            std::printf("%d %.4f\n", pid, now() - start);
            return 0;
        }
        usleep(2000);
    }
    std::fprintf(stderr, "frame_probe: no frame of %s within %.1f s\n", argv[6], timeout);
    kill(pid, SIGKILL);
    return 1;
}
