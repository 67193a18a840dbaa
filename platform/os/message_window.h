#pragma once
// The message box as a window of the program's own, drawn on SDL's window
// surface with the font layer: the icon, the text and one OK button. It
// takes the keyboard focus itself when it shows, so that Return, Escape and
// Space close it also where no window manager hands the focus out, as
// Windows' message box takes the focus from its owner.

#include <cstdint>
#include <vector>

#include "platform/os/os.h"

namespace kv::os {

struct SBoxRect {
    int32_t x, y, width, height;
    bool Contains(int32_t px, int32_t py) const { return px >= x && py >= y && px < x + width && py < y + height; }
};

// The box's picture, 0xAARRGGBB, top row first, and where its OK button is.
struct SBoxPicture {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;
    SBoxRect button{};
};

// Lays the text out (UTF-8; lines broken at newlines and, past the box's
// width, between words) and paints the box. False when no face can be had.
bool PaintMessageBox(const char* text, BoxIcon icon, SBoxPicture* picture);

// Shows the box until OK is clicked, Return, Escape or Space is pressed, the
// window is closed, or the program is asked to quit (SDL's quit event, as
// SIGTERM and SIGINT give); that quit event stays queued for the program's
// own loop, and so does every event of its other windows. False when the box
// could not be shown at all.
bool RunMessageWindow(const char* title, const char* text, BoxIcon icon);

} // namespace kv::os
