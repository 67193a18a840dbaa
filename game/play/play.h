#pragma once

#include <cstdint>

#include "game/state/camera_mode.h"

namespace kv::game {

class CGame;
struct SBoardState;
struct SViewState;

// One frame of play: the clock, the keeper's move, the idle tricks, the
// background jingle and the box slides. frameTime is in seconds.
// The camera follows the camera mode at the end of every frame.
void UpdatePlay(CGame& game, float frameTime);

// Resets the board turn from yaw and pitch and the camera to its preset
// place; the current mode changes nothing.
void SetCameraPreset(SViewState& view, int32_t preset);
// Board orientation = identity turned by yaw about Z, then pitch about X
// in front.
void SetBoardTurn(SViewState& view);

// The play camera's lens, set when the camera is made.
inline constexpr float CAMERA_FOV_DEGREES = 45.0f;
inline constexpr float CAMERA_NEAR = 1.0f;
inline constexpr float CAMERA_FAR = 1000.0f;

// Whether the camera preset, over the board turn play starts with, shows
// the whole board of a level of width x height cells on a screen of the
// given size (the level tool warns about larger maps).
bool PresetShowsWholeBoard(uint32_t width, uint32_t height, uint32_t screenWidth, uint32_t screenHeight);
// One turn per second about Z for every goal marker, in every mode.
void TurnGoalMarkers(SBoardState& board, float frameTime);

} // namespace kv::game
