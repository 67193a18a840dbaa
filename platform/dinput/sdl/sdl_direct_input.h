#pragma once
#include <cstdint>

#include "platform/dinput/dinput.h"

namespace kv::dinput::sdl {

// The DirectInput object on SDL2's event, joystick and game-controller
// subsystems; null when the event subsystem does not start.
IDirectInput8* CreateSdlDirectInput();

// The DirectInput scan code of an SDL scancode (0 for none), and back.
uint8_t ScanCodeFromSdl(int32_t sdlScancode);
int32_t SdlFromScanCode(uint8_t scanCode);

} // namespace kv::dinput::sdl
