#pragma once
// Where a full-screen picture goes in a window of another size, the
// window's size as the display itself has it, and full screen where no
// window manager places the window.

#include <cstdint>

#include "platform/gfx9/types.h"

struct SDL_Window;

namespace kv::gfx9 {

// The largest rectangle of the picture's aspect that fits the window,
// centred, in the window's pixels counted from the top; the rest of the
// window is left for black bars. Empty for a window without pixels.
Rect LetterboxRect(uint32_t pictureWidth, uint32_t pictureHeight, int32_t windowWidth, int32_t windowHeight);

// The window's drawable size in pixels. Once full screen is asked for, SDL
// reports the desktop's size whether or not the window took it (without a
// window manager it never does): the X server's size of the window is
// taken where there is one.
void WindowPixelSize(SDL_Window* window, bool askDisplay, int* width, int* height);

// Where a window was on the X server before full screen placed it itself.
struct SWindowPlacement {
    bool placed = false;
    int32_t x = 0, y = 0;
    uint32_t width = 0, height = 0;
};

// Full screen on the desktop's mode, or a window again. SDL asks the window
// manager; where none would act on that (no window manager runs, or it
// knows no full-screen state), the window is moved over its display and
// sized to it here, as a window manager does, and put back where it was
// when full screen ends.
void SetWindowFullscreen(SDL_Window* window, bool fullscreen, SWindowPlacement* placement);

} // namespace kv::gfx9
