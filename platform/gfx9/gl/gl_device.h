#pragma once
// The Direct3D-shaped device on OpenGL 3.3 core through SDL2. The back
// buffer is the window's own whenever it has the mode's size and the depth
// and stencil asked for, and Present swaps; otherwise it is a framebuffer
// object of exactly the mode's size, which Present copies to the window
// (1:1 in a window; in full screen scaled with its aspect kept, centred
// between black bars).

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx9/device.h"

namespace kv::gfx9 {

// Direct3DCreate9 on OpenGL: null when SDL's video cannot start.
Direct3D* CreateGlDirect3D(uint32_t sdkVersion);

// Test hook: the back buffer of a device made by CreateGlDirect3D as
// 0xAARRGGBB pixels, top row first. False for any other device.
bool ReadBackBuffer(Device* device, std::vector<uint32_t>* pixels, uint32_t* width, uint32_t* height);

// Test hook: the device's window as the last Present left it, 0xAARRGGBB,
// top row first, at the window's size in pixels. False for any other device.
bool ReadWindowPixels(Device* device, std::vector<uint32_t>* pixels, uint32_t* width, uint32_t* height);

// Test hook: devices made or reset while set draw into a framebuffer object
// even where the window's own back buffer would do.
// Gives the setting it replaces.
bool UseFramebufferBackBuffer(bool use);
// Whether the device draws into its window's own back buffer.
bool DrawsIntoWindow(Device* device);
// Test hook: as after a lost context, nothing sent to GL is taken as known.
void ForgetGlState(Device* device);

// The OpenGL calls the devices have made so far.
uint64_t GlCallCount();
// Test hook: while set, every OpenGL call is also written to the list as
// "glName(arg, ...)"; null stops it.
void RecordGlCalls(std::vector<std::string>* record);

} // namespace kv::gfx9
