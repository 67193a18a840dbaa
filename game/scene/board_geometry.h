#pragma once
// What the board and the play update need of the board geometry: the
// rebuilds after a push and after a slide, and the record of a sliding box.

#include <cstdint>

#include "game/play/collection.h"
#include "engine/base/math.h"

class CGame;
struct IImage;
namespace kv { class CVertexBuffer; }

enum TileKind : int32_t { TILE_FLOOR = 0, TILE_WALL = 1, TILE_BOX = 2 };

struct TileMesh {
    int32_t kind;
    uint8_t character;
    const char* textureFile; // borrowed from the collection's type record
    IImage* texture;
    kv::CVertexBuffer* vertexBuffer;
    int32_t triangleCount;
};

struct SlideRecord {
    TileMesh* mesh; // the box's own geometry at the origin, owned
    int32_t targetCellIndex;
    float progress;
    kv::CVector3 startPosition; // cells
    kv::CVector3 position;      // cells: the box's cell corner now
    kv::CVector3 direction;     // cells per unit of progress
};

// The mesh side of the geometry, filled by the scene builder.
struct IBoardGeometry {
    virtual void BuildWallMeshes(CGame* game, bool clear) = 0;
    // The box scan alone; BuildBoxMeshes follows it with the goal markers.
    virtual void BuildBoxScan(CGame* game, bool clear) = 0;
    // Gives a sliding box's mesh its one box at the origin.
    virtual void BuildSlideMesh(CGame* game, TileMesh* mesh, const BoxType& type) = 0;
    // Releases the texture and the vertex buffer; the record itself stays.
    virtual void ReleaseTileMesh(TileMesh* mesh) = 0;

protected:
    ~IBoardGeometry() = default;
};

void BuildWallMeshes(CGame* game, bool clear);
void BuildBoxMeshes(CGame* game, bool clear);
// The record already sliding at (x, y), or a new one reported as created;
// null when the cell holds no box.
SlideRecord* GetSlideRecord(CGame* game, float x, float y, bool* created);
void FreeSlideRecord(CGame* game, SlideRecord* record);

// The board vertex: 36 bytes, the layout of the board stream declaration.
struct BoardVertex {
    float x, y, z;
    float nx, ny, nz;
    uint32_t diffuse; // ARGB, always opaque white
    float u, v;
};
static_assert(sizeof(BoardVertex) == 36);

constexpr float CELL_SIZE = 20.0f;

// Six board vertices of one square, allocated through IMemory: the caller
// appends and frees them. Face 0 top, 1 toward y - 1, 2 toward x - 1,
// 3 bottom, 4 toward y + 1, 5 toward x + 1; (x, y, z) is the lowest corner.
BoardVertex* BuildFaceQuad(int32_t face, float x, float y, float z, float size,
                           float uA, float vA, float uB, float vB);
void BuildFloorMeshes(CGame* game, bool clear);
// The first mesh of the list with character c, whatever its kind.
TileMesh* FindTileMesh(CGame* game, uint8_t c);
void ClearTileMeshes(CGame* game);
// The level build's share: every mesh new, from the working layers.
void BuildBoardMeshes(CGame* game);
// The geometry that fills vertex buffers; stateless, one for every game.
IBoardGeometry* BoardMeshes();

struct GoalMarker;
// World places of what the scene draws; x and y come in cells.
// The sliding box's world cell corner, on the floor.
void SlideWorldPosition(CGame* game, kv::CVector3* out, const SlideRecord* record);
// Over the cell centre, 10 units above the tops of walls and boxes.
void GoalMarkerPosition(CGame* game, kv::CVector3* out, const GoalMarker* marker);
// Over the keeper's cell centre; the feet bob between z = -6 and -4.
kv::CVector3* KeeperWorldPosition(CGame* game, kv::CVector3* out);
// A light's x and y are cells, its z a world height.
kv::CVector3* LightWorldPosition(CGame* game, kv::CVector3* out, const SLight* light);
