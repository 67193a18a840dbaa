#pragma once
// The playing state of one level: working layers, keeper, moves and the
// boxes that stand on goals.

#include <cstdint>

#include "game/play/collection.h"
#include "engine/base/math.h"

class CGame;

// Move history codes: the input codes of the keys that make each move.
enum MoveCode : int32_t {
    MOVE_TURN_LEFT = 12,
    MOVE_FORWARD = 13,
    MOVE_TURN_RIGHT = 14,
    MOVE_BACK = 15,
};

// The object character of the keeper's start cell.
inline constexpr uint8_t KEEPER_CHAR = '@';

struct GoalMarker {
    float cellX;
    float cellY;
    uint32_t spare;
    kv::CQuaternion rotation; // identity turned 180 degrees about X at creation
    float spin;
};

void BuildBoard(CGame* game);
void FreeBoard(CGame* game);
bool IsWallChar(const CGame* game, uint8_t c);
bool IsBoxChar(const CGame* game, uint8_t c);
bool IsGoalChar(const CGame* game, uint8_t c);
BoxType* FindBoxType(const CGame* game, uint8_t c);
bool IsWallAt(const CGame* game, int32_t x, int32_t y);
bool IsBoxAt(const CGame* game, int32_t x, int32_t y);
bool CanEnter(const CGame* game, int32_t x, int32_t y);
int32_t CellIndex(const CGame* game, int32_t x, int32_t y);
void FindKeeperStart(const CGame* game, float* x, float* y);
void StepForward(CGame* game);
void StepBack(CGame* game);
void TurnLeft(CGame* game);
void TurnRight(CGame* game);
uint32_t UpdateGoalMarkers(CGame* game);
void ClearGoalMarkers(CGame* game);

// The board's share of a level build: layers, tile meshes, goal markers,
// keeper start, facing, history and play clock.
void BuildLevelBoard(CGame* game);

// The level the board plays: the current collection's level at the level index.
const Level* CurrentLevel(const CGame* game);
