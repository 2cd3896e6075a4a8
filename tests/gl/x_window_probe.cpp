/*
 * X11 probes for tests, each opening its own connection to the named display and closing it before
 * returning. The window queries look only at viewable children of the root and install ignoreError
 * for as long as they run. ShownWindowPixel reads the centre pixel of the first such window,
 * ShownWindowTitles collects titles through titleOf, and LookAtScreen grabs the whole root
 * together with each window's title and box. FakeWindowManager writes _NET_SUPPORTING_WM_CHECK on
 * the root only when no such property is present, and its destructor removes only what the
 * constructor placed.
 */
#include "x_window_probe.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {
// A window that goes while it is looked at makes requests about it fail: no answer, not the end
// of the process.
int ignoreError(::Display*, XErrorEvent*) {
    return 0;
}
} // namespace

std::optional<unsigned long> ShownWindowPixel(const std::string& displayName) {
    ::Display* x = XOpenDisplay(displayName.c_str());
    if (!x) return std::nullopt;
    // A window can be destroyed between XQueryTree and the per-window requests; the swapped
    // handler turns the resulting errors into failed calls instead of the default handler's exit.
    const auto previous = XSetErrorHandler(ignoreError);
    std::optional<unsigned long> pixel;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count)) {
        // XQueryTree lists children bottom-most first, so the pixel comes from the lowest viewable
        // window that yields an image; the loop ends as soon as pixel is set.
        for (unsigned i = 0; i < count && !pixel; ++i) {
            XWindowAttributes a{};
            if (!XGetWindowAttributes(x, children[i], &a) || a.map_state != IsViewable) continue;
            // One pixel at the centre: a 101 x 50 window is sampled at (50, 25).
            if (XImage* image = XGetImage(x, children[i], a.width / 2, a.height / 2, 1, 1,
                                          AllPlanes, ZPixmap)) {
                // Only the low 24 bits of the pixel value are kept.
                pixel = XGetPixel(image, 0, 0) & 0xffffff;
                XDestroyImage(image);
            }
        }
        if (children) XFree(children);
    }
    // The sync flushes still-queued requests, so their errors reach ignoreError before the
    // previous handler comes back.
    XSync(x, False);
    XSetErrorHandler(previous);
    XCloseDisplay(x);
    return pixel;
}

namespace {
// The window's title, "" when it has none.
std::string titleOf(::Display* x, Window w) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string title;
    const Atom utf8 = XInternAtom(x, "UTF8_STRING", False);
    // Reads up to 1024 longs of _NET_WM_NAME and keeps them only as 8-bit UTF8_STRING data; any
    // other type falls through to the WM_NAME lookup.
    if (XGetWindowProperty(x, w, XInternAtom(x, "_NET_WM_NAME", False), 0, 1024, False, utf8, &type,
                           &format, &count, &after, &data) == Success &&
        type == utf8 && format == 8 && data)
        title.assign(reinterpret_cast<const char*>(data), count);
    // The buffer is freed even when its type did not match.
    if (data) XFree(data);
    if (!title.empty()) return title;
    char* name = nullptr;
    if (XFetchName(x, w, &name) && name) title = name;
    if (name) XFree(name);
    return title;
}
} // namespace

std::vector<std::string> ShownWindowTitles(const std::string& displayName) {
    ::Display* x = XOpenDisplay(displayName.c_str());
    if (!x) return {};
    const auto previous = XSetErrorHandler(ignoreError);
    std::vector<std::string> titles;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes a{};
            if (XGetWindowAttributes(x, children[i], &a) && a.map_state == IsViewable)
                titles.push_back(titleOf(x, children[i]));
        }
        if (children) XFree(children);
    }
    XSync(x, False);
    XSetErrorHandler(previous);
    XCloseDisplay(x);
    return titles;
}

