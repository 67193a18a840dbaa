#pragma once
// The one screen-edge rule of the game's two pointers, the widget desktop's
// and the GUI module's cursor, as moves and the positions they lead to: a
// pointer stops at 0 and at the screen's last pixel on each axis, and comes
// back from an overshoot as soon as the mouse turns. Both modules' tests
// play the same moves, so the arrow the player sees and the point a press
// lands on cannot follow different rules.

#include <cstdint>
#include <vector>

namespace kv::test {

struct SPointerMove {
    int32_t dx, dy; // one move per axis, x first; 0 sends none
    int32_t x, y;   // the pointer afterwards, in screen pixels
};

inline std::vector<SPointerMove> ScreenEdgeMoves(int32_t width, int32_t height)
{
    return {
        {-5, 0, 0, 0},
        {width + 100, 0, width - 1, 0},
        {0, height + 100, width - 1, height - 1},
        {-300, -(height + 400), width - 301, 0},
        // Thousands of pixels past the corner, then straight back in.
        {3000, 3000, width - 1, height - 1},
        {-(width / 2), -(height / 2), width - 1 - width / 2, height - 1 - height / 2},
        {INT32_MAX, INT32_MAX, width - 1, height - 1},
        {INT32_MIN, INT32_MIN, 0, 0},
    };
}

} // namespace kv::test
