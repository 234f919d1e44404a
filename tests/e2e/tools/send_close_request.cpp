// Asks a window to close as a window manager does when its close button is
// clicked: a WM_PROTOCOLS client message carrying WM_DELETE_WINDOW, sent to the
// mapped top-level window whose name contains TITLE. Destroying the window, as
// other tools do, is not the same: the program gets no chance to end itself.
//   send_close_request TITLE      status 0 when sent, 1 when no such window
#include "find_window.h"

#include <X11/Xlib.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: send_close_request TITLE\n");
        return 2;
    }
    Display* x = XOpenDisplay(nullptr);
    if (!x) {
        std::fprintf(stderr, "send_close_request: no X display\n");
        return 1;
    }
    const Window window = find_window(x, argv[1]);
    if (!window) {
        std::fprintf(stderr, "send_close_request: no window named like '%s'\n", argv[1]);
        XCloseDisplay(x);
        return 1;
    }
    XEvent event;
    std::memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(x, window, False, NoEventMask, &event);
    XSync(x, False);
    XCloseDisplay(x);
    return 0;
}
