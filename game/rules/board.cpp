/*
 * Holds the grid rules of the level in play: what each cell contains, whether a step walks, pushes
 * or is refused, and what the start of a move changes. BuildBoard copies the level's two layers,
 * and the rules work on these copies, so the level itself stays as loaded. A push takes the box
 * out of the object layer and hands it to a slide record until the slide ends. A move command does
 * nothing while keeper.busy is set. Goal markers are derived from the layers, so the layers must
 * be written before the markers are updated.
 */
#include "game/rules/board.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/geometry/vertex_stream.h"
#include "game/state/game.h"
#include "game/rules/jingles.h"
#include "kv/IImage.h"
#include "kv/IMemory.h"

namespace kv::game {

TileMesh::TileMesh(int32_t meshKind, uint8_t meshCharacter, const char* file, CVertexBuffer* buffer,
                   int32_t triangles)
    : kind(meshKind), character(meshCharacter), textureFile(file), vertexBuffer(buffer), triangleCount(triangles)
{
}

TileMesh::~TileMesh()
{
    // Each chunk that has a vertex buffer gives back its reference here; a chunk without one is
    // skipped.
    for (uint32_t i = 0; i < chunks.GetCount(); ++i) {
        if (CVertexBuffer* vertices = chunks.At(i).vertices)
            vertices->Release();
    }
}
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
    // Positions passed in are whole cells, so nothing is lost. A step off the left edge gives 0 -
    // 1 = -1, which OnBoard turns away, whereas a position of -0.5 would become 0 and count as on
    // the board.
    return int32_t(value);
}

bool OnBoard(const SBoardState& board, int32_t x, int32_t y)
{
    const Level* level = CurrentLevel(board);
    // The sizes are cast to signed so that a negative coordinate is compared as negative and not
    // as a huge unsigned number.
    return x >= 0 && y >= 0 && x < int32_t(level->width) && y < int32_t(level->height);
}

// Prepares a step without starting it: the target is still the cell the keeper stands on and busy
// is untouched, because the caller has yet to find out whether the step is possible.
void StartMove(SKeeperState& keeper, Offset offset)
{
    keeper.headingAtMoveStart = keeper.heading;
    keeper.targetX = keeper.keeperX;
    keeper.targetY = keeper.keeperY;
    keeper.turnDelta = 0;
    keeper.dx = offset.dx;
    keeper.dy = offset.dy;
}

// The caller has already changed facing, which takes effect at once, while the heading follows
// over the frames by delta degrees. A turn is an entry of its own in the move history.
void StartTurn(CGame& game, float delta, MoveCode code)
{
    game.keeper.headingAtMoveStart = game.keeper.heading;
    game.keeper.turnDelta = delta;
    game.keeper.busy = true;
    game.board.moveHistory.Add(code);
}

void PlayStepSound(IJingles& jingles)
{
    // The background gives way to the step; UpdatePlay starts it again in a frame in which neither
    // sound plays.
    jingles.Stop(JINGLE_BACKGROUND);
    jingles.Play(JINGLE_STEP);
}

// Grows with every marker that FindMarker looks at and is not reset, so a reader measures the cost
// of an operation as the difference of two readings.
uint64_t g_markerEntriesCompared = 0;

int32_t FindMarker(const SBoardState& board, int32_t x, int32_t y)
{
    for (uint32_t i = 0; i < board.goalMarkers.GetCount(); ++i) {
        const GoalMarker* marker = board.goalMarkers.At(i);
        ++g_markerEntriesCompared;
        // Marker cells are floats made from whole numbers, so the comparison is exact.
        if (marker->cellX == float(x) && marker->cellY == float(y))
            return int32_t(i);
    }
    return -1;
}

// When several types share a character the first in the table wins; null means that no type has
// it.
template <class Type>
Type* FindType(const kv::CArrayOf<Type*>& table, uint8_t c)
{
    for (uint32_t i = 0; i < table.GetCount(); ++i) {
        Type* type = table.At(i);
        if (type->character == c)
            return type;
    }
    return nullptr;
}

void AddGoalMarker(CGame& game, int32_t x, int32_t y)
{
    // The allocator returns plain memory without running a constructor, so the whole marker is
    // assigned before it is used.
    auto* created = static_cast<GoalMarker*>(Memory()->Alloc(sizeof(GoalMarker)));
    *created = {float(x), float(y), 0, kv::CQuaternion(), 0};
    created->rotation.RotateX(180);
    game.board.goalMarkers.Add(created);
}

