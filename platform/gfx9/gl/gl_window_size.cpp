#include "platform/gfx9/gl/gl_window_size.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <iterator>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#endif

namespace kv::gfx9 {
namespace {

#if defined(SDL_VIDEO_DRIVER_X11)
// Xlib is the library SDL has loaded for its X11 video; it is looked up at
// each use, as SDL may let it go when its video stops.
class CXlib {
public:
    CXlib() : m_library(dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD)) {}
    ~CXlib()
    {
        if (m_library)
            dlclose(m_library);
    }
    CXlib(const CXlib&) = delete;
    CXlib& operator=(const CXlib&) = delete;

    // Null where Xlib or the function is missing.
    template <typename Function>
    Function* Find(const char* name) const
    {
        return m_library ? reinterpret_cast<Function*>(dlsym(m_library, name)) : nullptr;
    }

private:
    void* m_library;
};

// The X display and window under an SDL window on X11.
bool XWindowOf(SDL_Window* window, Display** display, Window* xWindow)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    *display = info.info.x11.display;
    *xWindow = info.info.x11.window;
    return true;
}

struct SServerGeometry {
    Window root;
    int x, y;
    unsigned width, height;
};

bool ServerGeometry(const CXlib& xlib, Display* display, Window window, SServerGeometry* geometry)
{
    auto getGeometry = xlib.Find<Status(Display*, Drawable, Window*, int*, int*, unsigned*, unsigned*, unsigned*,
                                        unsigned*)>("XGetGeometry");
    unsigned border = 0, depth = 0;
    return getGeometry && getGeometry(display, window, &geometry->root, &geometry->x, &geometry->y,
                                      &geometry->width, &geometry->height, &border, &depth) != 0;
}

// The 32-bit items of a property of the root window (atoms, windows).
size_t RootProperty(const CXlib& xlib, Display* display, Window root, const char* name, Atom type,
                    unsigned long* items, size_t capacity)
{
    auto internAtom = xlib.Find<Atom(Display*, const char*, Bool)>("XInternAtom");
    auto getProperty = xlib.Find<int(Display*, Window, Atom, long, long, Bool, Atom, Atom*, int*, unsigned long*,
                                     unsigned long*, unsigned char**)>("XGetWindowProperty");
    auto xFree = xlib.Find<int(void*)>("XFree");
    if (!internAtom || !getProperty || !xFree)
        return 0;
    const Atom property = internAtom(display, name, True);
    if (property == None)
        return 0;
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    if (getProperty(display, root, property, 0, long(capacity), False, type, &actualType, &format, &count,
                    &remaining, &data) != Success)
        return 0;
    size_t kept = 0;
    // Xlib hands 32-bit items as longs.
    if (actualType == type && format == 32 && data) {
        kept = std::min(size_t(count), capacity);
        std::memcpy(items, data, kept * sizeof(unsigned long));
    }
    if (data)
        xFree(data);
    return kept;
}

// A window manager acts on SDL's full-screen request when it announces
// itself on the root window and lists the full-screen state among those it
// supports, as window managers of the desktop standard do.
bool ManagerTakesFullscreen(const CXlib& xlib, Display* display, Window root)
{
    unsigned long checkWindow = 0;
    if (RootProperty(xlib, display, root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, &checkWindow, 1) == 0)
        return false;
    auto internAtom = xlib.Find<Atom(Display*, const char*, Bool)>("XInternAtom");
    const Atom fullscreenState = internAtom ? internAtom(display, "_NET_WM_STATE_FULLSCREEN", True) : None;
    unsigned long supported[1024];
    const size_t count = RootProperty(xlib, display, root, "_NET_SUPPORTED", XA_ATOM, supported, std::size(supported));
    return fullscreenState != None &&
           std::find(supported, supported + count, static_cast<unsigned long>(fullscreenState)) != supported + count;
}

void MoveResize(const CXlib& xlib, Display* display, Window window, int x, int y, unsigned width, unsigned height)
{
    auto moveResize = xlib.Find<int(Display*, Window, int, int, unsigned, unsigned)>("XMoveResizeWindow");
    auto raise = xlib.Find<int(Display*, Window)>("XRaiseWindow");
    auto flush = xlib.Find<int(Display*)>("XFlush");
    if (!moveResize || !raise || !flush)
        return;
    moveResize(display, window, x, y, width, height);
    raise(display, window);
    flush(display);
}
#endif

