#pragma once
// The display modes the OpenGL adapter lists. SDL reports almost no modes on
// Linux, so the adapter offers the classic sizes that fit the desktop, plus
// the desktop itself; the game's screens are laid out for exactly these
// classic sizes.

#include <cstdint>
#include <vector>

#include "platform/gfx9/types.h"

namespace kv::gfx9 {

// The modes of one format on a desktop of that size, smallest first and the
// desktop last; a classic size equal to the desktop's is listed once.
std::vector<DisplayMode> ListDisplayModes(uint32_t desktopWidth, uint32_t desktopHeight, uint32_t refreshRate,
                                          uint32_t format);

} // namespace kv::gfx9