void RemoveGoalMarker(CGame& game, int32_t marker)
{
    // The marker is freed first, while its index still leads to it.
    Memory()->Free(game.board.goalMarkers.At(uint32_t(marker)));
    game.board.goalMarkers.RemoveAt(uint32_t(marker), 1);
}

// The marker count after a pass over the goals; the goal jingle sounds
// when the pass added one.
uint32_t GoalMarkersAfterPass(CGame& game, uint32_t before)
{
    // Only the net change counts: a pass that removes one marker and adds another goes from, say,
    // 2 to 2 and stays silent.
    const uint32_t after = game.board.goalMarkers.GetCount();
    if (after > before)
        game.jingles->Play(JINGLE_GOAL);
    return after;
}

} // namespace

// Null stands for no level, either because no collection is loaded or because the index is past
// its end. Callers that may run in that state must test for it.
const Level* CurrentLevel(const SBoardState& board)
{
    const Collection* collection = board.collection;
    if (!collection || board.levelIndex >= collection->levels.GetCount())
        return nullptr;
    return collection->GetLevel(board.levelIndex);
}

void BuildBoard(SBoardState& board)
{
    // The old layers go first, so a level can be built again over a running one. Without a level
    // the function stops after this, and HasBoard is then false.
    FreeBoard(board);
    const Level* level = CurrentLevel(board);
    if (!level)
        return;
    // One byte per cell in each layer, stored row by row as CellIndex expects.
    const uint32_t size = level->width * level->height;
    board.workingTiles = static_cast<uint8_t*>(Memory()->Alloc(size));
    board.workingObjects = static_cast<uint8_t*>(Memory()->Alloc(size));
    memcpy(board.workingTiles, level->tiles, size);
    memcpy(board.workingObjects, level->objects, size);
}

void FreeBoard(SBoardState& board)
{
    Memory()->FreeRef(reinterpret_cast<void**>(&board.workingTiles));
    Memory()->FreeRef(reinterpret_cast<void**>(&board.workingObjects));
}

// The type tables belong to the collection, so one must be loaded, and the meaning of a character
// can differ between collections.
bool IsWallChar(const SBoardState& board, uint8_t c)
{
    return FindType<WallType>(board.collection->wallTypes, c) != nullptr;
}

bool IsBoxChar(const SBoardState& board, uint8_t c)
{
    return FindBoxType(board, c) != nullptr;
}

bool IsGoalChar(const SBoardState& board, uint8_t c)
{
    // A floor type of the character without the goal flag does not end the
    // search: a later one with the flag still makes it a goal.
    const kv::CArrayOf<FloorType*>& floors = board.collection->floorTypes;
    for (uint32_t i = 0; i < floors.GetCount(); ++i) {
        const FloorType* type = floors.At(i);
        if (type->character == c && type->goal == 1)
            return true;
    }
    return false;
}

BoxType* FindBoxType(const SBoardState& board, uint8_t c)
{
    return FindType<BoxType>(board.collection->boxTypes, c);
}

// Rows follow each other: in a level 5 cells wide, cell (3, 2) has the index 5 * 2 + 3 = 13. The
// range is not checked here, so a cell that may lie outside must pass OnBoard first.
int32_t CellIndex(const SBoardState& board, int32_t x, int32_t y)
{
    return int32_t(CurrentLevel(board)->width) * y + x;
}

bool IsWallAt(const SBoardState& board, int32_t x, int32_t y)
{
    return IsWallChar(board, board.workingTiles[CellIndex(board, x, y)]);
}

bool IsBoxAt(const SBoardState& board, int32_t x, int32_t y)
{
    return IsBoxChar(board, board.workingObjects[CellIndex(board, x, y)]);
}

bool CanEnter(const SBoardState& board, int32_t x, int32_t y)
{
    // OnBoard has to come first, because the other two tests read the layers at that cell without
    // a range check.
    return OnBoard(board, x, y) && !IsWallAt(board, x, y) && !IsBoxAt(board, x, y);
}

// Leaves x and y as they were when there is no level or no keeper on it, so the caller must give
// them a value beforehand.
void FindKeeperStart(const SBoardState& board, float* x, float* y)
{
    const Level* level = CurrentLevel(board);
    // Without a level (no collection, or an index past its levels) there is
    // no board to scan, as BuildBoard leaves no layers then.
    if (!level || !board.workingObjects)
        return;
    // Column by column: the first '@' of the first column that has one.
    for (int32_t cx = 0; cx < int32_t(level->width); ++cx) {
        for (int32_t cy = 0; cy < int32_t(level->height); ++cy) {
            if (board.workingObjects[CellIndex(board, cx, cy)] == KEEPER_CHAR) {
                *x = float(cx);
                *y = float(cy);
                return;
            }
        }
    }
}

