#pragma once
// The program's window icons, painted by tools/icons at build time: the
// big icon is 64 pixels, the small one 32; 16 and 48 are delivered too.

#include "platform/window/window.h"

namespace kv::game {

extern const window::SIcon ICON_16;
extern const window::SIcon ICON_32;
extern const window::SIcon ICON_48;
extern const window::SIcon ICON_64;

} // namespace kv::game