std::optional<ScreenView> LookAtScreen(const std::string& displayName) {
    ::Display* x = XOpenDisplay(displayName.c_str());
    if (!x) return std::nullopt;
    const auto previous = XSetErrorHandler(ignoreError);
    ScreenView view;
    const Window rootWindow = DefaultRootWindow(x);
    view.width = DisplayWidth(x, DefaultScreen(x));
    view.height = DisplayHeight(x, DefaultScreen(x));
    // The grab spans the whole root window, from (0, 0) to the display size.
    if (XImage* image = XGetImage(x, rootWindow, 0, 0, unsigned(view.width), unsigned(view.height),
                                  AllPlanes, ZPixmap)) {
        view.pixels.reserve(std::size_t(view.width) * std::size_t(view.height));
        for (int py = 0; py < view.height; ++py)
            for (int px = 0; px < view.width; ++px)
                view.pixels.push_back(XGetPixel(image, px, py) & 0xffffff);
        XDestroyImage(image);
    } else {
        // When the grab fails, zeros keep pixels at width * height entries, so indexing stays
        // valid.
        view.pixels.assign(std::size_t(view.width) * std::size_t(view.height), 0);
    }
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(x, rootWindow, &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes a{};
            if (!XGetWindowAttributes(x, children[i], &a) || a.map_state != IsViewable) continue;
            // XGetWindowAttributes gives x and y relative to the parent, here the root, so the
            // boxes are in screen coordinates.
            view.windows.push_back({titleOf(x, children[i]), a.x, a.y, a.width, a.height});
        }
        if (children) XFree(children);
    }
    XSync(x, False);
    XSetErrorHandler(previous);
    XCloseDisplay(x);
    return view;
}

bool MovePointerOnScreen(const std::string& displayName, int px, int py) {
    ::Display* x = XOpenDisplay(displayName.c_str());
    if (!x) return false;
    // With no source window, the pointer is moved to (px, py) in root coordinates.
    XWarpPointer(x, None, DefaultRootWindow(x), 0, 0, 0, 0, px, py);
    XSync(x, False);
    XCloseDisplay(x);
    return true;
}

std::optional<unsigned> WindowsMade(const std::string& displayName) {
    ::Display* x = XOpenDisplay(displayName.c_str());
    if (!x) return std::nullopt;
    std::optional<unsigned> made;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    // The count covers every child of the root, mapped or not; made stays empty if the query
    // fails.
    if (XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count)) made = count;
    if (children) XFree(children);
    XCloseDisplay(x);
    return made;
}

namespace {
Atom checkAtom(::Display* x) {
    return XInternAtom(x, "_NET_SUPPORTING_WM_CHECK", False);
}

void nameWindow(::Display* x, Window on, Window named) {
    XChangeProperty(x, on, checkAtom(x), XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&named), 1);
}
} // namespace

FakeWindowManager::FakeWindowManager(const std::string& displayName, WindowManagerMark mark) {
    x_ = XOpenDisplay(displayName.c_str());
    if (!x_) return;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // Reading one long of any type is enough to learn whether the property exists: type stays None
    // when it is absent.
    XGetWindowProperty(x_, DefaultRootWindow(x_), checkAtom(x_), 0, 1, False, AnyPropertyType,
                       &type, &format, &count, &after, &data);
    if (data) XFree(data);
    // placed_ stays false here, so the destructor leaves the existing property alone.
    if (type != None) return; // a window manager's own mark: left alone
    placed_ = true;
    // Absent only claims the property for removal by the destructor; nothing is written.
    if (mark == WindowManagerMark::Absent) return;
    // The 1 x 1 window at (-10, -10) is never mapped; it only carries the property.
    const Window own = XCreateSimpleWindow(x_, DefaultRootWindow(x_), -10, -10, 1, 1, 0, 0, 0);
    // Live points the window's property at itself, as the root's will; the other mark destroys it,
    // so the root names a window that no longer exists.
    if (mark == WindowManagerMark::Live) {
        nameWindow(x_, own, own);
        window_ = own;
    } else {
        XDestroyWindow(x_, own);
    }
    nameWindow(x_, DefaultRootWindow(x_), own);
    // The sync makes the properties visible to other clients before the constructor returns.
    XSync(x_, False);
}

FakeWindowManager::~FakeWindowManager() {
    if (!x_) return;
    if (placed_) XDeleteProperty(x_, DefaultRootWindow(x_), checkAtom(x_));
    // window_ is set only for the Live mark.
    if (window_) XDestroyWindow(x_, window_);
    XCloseDisplay(x_);
}
