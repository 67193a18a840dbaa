#include "game/rules/board.h"

#include <cstring>

#include "game/state/game.h"
#include "game/rules/jingles.h"
#include "kv/IMemory.h"

namespace kv::game {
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

// Float to integer toward zero: a move ends on whole cells.
int32_t Trunc(float value)
{
    return int32_t(value);
}

bool OnBoard(const CGame& game, int32_t x, int32_t y)
{
    const Level* level = CurrentLevel(game);
    return x >= 0 && y >= 0 && x < int32_t(level->width) && y < int32_t(level->height);
}

void StartMove(CGame& game, Offset offset)
{
    game.keeper.headingAtMoveStart = game.keeper.heading;
    game.keeper.targetX = game.keeper.keeperX;
    game.keeper.targetY = game.keeper.keeperY;
    game.keeper.turnDelta = 0;
    game.keeper.dx = offset.dx;
    game.keeper.dy = offset.dy;
}

void StartTurn(CGame& game, float delta, MoveCode code)
{
    game.keeper.headingAtMoveStart = game.keeper.heading;
    game.keeper.turnDelta = delta;
    game.keeper.busy = true;
    game.board.moveHistory.AddValue<int32_t>(code);
}

void PlayStepSound(CGame& game)
{
    StopJingle(game, JINGLE_BACKGROUND);
    PlayJingle(game, JINGLE_STEP);
}

int32_t FindMarker(const CGame& game, int32_t x, int32_t y)
{
    for (uint32_t i = 0; i < game.board.goalMarkers.GetCount(); ++i) {
        const GoalMarker* marker = game.board.goalMarkers.At<GoalMarker*>(i);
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

const Level* CurrentLevel(const CGame& game)
{
    const Collection* collection = game.board.collection;
    if (!collection || game.board.levelIndex >= collection->levels.GetCount())
        return nullptr;
    return collection->GetLevel(game.board.levelIndex);
}

void BuildBoard(CGame& game)
{
    FreeBoard(game);
    const Level* level = CurrentLevel(game);
    if (!level)
        return;
    const uint32_t size = level->width * level->height;
    game.board.workingTiles = static_cast<uint8_t*>(Memory()->Alloc(size));
    game.board.workingObjects = static_cast<uint8_t*>(Memory()->Alloc(size));
    memcpy(game.board.workingTiles, level->tiles, size);
    memcpy(game.board.workingObjects, level->objects, size);
}

void FreeBoard(CGame& game)
{
    Memory()->FreeRef(reinterpret_cast<void**>(&game.board.workingTiles));
    Memory()->FreeRef(reinterpret_cast<void**>(&game.board.workingObjects));
}

bool IsWallChar(const CGame& game, uint8_t c)
{
    return FindType<WallType>(game.board.collection->wallTypes, c) != nullptr;
}

bool IsBoxChar(const CGame& game, uint8_t c)
{
    return FindBoxType(game, c) != nullptr;
}

bool IsGoalChar(const CGame& game, uint8_t c)
{
    // A floor type of the character without the goal flag does not end the
    // search: a later one with the flag still makes it a goal.
    const kv::CDynamicArray& floors = game.board.collection->floorTypes;
    for (uint32_t i = 0; i < floors.GetCount(); ++i) {
        const FloorType* type = floors.At<FloorType*>(i);
        if (type->character == c && type->goal == 1)
            return true;
    }
    return false;
}

BoxType* FindBoxType(const CGame& game, uint8_t c)
{
    return FindType<BoxType>(game.board.collection->boxTypes, c);
}

int32_t CellIndex(const CGame& game, int32_t x, int32_t y)
{
    return int32_t(CurrentLevel(game)->width) * y + x;
}

bool IsWallAt(const CGame& game, int32_t x, int32_t y)
{
    return IsWallChar(game, game.board.workingTiles[CellIndex(game, x, y)]);
}

bool IsBoxAt(const CGame& game, int32_t x, int32_t y)
{
    return IsBoxChar(game, game.board.workingObjects[CellIndex(game, x, y)]);
}

bool CanEnter(const CGame& game, int32_t x, int32_t y)
{
    return OnBoard(game, x, y) && !IsWallAt(game, x, y) && !IsBoxAt(game, x, y);
}

void FindKeeperStart(const CGame& game, float* x, float* y)
{
    const Level* level = CurrentLevel(game);
    // Without a level (no collection, or an index past its levels) there is
    // no board to scan, as BuildBoard leaves no layers then.
    if (!level || !game.board.workingObjects)
        return;
    // Column by column: the first '@' of the first column that has one.
    for (int32_t cx = 0; cx < int32_t(level->width); ++cx) {
        for (int32_t cy = 0; cy < int32_t(level->height); ++cy) {
            if (game.board.workingObjects[CellIndex(game, cx, cy)] == KEEPER_CHAR) {
                *x = float(cx);
                *y = float(cy);
                return;
            }
        }
    }
}

void TurnLeft(CGame& game)
{
    if (game.keeper.busy || !HasBoard(game))
        return;
    game.keeper.facing = (game.keeper.facing + 1) % 4;
    StartTurn(game, -90, MOVE_TURN_LEFT);
}

void TurnRight(CGame& game)
{
    if (game.keeper.busy || !HasBoard(game))
        return;
    game.keeper.facing = (game.keeper.facing + 3) % 4;
    StartTurn(game, 90, MOVE_TURN_RIGHT);
}

void StepBack(CGame& game)
{
    if (game.keeper.busy || !HasBoard(game))
        return;
    const Offset forward = FORWARD[game.keeper.facing];
    StartMove(game, {-forward.dx, -forward.dy});
    if (CanEnter(game, Trunc(game.keeper.keeperX + game.keeper.dx), Trunc(game.keeper.keeperY + game.keeper.dy))) {
        PlayStepSound(game);
        game.keeper.busy = true;
        game.board.moveHistory.AddValue<int32_t>(MOVE_BACK);
        return;
    }
    game.keeper.dx = game.keeper.dy = 0;
}

void StepForward(CGame& game)
{
    if (game.keeper.busy || !HasBoard(game))
        return;
    StartMove(game, FORWARD[game.keeper.facing]);
    game.keeper.busy = true;
    const float x = game.keeper.keeperX, y = game.keeper.keeperY;
    const float dx = game.keeper.dx, dy = game.keeper.dy;
    const int32_t nx = Trunc(x + dx), ny = Trunc(y + dy);
    if (CanEnter(game, nx, ny)) {
        PlayStepSound(game);
        game.board.moveHistory.AddValue<int32_t>(MOVE_FORWARD);
        return;
    }
    const int32_t bx = Trunc(x + 2 * dx), by = Trunc(y + 2 * dy);
    if (OnBoard(game, nx, ny) && IsBoxAt(game, nx, ny) && CanEnter(game, bx, by)) {
        bool created = false;
        SlideRecord* record = GetSlideRecord(game, x + dx, y + dy, &created);
        if (record) {
            game.board.workingObjects[CellIndex(game, nx, ny)] = 0;
            record->targetCellIndex = CellIndex(game, bx, by);
            record->startPosition = record->position = {x + dx, y + dy, 0};
            record->direction = {dx, dy, 0};
            record->progress = 0;
            PlayStepSound(game);
            PlayJingle(game, JINGLE_PUSH);
            if (created) {
                MarkBoardChanged(game, CHANGE_WALLS | CHANGE_BOXES);
                game.board.slideList.AddValue(record);
            }
            game.board.moveHistory.AddValue<int32_t>(MOVE_FORWARD);
            return;
        }
    }
    game.keeper.dx = game.keeper.dy = 0;
    game.keeper.busy = false;
}

uint32_t UpdateGoalMarkers(CGame& game)
{
    const uint32_t before = game.board.goalMarkers.GetCount();
    const Level* level = CurrentLevel(game);
    if (!level || !game.board.workingTiles)
        return before;
    for (int32_t x = 0; x < int32_t(level->width); ++x) {
        for (int32_t y = 0; y < int32_t(level->height); ++y) {
            const int32_t cell = CellIndex(game, x, y);
            if (!IsGoalChar(game, game.board.workingTiles[cell]))
                continue;
            const int32_t marker = FindMarker(game, x, y);
            if (IsBoxChar(game, game.board.workingObjects[cell])) {
                if (marker >= 0)
                    continue;
                auto* created = static_cast<GoalMarker*>(Memory()->Alloc(sizeof(GoalMarker)));
                *created = {float(x), float(y), 0, kv::CQuaternion(), 0};
                created->rotation.RotateX(180);
                game.board.goalMarkers.AddValue(created);
            } else if (marker >= 0) {
                Memory()->Free(game.board.goalMarkers.At<GoalMarker*>(uint32_t(marker)));
                game.board.goalMarkers.RemoveAt(uint32_t(marker), 1);
            }
        }
    }
    const uint32_t after = game.board.goalMarkers.GetCount();
    if (after > before)
        PlayJingle(game, JINGLE_GOAL);
    return after;
}

void ClearGoalMarkers(CGame& game)
{
    for (uint32_t i = 0; i < game.board.goalMarkers.GetCount(); ++i)
        Memory()->Free(game.board.goalMarkers.At<GoalMarker*>(i));
    game.board.goalMarkers.Clear();
}

void MarkBoardChanged(CGame& game, uint32_t changes)
{
    game.geometry->Rebuild(game, changes);
    if (changes & CHANGE_BOXES)
        UpdateGoalMarkers(game);
}

SlideRecord* GetSlideRecord(CGame& game, float x, float y, bool* created)
{
    const uint8_t c = game.board.workingObjects[CellIndex(game, int32_t(x), int32_t(y))];
    const BoxType* type = FindBoxType(game, c);
    if (!type)
        return nullptr;
    for (uint32_t i = 0; i < game.board.slideList.GetCount(); ++i) {
        SlideRecord* record = game.board.slideList.At<SlideRecord*>(i);
        if (record->position.x == x && record->position.y == y) {
            *created = false;
            return record;
        }
    }
    *created = true;
    auto* record = static_cast<SlideRecord*>(Memory()->Alloc(sizeof(SlideRecord)));
    *record = {};
    record->mesh = game.geometry->CreateSlideMesh(game, *type);
    return record;
}

void FreeSlideRecord(CGame& game, SlideRecord* record)
{
    game.geometry->FreeTileMesh(record->mesh);
    Memory()->Free(record);
}

void ClearSlideList(CGame& game)
{
    for (uint32_t i = 0; i < game.board.slideList.GetCount(); ++i)
        FreeSlideRecord(game, game.board.slideList.At<SlideRecord*>(i));
    game.board.slideList.Clear();
}

bool HasBoard(const CGame& game)
{
    return CurrentLevel(game) && game.board.workingTiles && game.board.workingObjects;
}

} // namespace kv::game
