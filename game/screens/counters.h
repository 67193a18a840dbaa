#pragma once
// The numbers and settings the screens show as pictures: each digit, colon,
// difficulty word, collection title, volume dot, resolution and bit depth is
// a bitmap control of the current screen whose image is replaced by file
// name. A control the screen lacks, or one of another kind, is skipped.

#include <cstdint>

#include "game/state/game.h"

namespace kv::game {

// The move count on "MOVE_0" to "MOVE_3", most significant digit first;
// the unused controls are hidden.
void ShowMoves(CGame& game);
// The play time as m:ss, mm:ss or h:mm:ss on "TIME_0" onwards.
void ShowTime(CGame& game);
// Two two-digit numbers on "LEVEL_1" to "LEVEL_4".
void ShowLevelNumbers(CGame& game, uint32_t first, uint32_t second);
void ShowDifficulty(CGame& game);
void ShowCollectionName(CGame& game, uint32_t index);
// Collection, difficulty and level numbers, and "Play" only for an unlocked
// level ("LEVEL_FREED" otherwise).
void UpdateLevelSelect(CGame& game);
// Effect and music volume as ten dots each, red up to the volume.
void ShowVolumes(CGame& game);
void ShowDisplayMode(CGame& game);
void ShowMusicPath(SScreenState& screens);

// The image of a bitmap control by file name; a missing image empties it.
void SetControlImage(CGame& game, const char* controlName, const char* imageFile);

} // namespace kv::game
