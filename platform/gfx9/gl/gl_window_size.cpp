#include "platform/gfx9/gl/gl_window_size.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>

namespace kv::gfx9 {
namespace {

// The size of the window on the X server. Xlib is the library SDL has
// loaded for its X11 video; it is looked up at each call, as SDL may let
// it go when its video stops.
bool ServerWindowSize([[maybe_unused]] SDL_Window* window, [[maybe_unused]] int* width,
                      [[maybe_unused]] int* height)
{
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    void* xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (!xlib)
        return false;
    using GetGeometry = Status (*)(Display*, Drawable, Window*, int*, int*, unsigned*, unsigned*, unsigned*,
                                   unsigned*);
    auto getGeometry = reinterpret_cast<GetGeometry>(dlsym(xlib, "XGetGeometry"));
    Window root = 0;
    int x = 0, y = 0;
    unsigned serverWidth = 0, serverHeight = 0, border = 0, depth = 0;
    bool known = getGeometry && getGeometry(info.info.x11.display, info.info.x11.window, &root, &x, &y,
                                            &serverWidth, &serverHeight, &border, &depth) != 0;
    dlclose(xlib);
    if (!known)
        return false;
    *width = int(serverWidth);
    *height = int(serverHeight);
    return true;
#else
    return false;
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

} // namespace kv::gfx9
