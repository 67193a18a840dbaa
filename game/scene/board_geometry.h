#pragma once
// The board's meshes: the face builder, the floor, wall and box meshes of
// the working layers, the meshes of sliding boxes and the world places of
// what the level scene draws. CBoardGeometry is the game's geometry.

#include <cstdint>
#include <vector>

#include "game/rules/board.h"
#include "engine/base/math.h"
#include "kv/Ref.h"

namespace kv::game {

struct SKeeperState;

// The board vertex: 36 bytes, the layout of the board stream declaration.
struct BoardVertex {
    float x, y, z;
    float nx, ny, nz;
    uint32_t diffuse; // ARGB, always opaque white
    float u, v;
};
static_assert(sizeof(BoardVertex) == 36);

constexpr float CELL_SIZE = 20.0f;
// The builders lay each mesh out in square pieces of this many cells a side
// (BoardChunk), so that a frame draws only the pieces in view.
constexpr int32_t BOARD_CHUNK_CELLS = 16;

// The geometry that fills vertex buffers; it owns the board stream
// declaration, created with the first mesh. Each piece of a board mesh has
// a vertex buffer of its own (BoardChunk), so that a push rebuilds, and the
// render kernel uploads again, only the pieces around the cells it changed.
class CBoardGeometry final : public IBoardGeometry, public CAllocated {
public:
    CBoardGeometry();
    ~CBoardGeometry() override;
    CBoardGeometry(const CBoardGeometry&) = delete;
    CBoardGeometry& operator=(const CBoardGeometry&) = delete;

    void Rebuild(CGame& game, uint32_t changes) override;
    void RebuildBoxesAt(CGame& game, const int32_t* cells, uint32_t count) override;
    TileMesh* CreateSlideMesh(CGame& game, const BoxType& type) override;
    void FreeTileMesh(TileMesh* mesh) override;
    void ClearTileMeshes(CGame& game) override;
    CStreamDeclaration* StreamDeclaration() override { return m_declaration.Get(); }

    // The three builders. The box builder rebuilds each box type whole;
    // the board updates the goal markers after it.
    void BuildFloorMeshes(CGame& game, bool clear);
    void BuildWallMeshes(CGame& game, bool clear);
    void BuildBoxMeshes(CGame& game, bool clear);

private:
    // A new mesh of the list's kind for one character, or the one found.
    TileMesh* TakeMesh(CGame& game, int32_t kind, uint8_t character, const char* textureFile, bool clear,
                       bool* created);
    // Calls append(vertices, x, y) for every cell whose byte of the layer is
    // the character, piece by piece, with the character's one mesh taken at
    // the first such cell; a mesh made here joins the tile-mesh list.
    template <class AppendCell>
    void BuildCharacterMesh(CGame& game, const uint8_t* layer, int32_t kind, uint8_t character,
                            const char* textureFile, bool clear, AppendCell append);
    // The same for the cells of one piece only, into m_piece; false when
    // none of them has the character.
    template <class AppendCell>
    bool BuildPiece(CGame& game, const uint8_t* layer, uint8_t character, uint32_t piece, AppendCell append);
    // A piece of m_piece's vertices joins the mesh in its place.
    void AddChunk(TileMesh& mesh, uint32_t piece);
    CVertexBuffer* NewVertexBuffer();
    // Buffers of pieces that were emptied and of sliding boxes that
    // stopped are kept, empty, for the next pieces and sliding boxes made:
    // the render kernel keeps a device copy per buffer until the display
    // mode changes, so a buffer taken again reuses its copy where a new one
    // would add another at every push.
    CVertexBuffer* TakePieceBuffer();
    void SpareBuffer(CVertexBuffer* buffer);
    void SpareChunks(TileMesh& mesh);
    void ReleaseSpareBuffers();
    // Takes the mesh off the list and frees it, its pieces' buffers spared.
    void RetireMesh(SSceneState& scene, TileMesh* mesh);

    CRef<CStreamDeclaration> m_declaration;
    std::vector<BoardVertex> m_piece;
    CArrayOf<CVertexBuffer*> m_spareBuffers;
};

// Six board vertices of one square, allocated through IMemory: the caller
// appends and frees them. Face 0 top, 1 toward y - 1, 2 toward x - 1,
// 3 bottom, 4 toward y + 1, 5 toward x + 1; (x, y, z) is the lowest corner.
BoardVertex* BuildFaceQuad(int32_t face, float x, float y, float z, float size,
                           float uA, float vA, float uB, float vB);
// The first mesh of the list with character c, whatever its kind.
TileMesh* FindTileMesh(SSceneState& scene, uint8_t c);
void ClearTileMeshes(SSceneState& scene);

// World places of what the scene draws; x and y come in cells.
// The sliding box's world cell corner, on the floor.
void SlideWorldPosition(const SBoardState& cells, CVector3* out, const SlideRecord* record);
// Over the cell centre, 10 units above the tops of walls and boxes.
void GoalMarkerPosition(const SBoardState& cells, CVector3* out, const GoalMarker* marker);
// Over the keeper's cell centre; the feet bob between z = -6 and -4.
CVector3* KeeperWorldPosition(const CGame& game, CVector3* out);
// The keeper's bob phase counts seconds and starts again past this, in the
// level select's preview as in play.
constexpr float KEEPER_BOB_PERIOD = 72;
// Moves the keeper's bob phase on by a frame's seconds; the level select's
// step and the play update both take it.
void AdvanceKeeperBob(SKeeperState& keeper, float frameTime);
// A light's x and y are cells, its z a world height.
CVector3* LightWorldPosition(const SBoardState& cells, CVector3* out, const SLight* light);

} // namespace kv::game
