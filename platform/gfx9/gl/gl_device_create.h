#pragma once
// What the OpenGL Direct3D object asks of the OpenGL device: the context its
// windows are made for, and the device itself.

#include <cstdint>

#include "platform/gfx9/device.h"

namespace kv::gfx9 {

// Asks SDL for the context the device draws with, with a 24-bit depth and
// 8-bit stencil back buffer. The attributes hold for the windows created
// after them as well, so the game's window, made after the Direct3D object,
// gets a back buffer the device can draw into directly.
void RequestDeviceContext();

// A device drawing into the window (0: a hidden window of its own), with one
// reference. liveDefaultPool counts the default-pool resources alive on every
// device of one Direct3D object (Reset refuses while any is). On failure
// *device is null.
Result CreateGlDevice(WindowHandle window, PresentParameters* parameters, int32_t* liveDefaultPool, Device** device);

} // namespace kv::gfx9
