#pragma once
// The clip rectangle a widget hands its children: its own rectangle at
// (x, y) cut by the clip it received. Rectangles are {x, y, width, height};
// an empty cut has zero width or height.

#include <algorithm>
#include <cstdint>

namespace kv {

inline void IntersectClip(int32_t x, int32_t y, int32_t width, int32_t height, const float clip[4], float out[4])
{
    const float left = std::max(float(x), clip[0]);
    const float top = std::max(float(y), clip[1]);
    const float right = std::min(float(x) + float(width), clip[0] + clip[2]);
    const float bottom = std::min(float(y) + float(height), clip[1] + clip[3]);
    out[0] = left;
    out[1] = top;
    out[2] = std::max(right - left, 0.0f);
    out[3] = std::max(bottom - top, 0.0f);
}

} // namespace kv