// The size of the window on the X server.
bool ServerWindowSize([[maybe_unused]] SDL_Window* window, [[maybe_unused]] int* width,
                      [[maybe_unused]] int* height)
{
#if defined(SDL_VIDEO_DRIVER_X11)
    Display* display = nullptr;
    Window xWindow = 0;
    SServerGeometry geometry{};
    const CXlib xlib;
    if (!XWindowOf(window, &display, &xWindow) || !ServerGeometry(xlib, display, xWindow, &geometry))
        return false;
    *width = int(geometry.width);
    *height = int(geometry.height);
    return true;
#else
    return false;
#endif
}

// Over the whole display, where no window manager would put it there.
void CoverDisplay([[maybe_unused]] SDL_Window* window, [[maybe_unused]] SWindowPlacement* placement)
{
#if defined(SDL_VIDEO_DRIVER_X11)
    Display* display = nullptr;
    Window xWindow = 0;
    SServerGeometry before{};
    SDL_Rect bounds{};
    const CXlib xlib;
    if (!XWindowOf(window, &display, &xWindow) || !ServerGeometry(xlib, display, xWindow, &before) ||
        ManagerTakesFullscreen(xlib, display, before.root))
        return;
    const int displayIndex = SDL_GetWindowDisplayIndex(window);
    if (SDL_GetDisplayBounds(displayIndex < 0 ? 0 : displayIndex, &bounds) != 0 || bounds.w <= 0 || bounds.h <= 0)
        return;
    // Without a window manager the window is the root's own child, so its
    // place is in the root's coordinates, as the display's bounds are.
    if (!placement->placed)
        *placement = {true, before.x, before.y, before.width, before.height};
    MoveResize(xlib, display, xWindow, bounds.x, bounds.y, unsigned(bounds.w), unsigned(bounds.h));
#endif
}

void RestorePlacement([[maybe_unused]] SDL_Window* window, SWindowPlacement* placement)
{
    if (!placement->placed)
        return;
    placement->placed = false;
#if defined(SDL_VIDEO_DRIVER_X11)
    Display* display = nullptr;
    Window xWindow = 0;
    const CXlib xlib;
    if (XWindowOf(window, &display, &xWindow))
        MoveResize(xlib, display, xWindow, placement->x, placement->y, placement->width, placement->height);
#endif
}

} // namespace

Rect LetterboxRect(uint32_t pictureWidth, uint32_t pictureHeight, int32_t windowWidth, int32_t windowHeight)
{
    if (pictureWidth == 0 || pictureHeight == 0 || windowWidth <= 0 || windowHeight <= 0)
        return {0, 0, 0, 0};
    // In 64 bits without sign every product below fits, whatever the sizes.
    const uint64_t pictureW = pictureWidth, pictureH = pictureHeight;
    const uint64_t windowW = uint64_t(windowWidth), windowH = uint64_t(windowHeight);
    uint64_t width = windowW, height = windowH;
    // Rounded to the nearest pixel; never past the window, as the exact
    // size does not pass it.
    if (windowW * pictureH <= windowH * pictureW)
        height = (2 * windowW * pictureH + pictureW) / (2 * pictureW);
    else
        width = (2 * windowH * pictureW + pictureH) / (2 * pictureH);
    const uint64_t left = (windowW - width) / 2, top = (windowH - height) / 2;
    return {int32_t(left), int32_t(top), int32_t(left + width), int32_t(top + height)};
}

void WindowPixelSize(SDL_Window* window, bool askDisplay, int* width, int* height)
{
    SDL_GL_GetDrawableSize(window, width, height);
    if (askDisplay)
        ServerWindowSize(window, width, height);
}

void SetWindowFullscreen(SDL_Window* window, bool fullscreen, SWindowPlacement* placement)
{
    SDL_SetWindowFullscreen(window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    if (fullscreen)
        CoverDisplay(window, placement);
    else
        RestorePlacement(window, placement);
}

} // namespace kv::gfx9
