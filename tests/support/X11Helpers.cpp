/*
 * Finds a process's window through Xlib and asks it to close. The search walks the window tree
 * depth first from the root, comparing each title before the process id, and 0 means nothing
 * matched. Searching and closing each open and close their own display connection, so only the
 * window id passes between them.
 */
#include "support/X11Helpers.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <cstring>
#include <functional>

namespace Dravo::Desktop {

namespace {

long WindowPid(Display* display, Window window)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // True looks the atom up without creating it, so None means no client has interned the name
    // and no window can carry the property.
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", True);
    if (pidAtom == None ||
        XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) != Success || !data)
        return -1;
    // Xlib returns format 32 items as an array of long, even where long has 64 bits, hence the
    // cast.
    const long pid = count == 1 ? *reinterpret_cast<long*>(data) : -1;
    XFree(data);
    return pid;
}

unsigned long Search(Display* display, Window window, const std::string& title, long pid)
{
    char* name = nullptr;
    if (XFetchName(display, window, &name) && name) {
        const bool match = title == name && WindowPid(display, window) == pid;
        XFree(name);
        if (match)
            return window;
    }
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count))
        return 0;
    // The loop ends at the first match, but the child list is still freed before returning.
    unsigned long found = 0;
    for (unsigned int i = 0; i < count && !found; ++i)
        found = Search(display, children[i], title, pid);
    if (children)
        XFree(children);
    return found;
}

} // namespace

unsigned long FindWindowByTitle(const std::string& title, long pid)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 0;
    const unsigned long found = Search(display, DefaultRootWindow(display), title, pid);
    XCloseDisplay(display);
    return found;
}

bool SendCloseRequest(unsigned long window)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    XEvent event;
    std::memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // A nonzero status means the event was encoded for sending, not that the window has closed.
    const Status sent = XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
    XCloseDisplay(display);
    return sent != 0;
}

int Shell(const std::string& command)
{
    return std::system(command.c_str());
}

} // namespace Dravo::Desktop
