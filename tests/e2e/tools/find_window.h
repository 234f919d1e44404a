// The mapped top-level window whose name contains a title: how the test and
// benchmark tools that talk to X find the editor's window.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <string>

// The mapped top-level window whose name contains `title`, or 0.
inline Window find_window(Display* x, const char* title) {
    Window root_return, parent, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(x, DefaultRootWindow(x), &root_return, &parent, &children, &count)) return 0;
    Window found = 0;
    for (unsigned i = count; i-- > 0 && !found;) {
        // The name's bytes whatever their encoding: the titles looked for are ASCII.
        XTextProperty name;
        if (XGetWMName(x, children[i], &name) && name.value) {
            const std::string text(reinterpret_cast<const char*>(name.value), name.nitems);
            XWindowAttributes attributes;
            if (text.find(title) != std::string::npos && XGetWindowAttributes(x, children[i], &attributes) &&
                attributes.map_state == IsViewable)
                found = children[i];
            XFree(name.value);
        }
    }
    if (children) XFree(children);
    return found;
}
