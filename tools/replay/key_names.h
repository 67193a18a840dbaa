#pragma once
// The key names of the replay tool's scripts.

#include <cstdint>
#include <string>

namespace kv::replay {

// The key code of a script's key name: every key the game and its screens
// read (Up, Down, Left, Right, Escape, Return, Space, Backspace, F1 to F5,
// A to Z); -1 for another name. The record file carries no device, so
// playback delivers every event as the keyboard's and the mouse's: a
// joystick's buttons cannot be written.
int32_t KeyByName(const std::string& name);

} // namespace kv::replay
