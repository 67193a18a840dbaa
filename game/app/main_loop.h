#pragma once
// The life of the game after the engine has started: the settings, the 2D
// shader, the window, the game object, input, widgets, sound and camera,
// then one pass after another (messages, the frame, input, the game step,
// the timing), the engine restart the options ask for, and the stop.

#include <cstdint>

namespace kv::game {

struct CApplication;

// 1 when the game ran and ended, 0 when a start or restart step failed or a
// screen the game cannot go on without did not load (after its message).
int32_t RunMainLoop(CApplication& app);

// The pieces of RunMainLoop, for the tests that drive it pass by pass.
// StartGame: 1, or 0 after its message (what was made is stopped again).
int32_t StartGame(CApplication& app);
// One pass of the loop; false when the loop ends (running cleared, the quit
// message, or a failed restart or a main menu or in-game screen that did not
// load, which set failed).
bool RunPass(CApplication& app, bool* failed);
// The frame's work of an active window: updates, drawing, input, the game step.
void RunFrame(CApplication& app);
// Writes the settings and brings the engine, the window and a new game
// object back up: 1, or 0 after its message.
int32_t RestartEngine(CApplication& app);
void StopGame(CApplication& app);

} // namespace kv::game
