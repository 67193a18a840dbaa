#pragma once
// Where a full-screen picture goes in a window of another size, and the
// window's size as the display itself has it.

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

} // namespace kv::gfx9
