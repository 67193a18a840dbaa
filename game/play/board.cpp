#include "game/play/board.h"

#include <cstring>

#include "game/scene/board_geometry.h"
#include "game/play/game.h"
#include "game/sound/jingles.h"
#include "kv/IMemory.h"

namespace {

struct Offset {
    float dx, dy;
};

// Indexed by facing: 0 looks toward y - 1, 1 toward x + 1.
constexpr Offset FORWARD[4] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};

IMemory* Memory()
{
    return kv::ModuleMemory();
}

// Float to integer toward zero, as the original's conversions did.
int32_t Trunc(float value)
{
    return int32_t(value);
}

bool OnBoard(const CGame* game, int32_t x, int32_t y)
{
    const Level* level = CurrentLevel(game);
    return x >= 0 && y >= 0 && x < int32_t(level->width) && y < int32_t(level->height);
}

void StartMove(CGame* game, Offset offset)
{
    game->headingAtMoveStart = game->heading;
    game->targetX = game->keeperX;
    game->targetY = game->keeperY;
    game->turnDelta = 0;
    game->dx = offset.dx;
    game->dy = offset.dy;
}

void StartTurn(CGame* game, float delta, MoveCode code)
{
    game->headingAtMoveStart = game->heading;
    game->turnDelta = delta;
    game->busy = 1;
    game->moveHistory.AddValue<int32_t>(code);
}

void PlayStepSound(CGame* game)
{
    StopJingle(game, JINGLE_BACKGROUND);
    PlayJingle(game, JINGLE_STEP);
}

int32_t FindMarker(const CGame* game, int32_t x, int32_t y)
{
    for (uint32_t i = 0; i < game->goalMarkers.GetCount(); ++i) {
        const GoalMarker* marker = game->goalMarkers.At<GoalMarker*>(i);
        if (marker->cellX == float(x) && marker->cellY == float(y))
            return int32_t(i);
    }
    return -1;
}

template <class Type>
Type* FindType(const kv::CDynamicArray& table, uint8_t c)
{
    for (uint32_t i = 0; i < table.GetCount(); ++i) {
        Type* type = table.At<Type*>(i);
        if (type->character == c)
            return type;
    }
    return nullptr;
}

} // namespace

const Level* CurrentLevel(const CGame* game)
{
    const Collection* collection = game->collection;
    if (!collection || game->levelIndex >= collection->levels.GetCount())
        return nullptr;
    return collection->GetLevel(game->levelIndex);
}

void BuildBoard(CGame* game)
{
    FreeBoard(game);
    const Level* level = CurrentLevel(game);
    if (!level)
        return;
    const uint32_t size = level->width * level->height;
    game->workingTiles = static_cast<uint8_t*>(Memory()->Alloc(size));
    game->workingObjects = static_cast<uint8_t*>(Memory()->Alloc(size));
    memcpy(game->workingTiles, level->tiles, size);
    memcpy(game->workingObjects, level->objects, size);
}

void FreeBoard(CGame* game)
{
    Memory()->FreeRef(reinterpret_cast<void**>(&game->workingTiles));
    Memory()->FreeRef(reinterpret_cast<void**>(&game->workingObjects));
}

bool IsWallChar(const CGame* game, uint8_t c)
{
    return FindType<WallType>(game->collection->wallTypes, c) != nullptr;
}

bool IsBoxChar(const CGame* game, uint8_t c)
{
    return FindBoxType(game, c) != nullptr;
}

bool IsGoalChar(const CGame* game, uint8_t c)
{
    // A floor type of the character without the goal flag does not end the
    // search: a later one with the flag still makes it a goal.
    const kv::CDynamicArray& floors = game->collection->floorTypes;
    for (uint32_t i = 0; i < floors.GetCount(); ++i) {
        const FloorType* type = floors.At<FloorType*>(i);
        if (type->character == c && type->goal == 1)
            return true;
    }
    return false;
}

BoxType* FindBoxType(const CGame* game, uint8_t c)
{
    return FindType<BoxType>(game->collection->boxTypes, c);
}

int32_t CellIndex(const CGame* game, int32_t x, int32_t y)
{
    return int32_t(CurrentLevel(game)->width) * y + x;
}

bool IsWallAt(const CGame* game, int32_t x, int32_t y)
{
    return IsWallChar(game, game->workingTiles[CellIndex(game, x, y)]);
}

bool IsBoxAt(const CGame* game, int32_t x, int32_t y)
{
    return IsBoxChar(game, game->workingObjects[CellIndex(game, x, y)]);
}

bool CanEnter(const CGame* game, int32_t x, int32_t y)
{
    return OnBoard(game, x, y) && !IsWallAt(game, x, y) && !IsBoxAt(game, x, y);
}

