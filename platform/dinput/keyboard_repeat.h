#pragma once
// The keyboard repeat settings of SystemParametersInfo (SPI_GETKEYBOARDDELAY
// and SPI_GETKEYBOARDSPEED), shared by the widget desktop and the GUI module.

#include <cstdint>

namespace kv::dinput {

// 0..3: quarter seconds before the first repeat, less one. Windows' default
// 1 unless KV_KEYBOARD_DELAY holds a value in range.
int32_t KeyboardDelay();

// 0..31: repeat rate from about 2.5 to 30 per second. Windows' default 31
// unless KV_KEYBOARD_SPEED holds a value in range.
int32_t KeyboardSpeed();

} // namespace kv::dinput
