#pragma once
// The screen rectangle handed to the 2D batch, the widget desktop, the GUI
// module and the render kernel's viewport.

#include <cstdint>

struct SScreenRect {
    int32_t left;
    int32_t top;
    int32_t width;
    int32_t height;
};
static_assert(sizeof(SScreenRect) == 16);