void FindKeeperStart(const CGame* game, float* x, float* y)
{
    const Level* level = CurrentLevel(game);
    // Without a level (no collection, or an index past its levels) there is
    // no board to scan, as BuildBoard leaves no layers then.
    if (!level || !game->workingObjects)
        return;
    // Column by column, as the original scanned.
    for (int32_t cx = 0; cx < int32_t(level->width); ++cx) {
        for (int32_t cy = 0; cy < int32_t(level->height); ++cy) {
            if (game->workingObjects[CellIndex(game, cx, cy)] == KEEPER_CHAR) {
                *x = float(cx);
                *y = float(cy);
                return;
            }
        }
    }
}

void TurnLeft(CGame* game)
{
    if (game->busy)
        return;
    game->facing = (game->facing + 1) % 4;
    StartTurn(game, -90, MOVE_TURN_LEFT);
}

void TurnRight(CGame* game)
{
    if (game->busy)
        return;
    game->facing = (game->facing + 3) % 4;
    StartTurn(game, 90, MOVE_TURN_RIGHT);
}

void StepBack(CGame* game)
{
    if (game->busy)
        return;
    const Offset forward = FORWARD[game->facing];
    StartMove(game, {-forward.dx, -forward.dy});
    if (CanEnter(game, Trunc(game->keeperX + game->dx), Trunc(game->keeperY + game->dy))) {
        PlayStepSound(game);
        game->busy = 1;
        game->moveHistory.AddValue<int32_t>(MOVE_BACK);
        return;
    }
    game->dx = game->dy = 0;
}

void StepForward(CGame* game)
{
    if (game->busy)
        return;
    StartMove(game, FORWARD[game->facing]);
    game->busy = 1;
    const float x = game->keeperX, y = game->keeperY;
    const float dx = game->dx, dy = game->dy;
    const int32_t nx = Trunc(x + dx), ny = Trunc(y + dy);
    if (CanEnter(game, nx, ny)) {
        PlayStepSound(game);
        game->moveHistory.AddValue<int32_t>(MOVE_FORWARD);
        return;
    }
    const int32_t bx = Trunc(x + 2 * dx), by = Trunc(y + 2 * dy);
    if (OnBoard(game, nx, ny) && IsBoxAt(game, nx, ny) && CanEnter(game, bx, by)) {
        bool created = false;
        SlideRecord* record = GetSlideRecord(game, x + dx, y + dy, &created);
        if (record) {
            game->workingObjects[CellIndex(game, nx, ny)] = 0;
            record->targetCellIndex = CellIndex(game, bx, by);
            record->startPosition = record->position = {x + dx, y + dy, 0};
            record->direction = {dx, dy, 0};
            record->progress = 0;
            PlayStepSound(game);
            PlayJingle(game, JINGLE_PUSH);
            if (created) {
                BuildWallMeshes(game, true);
                BuildBoxMeshes(game, true);
                game->slideList.AddValue(record);
            }
            game->moveHistory.AddValue<int32_t>(MOVE_FORWARD);
            return;
        }
    }
    game->dx = game->dy = 0;
    game->busy = 0;
}

uint32_t UpdateGoalMarkers(CGame* game)
{
    const uint32_t before = game->goalMarkers.GetCount();
    const Level* level = CurrentLevel(game);
    if (!level || !game->workingTiles)
        return before;
    for (int32_t x = 0; x < int32_t(level->width); ++x) {
        for (int32_t y = 0; y < int32_t(level->height); ++y) {
            const int32_t cell = CellIndex(game, x, y);
            if (!IsGoalChar(game, game->workingTiles[cell]))
                continue;
            const int32_t marker = FindMarker(game, x, y);
            if (IsBoxChar(game, game->workingObjects[cell])) {
                if (marker >= 0)
                    continue;
                auto* created = static_cast<GoalMarker*>(Memory()->Alloc(sizeof(GoalMarker)));
                *created = {float(x), float(y), 0, kv::CQuaternion(), 0};
                created->rotation.RotateX(180);
                game->goalMarkers.AddValue(created);
            } else if (marker >= 0) {
                Memory()->Free(game->goalMarkers.At<GoalMarker*>(uint32_t(marker)));
                game->goalMarkers.RemoveAt(uint32_t(marker), 1);
            }
        }
    }
    const uint32_t after = game->goalMarkers.GetCount();
    if (after > before)
        PlayJingle(game, JINGLE_GOAL);
    return after;
}

void ClearGoalMarkers(CGame* game)
{
    for (uint32_t i = 0; i < game->goalMarkers.GetCount(); ++i)
        Memory()->Free(game->goalMarkers.At<GoalMarker*>(i));
    game->goalMarkers.Clear();
}

void BuildLevelBoard(CGame* game)
{
    BuildBoard(game);
    ClearGoalMarkers(game);
    // Every mesh new; the box meshes end with the goal markers.
    BuildBoardMeshes(game);
    FindKeeperStart(game, &game->keeperX, &game->keeperY);
    game->targetX = game->keeperX;
    game->targetY = game->keeperY;
    game->heading = game->headingAtMoveStart = 0;
    game->facing = 0;
    game->moveHistory.Clear();
    game->playSeconds = 0;
    game->slideEnded = 0;
    game->timerRunning = 1;
}
