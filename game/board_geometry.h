#pragma once
// What the board and the play update need of the board geometry: the
// rebuilds after a push and after a slide, and the record of a sliding box.

#include <cstdint>

#include "game/collection.h"
#include "engine/math.h"

class CGame;
struct IImage;
class CVertexBuffer;

enum TileKind : int32_t { TILE_FLOOR = 0, TILE_WALL = 1, TILE_BOX = 2 };

struct TileMesh {
    int32_t kind;
    uint8_t character;
    const char* textureFile; // borrowed from the collection's type record
    IImage* texture;
    CVertexBuffer* vertexBuffer;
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