// Judges a step without changing anything. With the keeper at (2, 3) and the offset (0, -1), the
// cell to enter is (2, 2) and a box found there would have to move to (2, 1).
StepResult StepResultOf(const SBoardState& board, float x, float y, float dx, float dy, bool mayPush)
{
    const int32_t nx = Trunc(x + dx), ny = Trunc(y + dy);
    if (CanEnter(board, nx, ny))
        return StepResult::Walk;
    const int32_t bx = Trunc(x + 2 * dx), by = Trunc(y + 2 * dy);
    // The edge is tested again because CanEnter may have failed on it, and IsBoxAt would then read
    // outside the layer. A second box or a wall behind the first makes CanEnter fail, so at most
    // one box is pushed at a time.
    if (mayPush && OnBoard(board, nx, ny) && IsBoxAt(board, nx, ny) && CanEnter(board, bx, by))
        return StepResult::Push;
    return StepResult::Refused;
}

int32_t FacingAfterTurn(int32_t facing, MoveCode turn)
{
    // Adding 3 is one step back modulo 4 without a negative value in between: a left turn takes 3
    // to 4 % 4 = 0, a right turn takes 0 to 3 % 4 = 3.
    return (facing + (turn == MOVE_TURN_LEFT ? 1 : 3)) % 4;
}

// The facing is used directly as an index and must lie between 0 and 3, the range FacingAfterTurn
// keeps to.
void ForwardOf(int32_t facing, float* dx, float* dy)
{
    *dx = FORWARD[facing].dx;
    *dy = FORWARD[facing].dy;
}

// Counts from the layers and not from the markers. A box that is still sliding is in neither its
// old nor its new cell, so it does not count until its slide has ended.
uint32_t CountBoxesOnGoals(const SBoardState& board)
{
    const Level* level = CurrentLevel(board);
    if (!level || !board.workingTiles || !board.workingObjects)
        return 0;
    uint32_t count = 0;
    const uint32_t cells = level->width * level->height;
    for (uint32_t cell = 0; cell < cells; ++cell) {
        if (IsGoalChar(board, board.workingTiles[cell]) && IsBoxChar(board, board.workingObjects[cell]))
            ++count;
    }
    return count;
}

void TurnLeft(CGame& game)
{
    // A turn needs no free cell, so only a running move or a missing board can stop it.
    if (game.keeper.busy || !HasBoard(game.board))
        return;
    game.keeper.facing = FacingAfterTurn(game.keeper.facing, MOVE_TURN_LEFT);
    StartTurn(game, -90, MOVE_TURN_LEFT);
}

void TurnRight(CGame& game)
{
    if (game.keeper.busy || !HasBoard(game.board))
        return;
    game.keeper.facing = FacingAfterTurn(game.keeper.facing, MOVE_TURN_RIGHT);
    StartTurn(game, 90, MOVE_TURN_RIGHT);
}

void StepBack(CGame& game)
{
    if (game.keeper.busy || !HasBoard(game.board))
        return;
    const Offset forward = FORWARD[game.keeper.facing];
    StartMove(game.keeper, {-forward.dx, -forward.dy});
    const SKeeperState& keeper = game.keeper;
    // Pushing is not allowed backwards, so a box behind the keeper blocks the step just as a wall
    // does.
    if (StepResultOf(game.board, keeper.keeperX, keeper.keeperY, keeper.dx, keeper.dy, false) == StepResult::Walk) {
        PlayStepSound(*game.jingles);
        game.keeper.busy = true;
        game.board.moveHistory.Add(MOVE_BACK);
        return;
    }
    // A refused step takes back only the direction; busy was not set and nothing entered the
    // history.
    game.keeper.dx = game.keeper.dy = 0;
}

