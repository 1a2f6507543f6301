/*
 * Finds a process's visible windows on an X display and sends them a close request, leaving the
 * reaction to the program. Candidates come from two levels of the window tree and are then
 * filtered by map state and process id. A true result means a request was sent, not that a window
 * has closed.
 */
#include "program_window.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <memory>
#include <vector>

namespace {

// The process that made `window`, from the property every Qt window carries; 0 when none.
long pidOf(Display* display, Window window, Atom pidAtom) {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    long pid = 0;
    // For format 32 Xlib hands the value back as a C long, even where a long has 64 bits, hence
    // the cast below.
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                           &data) == Success &&
        data && format == 32 && items == 1)
        pid = *reinterpret_cast<long*>(data);
    if (data) XFree(data);
    return pid;
}

} // namespace

bool askWindowToClose(const QString& display, qint64 pid) {
    const std::unique_ptr<Display, int (*)(Display*)> x(XOpenDisplay(display.toLocal8Bit().constData()),
                                                         &XCloseDisplay);
    if (!x) return false;
    const Atom pidAtom = XInternAtom(x.get(), "_NET_WM_PID", False);
    const Atom protocols = XInternAtom(x.get(), "WM_PROTOCOLS", False);
    const Atom deleteWindow = XInternAtom(x.get(), "WM_DELETE_WINDOW", False);
    // The program's windows are the root's children, or their children where a window manager
    // framed them.
    std::vector<Window> windows;
    const auto childrenOf = [&](Window of) {
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(x.get(), of, &root, &parent, &children, &count) && children) {
            windows.insert(windows.end(), children, children + count);
            XFree(children);
        }
    };
    childrenOf(DefaultRootWindow(x.get()));
    // childrenOf appends to the vector being walked, so the count is fixed first: with 3 top
    // windows, only indexes 0 to 2 are expanded, whatever they add.
    for (std::size_t i = 0, tops = windows.size(); i < tops; ++i) childrenOf(windows[i]);
    bool asked = false;
    for (const Window w : windows) {
        XWindowAttributes attributes{};
        // IsViewable also requires mapped ancestors, so a window inside a hidden frame is skipped.
        if (!XGetWindowAttributes(x.get(), w, &attributes) || attributes.map_state != IsViewable) continue;
        if (pidOf(x.get(), w, pidAtom) != pid) continue;
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = w;
        event.xclient.message_type = protocols;
        event.xclient.format = 32;
        event.xclient.data.l[0] = long(deleteWindow);
        event.xclient.data.l[1] = CurrentTime;
        // With an empty event mask the X server delivers the event to the client that created the
        // window.
        XSendEvent(x.get(), w, False, NoEventMask, &event);
        asked = true;
    }
    XFlush(x.get());
    return asked;
}
