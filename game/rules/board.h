#pragma once
// The playing state of one level: working layers, keeper, moves and the
// boxes that stand on goals, and the geometry seam the board's changes go
// through.

#include <cstdint>

#include "core/module_memory.h"
#include "engine/base/math.h"
#include "game/rules/collection.h"
#include "kv/Ref.h"

struct IImage;

namespace kv {
class CStreamDeclaration;
class CVertexBuffer;
} // namespace kv

namespace kv::game {

class CGame;
struct SBoardState;
struct SSceneState;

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
    CQuaternion rotation; // identity turned 180 degrees about X at creation
    float spin;
};

enum TileKind : int32_t { TILE_FLOOR = 0, TILE_WALL = 1, TILE_BOX = 2 };

// A square piece of a board mesh: its own vertex buffer, so that a push
// rebuilds and sends to the device only the pieces it touches, and the box,
// in board coordinates, that holds its vertices, so that the scene can leave
// out the pieces the camera does not see.
struct BoardChunk {
    // The piece's place on the board: its column of pieces times the
    // board's rows of pieces plus its row. A mesh's pieces are kept in this
    // order.
    uint32_t piece;
    uint32_t vertexCount;
    CVertexBuffer* vertices; // one reference, held by the mesh
    CVector3 lowest, highest;
};

// Made with new and freed with delete.
struct TileMesh : CAllocated {
    // Takes over the buffer's reference.
    TileMesh(int32_t meshKind, uint8_t meshCharacter, const char* file, CVertexBuffer* buffer, int32_t triangles);
    // Releases the texture, the buffer and the pieces' buffers.
    ~TileMesh();
    TileMesh(const TileMesh&) = delete;
    TileMesh& operator=(const TileMesh&) = delete;

    int32_t kind;
    uint8_t character;
    const char* textureFile; // borrowed from the collection's type record
    CRef<IImage> texture;    // asked for by the scene steps before the mesh is drawn
    // A sliding box's vertices; null for a board mesh, whose vertices are
    // held by its pieces.
    CRef<CVertexBuffer> vertexBuffer;
    // Of the buffer, or of all the pieces.
    int32_t triangleCount;
    // A board mesh's pieces in piece order; a mesh without pieces (a
    // sliding box) is drawn whole from its buffer.
    CArrayOf<BoardChunk> chunks;
};

struct SlideRecord {
    TileMesh* mesh; // the box's own geometry at the origin, owned
    int32_t targetCellIndex;
    float progress;
    CVector3 startPosition; // cells
    CVector3 position;      // cells: the box's cell corner now
    CVector3 direction;     // cells per unit of progress
};

// What a board change touched; the geometry rebuilds those meshes.
enum BoardChange : uint32_t {
    CHANGE_FLOORS = 1,
    CHANGE_WALLS = 2,
    CHANGE_BOXES = 4,
    CHANGE_ALL = CHANGE_FLOORS | CHANGE_WALLS | CHANGE_BOXES,
};

// The meshes of the board: every tile mesh of the level, the meshes of
// sliding boxes and the board stream declaration they are bound to. The
// board says what changed; the geometry decides how to rebuild it.
class IBoardGeometry {
public:
    virtual ~IBoardGeometry() = default;
    // Rebuilds from the working layers the meshes of every kind named in
    // changes, each emptied first.
    virtual void Rebuild(CGame& game, uint32_t changes) = 0;
    // Rebuilds the box meshes where the working object layer changed at
    // the given cells (cell indices): the pieces that hold the cells or
    // their neighbours, whose box sides the change may open or hide. The
    // meshes come out as Rebuild(CHANGE_BOXES) would make them.
    virtual void RebuildBoxesAt(CGame& game, const int32_t* cells, uint32_t count) = 0;
    // A sliding box's own mesh: one box of the type at the origin.
    virtual TileMesh* CreateSlideMesh(CGame& game, const BoxType& type) = 0;
    // Releases the mesh's texture and vertex buffer and frees the record.
    virtual void FreeTileMesh(TileMesh* mesh) = 0;
    // Frees every mesh of the tile-mesh list and empties it.
    virtual void ClearTileMeshes(CGame& game) = 0;
    // The layout of every board vertex buffer; null before the first mesh.
    virtual CStreamDeclaration* StreamDeclaration() = 0;
};

void BuildBoard(SBoardState& board);
void FreeBoard(SBoardState& board);
bool IsWallChar(const SBoardState& board, uint8_t c);
bool IsBoxChar(const SBoardState& board, uint8_t c);
bool IsGoalChar(const SBoardState& board, uint8_t c);
BoxType* FindBoxType(const SBoardState& board, uint8_t c);
bool IsWallAt(const SBoardState& board, int32_t x, int32_t y);
bool IsBoxAt(const SBoardState& board, int32_t x, int32_t y);
bool CanEnter(const SBoardState& board, int32_t x, int32_t y);
int32_t CellIndex(const SBoardState& board, int32_t x, int32_t y);
void FindKeeperStart(const SBoardState& board, float* x, float* y);
// What a step of the keeper on cell (x, y) by one cell (dx, dy) does on a
// built board: a walk into a free cell, or, where it may push, a push of the
// box in front into the free cell beyond. Steps forward push, steps back
// never do.
enum class StepResult : int32_t { Refused, Walk, Push };
StepResult StepResultOf(const SBoardState& board, float x, float y, float dx, float dy, bool mayPush);
// The keeper's facing after a turn (MOVE_TURN_LEFT or MOVE_TURN_RIGHT), and
// one cell forward for a facing: 0 looks toward y - 1, 1 toward x + 1.
int32_t FacingAfterTurn(int32_t facing, MoveCode turn);
void ForwardOf(int32_t facing, float* dx, float* dy);
// The goal cells whose working object is a box: the goal markers the board
// shows once every slide has ended.
uint32_t CountBoxesOnGoals(const SBoardState& board);
// The move commands do nothing without a built board.
void StepForward(CGame& game);
void StepBack(CGame& game);
void TurnLeft(CGame& game);
void TurnRight(CGame& game);
uint32_t UpdateGoalMarkers(CGame& game);
// The marker list entries that searches for the marker of one goal cell have
// compared since the program started. A pass that searched the list for each
// goal would add the square of the goal count: level_bench reports it per
// goal, and the tests read it to show that a pass over the goals stays in
// proportion to their number.
uint64_t MarkerEntriesCompared();
void ClearGoalMarkers(SBoardState& board);
// Boxes that changed at the given cells (cell indices): the geometry
// rebuilds the pieces around them and the goal markers of those cells
// follow, at a cost that follows the cells, not the board.
void MarkBoxesChanged(CGame& game, const int32_t* cells, uint32_t count);
// The goal markers of the given cells only brought in step with their
// boxes, as UpdateGoalMarkers would; the marker count after.
uint32_t UpdateGoalMarkersAt(CGame& game, const int32_t* cells, uint32_t count);

// The record already sliding at (x, y), or a new one reported as created;
// null when the cell holds no box.
SlideRecord* GetSlideRecord(CGame& game, float x, float y, bool* created);
void FreeSlideRecord(IBoardGeometry& geometry, SlideRecord* record);
// Frees every slide record with its geometry and empties the list.
void ClearSlideList(CGame& game);

// The level the board plays: the current collection's level at the level
// index, or null without a collection or past its levels.
const Level* CurrentLevel(const SBoardState& board);
// A board is built and the commands may act on it.
bool HasBoard(const SBoardState& board);

} // namespace kv::game