void StepForward(CGame& game)
{
    if (game.keeper.busy || !HasBoard(game.board))
        return;
    StartMove(game.keeper, FORWARD[game.keeper.facing]);
    // Set before the step is judged, and cleared again at the end of the function if the step
    // turns out to be refused.
    game.keeper.busy = true;
    const float x = game.keeper.keeperX, y = game.keeper.keeperY;
    const float dx = game.keeper.dx, dy = game.keeper.dy;
    const StepResult result = StepResultOf(game.board, x, y, dx, dy, true);
    if (result == StepResult::Walk) {
        PlayStepSound(*game.jingles);
        game.board.moveHistory.Add(MOVE_FORWARD);
        return;
    }
    if (result == StepResult::Push) {
        const int32_t nx = Trunc(x + dx), ny = Trunc(y + dy);
        const int32_t bx = Trunc(x + 2 * dx), by = Trunc(y + 2 * dy);
        bool created = false;
        // This has to happen while the box is still in its cell, since its type is read from there
        // and the cell is cleared right after.
        SlideRecord* record = GetSlideRecord(game, x + dx, y + dy, &created);
        if (record) {
            game.board.workingObjects[CellIndex(game.board, nx, ny)] = 0;
            // The target cell stays empty in the layer during the slide; this index is where the
            // box is written when it ends.
            record->targetCellIndex = CellIndex(game.board, bx, by);
            record->startPosition = record->position = {x + dx, y + dy, 0};
            record->direction = {dx, dy, 0};
            // A reused record still carries the progress of its ended slide. Without the reset,
            // the loop below would take it for an ended one and report its new target, which holds
            // no box yet.
            record->progress = 0;
            PlayStepSound(*game.jingles);
            game.jingles->Play(JINGLE_PUSH);
            // The walls never change with the boxes: only the box the push
            // lifted off the board leaves its type's mesh (and its goal's
            // marker), and the boxes of slides that ended but were not yet
            // taken off the slide list (the keeper pushed again first) join
            // theirs. A box pushed again before its slide was taken off is
            // in no mesh, unless another push since put it there: that
            // push's record is then on the list too, as slides are taken
            // off together.
            if (created || game.board.slideList.GetCount() > 1) {
                CArrayOf<int32_t> changed;
                // The lifted box's cell is reported although it is empty by now, as that is how
                // its mesh and its marker learn that the box has gone.
                changed.Add(CellIndex(game.board, nx, ny));
                for (uint32_t i = 0; i < game.board.slideList.GetCount(); ++i) {
                    const SlideRecord* ended = game.board.slideList.At(i);
                    if (ended->progress >= 1)
                        changed.Add(ended->targetCellIndex);
                }
                MarkBoxesChanged(game, changed.GetData(), changed.GetCount());
            }
            // A reused record is in the list already, and a second entry would make ClearSlideList
            // free it twice.
            if (created)
                game.board.slideList.Add(record);
            game.board.moveHistory.Add(MOVE_FORWARD);
            return;
        }
    }
    // Reached when the step is refused or no slide record is found: the keeper is free for the
    // next command and the history is unchanged.
    game.keeper.dx = game.keeper.dy = 0;
    game.keeper.busy = false;
}

// Goes over the whole board and brings the markers into line with the boxes, returning the new
// marker count. Use it when the changed cells are not known; UpdateGoalMarkersAt does the same for
// a list of cells.
uint32_t UpdateGoalMarkers(CGame& game)
{
    const uint32_t before = game.board.goalMarkers.GetCount();
    const Level* level = CurrentLevel(game.board);
    if (!level || !game.board.workingTiles)
        return before;
    // The cells that hold a marker, found once: asking the marker list for
    // every goal cell would cost the square of the goal count at every push.
    std::vector<bool> marked(size_t(level->width) * level->height, false);
    for (uint32_t i = 0; i < before; ++i) {
        const GoalMarker* marker = game.board.goalMarkers.At(i);
        const int32_t x = int32_t(marker->cellX), y = int32_t(marker->cellY);
        if (OnBoard(game.board, x, y))
            marked[size_t(CellIndex(game.board, x, y))] = true;
    }
    for (int32_t x = 0; x < int32_t(level->width); ++x) {
        for (int32_t y = 0; y < int32_t(level->height); ++y) {
            const int32_t cell = CellIndex(game.board, x, y);
            if (!IsGoalChar(game.board, game.board.workingTiles[cell]))
                continue;
            // This is the state from before the pass. It stays valid although markers come and go
            // meanwhile, because each cell is visited only once.
            const bool hasMarker = marked[size_t(cell)];
            if (IsBoxChar(game.board, game.board.workingObjects[cell])) {
                if (hasMarker)
                    continue;
                AddGoalMarker(game, x, y);
            } else if (hasMarker) {
                // A box left this goal: one marker to find, at most one per
                // slide's end.
                RemoveGoalMarker(game, FindMarker(game.board, x, y));
            }
        }
    }
    return GoalMarkersAfterPass(game, before);
}

