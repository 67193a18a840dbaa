#pragma once
// The Direct3D-shaped device on OpenGL 3.3 core through SDL2. The back
// buffer is a framebuffer object of exactly the mode's size; Present blits
// it to the window (1:1 in a window, scaled in full screen).

#include <cstdint>
#include <vector>

#include "platform/gfx9/device.h"

namespace kv::gfx9 {

// Direct3DCreate9 on OpenGL: null when SDL's video cannot start.
Direct3D* CreateGlDirect3D(uint32_t sdkVersion);

// Test hook: the back buffer of a device made by CreateGlDirect3D as
// 0xAARRGGBB pixels, top row first. False for any other device.
bool ReadBackBuffer(Device* device, std::vector<uint32_t>* pixels, uint32_t* width, uint32_t* height);

} // namespace kv::gfx9