// Cells outside the board and repeated cells are allowed and dropped, so a caller can collect them
// without checking. Without a board the markers stay as they are.
uint32_t UpdateGoalMarkersAt(CGame& game, const int32_t* cells, uint32_t count)
{
    const uint32_t before = game.board.goalMarkers.GetCount();
    const Level* level = CurrentLevel(game.board);
    if (!level || !game.board.workingTiles || !game.board.workingObjects)
        return before;
    const int32_t width = int32_t(level->width);
    const int32_t total = width * int32_t(level->height);
    // In the order of the whole pass, column by column, each cell once: the
    // markers it creates follow each other as that pass would add them.
    std::vector<int32_t> order;
    for (uint32_t i = 0; i < count; ++i) {
        if (cells[i] >= 0 && cells[i] < total)
            order.push_back(cells[i]);
    }
    // In a level 3 wide, the cells 1, 3 and 4 lie in columns 1, 0 and 1 and are sorted to 3, 1, 4.
    // Equal cells end up side by side, which the removal of duplicates below relies on.
    std::sort(order.begin(), order.end(), [width](int32_t a, int32_t b) {
        return a % width != b % width ? a % width < b % width : a < b;
    });
    order.erase(std::unique(order.begin(), order.end()), order.end());
    for (const int32_t cell : order) {
        if (!IsGoalChar(game.board, game.board.workingTiles[cell]))
            continue;
        const int32_t x = cell % width, y = cell / width;
        // Searching the marker list is affordable here because it happens only for the listed goal
        // cells, not for every goal of the board.
        const int32_t marker = FindMarker(game.board, x, y);
        if (IsBoxChar(game.board, game.board.workingObjects[cell])) {
            if (marker >= 0)
                continue;
            AddGoalMarker(game, x, y);
        } else if (marker >= 0) {
            RemoveGoalMarker(game, marker);
        }
    }
    return GoalMarkersAfterPass(game, before);
}

uint64_t MarkerEntriesCompared()
{
    return g_markerEntriesCompared;
}

void ClearGoalMarkers(SBoardState& board)
{
    // The list holds only pointers, so each marker is freed before the list is emptied.
    for (uint32_t i = 0; i < board.goalMarkers.GetCount(); ++i)
        Memory()->Free(board.goalMarkers.At(i));
    board.goalMarkers.Clear();
}

// The object layer must already show the new state, since the markers are worked out from it.
void MarkBoxesChanged(CGame& game, const int32_t* cells, uint32_t count)
{
    game.geometry->RebuildBoxesAt(game, cells, count);
    UpdateGoalMarkersAt(game, cells, count);
}

// Returns the record whose box lies at this cell, or a new one with a mesh of the box's type. Null
// means that the cell holds no box, and created is then left as it was.
SlideRecord* GetSlideRecord(CGame& game, float x, float y, bool* created)
{
    const uint8_t c = game.board.workingObjects[CellIndex(game.board, int32_t(x), int32_t(y))];
    const BoxType* type = FindBoxType(game.board, c);
    if (!type)
        return nullptr;
    for (uint32_t i = 0; i < game.board.slideList.GetCount(); ++i) {
        SlideRecord* record = game.board.slideList.At(i);
        // Exact comparison works because an ended slide leaves its box on whole coordinates.
        if (record->position.x == x && record->position.y == y) {
            *created = false;
            return record;
        }
    }
    *created = true;
    // The new record is not in the slide list yet; the caller fills in its movement and adds it.
    auto* record = static_cast<SlideRecord*>(Memory()->Alloc(sizeof(SlideRecord)));
    *record = {};
    record->mesh = game.geometry->CreateSlideMesh(game, *type);
    return record;
}

void FreeSlideRecord(IBoardGeometry& geometry, SlideRecord* record)
{
    // The mesh goes first, as its pointer is stored in the record.
    geometry.FreeTileMesh(record->mesh);
    Memory()->Free(record);
}

// Boxes that are still sliding are not written back to the object layer, so they are gone from the
// board until the layers are built again.
void ClearSlideList(CGame& game)
{
    for (uint32_t i = 0; i < game.board.slideList.GetCount(); ++i)
        FreeSlideRecord(*game.geometry, game.board.slideList.At(i));
    game.board.slideList.Clear();
}

// Guards the move commands: the rules they call use the level, the collection and both layers
// without testing them again.
bool HasBoard(const SBoardState& board)
{
    return CurrentLevel(board) && board.workingTiles && board.workingObjects;
}

} // namespace kv::game
