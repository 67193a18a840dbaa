#include "game/scene/board_geometry.h"

#include <algorithm>
#include <cmath>

#include "game/rules/board.h"
#include "game/state/game.h"

#include "engine/geometry/stream_declaration.h"
#include "engine/geometry/vertex_stream.h"
#include "kv/IImage.h"
#include "kv/Light.h"
#include "kv/IMemory.h"

namespace kv::game {
namespace {

struct FaceShape {
    float nx, ny, nz;
    int32_t plane; // 0 z, 1 y, 2 x: the coordinate the face does not span
};

constexpr FaceShape FACES[6] = {
    {0, 0, -1, 0}, {0, -1, 0, 1}, {-1, 0, 0, 2},
    {0, 0, 1, 0},  {0, 1, 0, 1},  {1, 0, 0, 2},
};

struct BoardPlacement {
    int32_t width, height;
    uint32_t halfWidth, halfHeight;
};

BoardPlacement Placement(const SBoardState& board)
{
    const Level* level = CurrentLevel(board);
    if (!level)
        return {0, 0, 0, 0};
    return {int32_t(level->width), int32_t(level->height), level->width >> 1, level->height >> 1};
}

// World coordinate of a cell coordinate's lower edge.
float WorldOf(float cell, uint32_t half)
{
    return (cell - float(half)) * CELL_SIZE;
}

void AppendQuad(TileMesh* mesh, int32_t face, float x, float y, float z, const float uv[4])
{
    BoardVertex* block = BuildFaceQuad(face, x, y, z, CELL_SIZE, uv[0], uv[1], uv[2], uv[3]);
    mesh->vertexBuffer->AppendData(6, block);
    ModuleMemory()->Free(block);
    mesh->triangleCount += 2;
}

// Whether the side toward cell (x, y) is built. A wall's side is left out
// only toward another wall: a side a box hides is built too, so that the
// walls, built once per level, need nothing when the box moves away (the
// box in front of the side draws over it while it stands there).
bool SideOpen(const SBoardState& cells, const BoardPlacement& board, int32_t x, int32_t y, bool boxesHide)
{
    if (x < 0 || y < 0 || x >= board.width || y >= board.height)
        return true;
    const int32_t cell = CellIndex(cells, x, y);
    return !IsWallChar(cells, cells.workingTiles[cell]) &&
           !(boxesHide && IsBoxChar(cells, cells.workingObjects[cell]));
}

// The top and the open sides of a block standing on cell (x, y).
void AppendBlock(TileMesh* mesh, const SBoardState& cells, const BoardPlacement& board, int32_t x, int32_t y,
                 const WallType& type, bool boxesHide)
{
    const float cx = WorldOf(float(x), board.halfWidth);
    const float cy = WorldOf(float(y), board.halfHeight);
    const float top = -CELL_SIZE;
    AppendQuad(mesh, 0, cx, cy, top, type.topUv);
    if (SideOpen(cells, board, x, y - 1, boxesHide))
        AppendQuad(mesh, 1, cx, cy, top, type.sideUv);
    if (SideOpen(cells, board, x, y + 1, boxesHide))
        AppendQuad(mesh, 4, cx, cy + CELL_SIZE, top, type.sideUv);
    if (SideOpen(cells, board, x - 1, y, boxesHide))
        AppendQuad(mesh, 2, cx, cy, top, type.sideUv);
    if (SideOpen(cells, board, x + 1, y, boxesHide))
        AppendQuad(mesh, 5, cx + CELL_SIZE, cy, top, type.sideUv);
}

// The vertices appended to the mesh since firstVertex become one piece,
// with the box of their positions.
void AddChunk(TileMesh& mesh, uint32_t firstVertex)
{
    const CVertexBuffer& buffer = *mesh.vertexBuffer.Get();
    const uint32_t count = buffer.GetVertexCount();
    const auto* vertices = static_cast<const BoardVertex*>(buffer.GetVertices());
    if (!vertices || count <= firstVertex)
        return;
    BoardChunk chunk{firstVertex, count - firstVertex, {}, {}};
    const BoardVertex& first = vertices[firstVertex];
    chunk.lowest = chunk.highest = CVector3(first.x, first.y, first.z);
    for (uint32_t i = firstVertex + 1; i < count; ++i) {
        const BoardVertex& v = vertices[i];
        chunk.lowest = {std::min(chunk.lowest.x, v.x), std::min(chunk.lowest.y, v.y), std::min(chunk.lowest.z, v.z)};
        chunk.highest = {std::max(chunk.highest.x, v.x), std::max(chunk.highest.y, v.y),
                         std::max(chunk.highest.z, v.z)};
    }
    mesh.chunks.Add(chunk);
}

void RemoveTileMesh(SSceneState& scene, TileMesh* mesh)
{
    for (uint32_t i = 0; i < scene.tileMeshes.GetCount(); ++i) {
        if (scene.tileMeshes.At(i) == mesh) {
            scene.tileMeshes.RemoveAt(i, 1);
            break;
        }
    }
    delete mesh;
}

} // namespace

CBoardGeometry::CBoardGeometry() = default;
CBoardGeometry::~CBoardGeometry() = default;

void CBoardGeometry::Rebuild(CGame& game, uint32_t changes)
{
    if (changes & CHANGE_FLOORS)
        BuildFloorMeshes(game, true);
    if (changes & CHANGE_WALLS)
        BuildWallMeshes(game, true);
    if (changes & CHANGE_BOXES)
        BuildBoxMeshes(game, true);
}

CVertexBuffer* CBoardGeometry::NewVertexBuffer()
{
    if (!m_declaration) {
        const SStreamComponent components[4] = {
            {COMPONENT_FLOAT3, USAGE_POSITION},
            {COMPONENT_FLOAT3, USAGE_NORMAL},
            {COMPONENT_COLOR, USAGE_DIFFUSE},
            {COMPONENT_FLOAT2, USAGE_TEX1},
        };
        m_declaration.Reset(new CStreamDeclaration);
        m_declaration->AddComponents(0, 4, components);
    }
    auto* buffer = new CVertexBuffer;
    buffer->SetStreamDecl(m_declaration.Get());
    return buffer;
}

TileMesh* CBoardGeometry::TakeMesh(CGame& game, int32_t kind, uint8_t character, const char* textureFile,
                                   bool clear, bool* created)
{
    TileMesh* mesh = FindTileMesh(game.scene, character);
    if (!mesh) {
        mesh = new TileMesh(kind, character, textureFile, NewVertexBuffer(), 0);
        *created = true;
    }
    if (clear) {
        mesh->vertexBuffer->SetData(0, nullptr);
        mesh->triangleCount = 0;
        mesh->chunks.Clear();
    }
    return mesh;
}

template <class AppendCell>
void CBoardGeometry::BuildCharacterMesh(CGame& game, const uint8_t* layer, int32_t kind, uint8_t character,
                                        const char* textureFile, bool clear, AppendCell append)
{
    const BoardPlacement board = Placement(game.board);
    TileMesh* mesh = nullptr;
    bool created = false;
    // Piece by piece, each piece column by column; a board of one piece is
    // scanned as a whole board is.
    for (int32_t pieceX = 0; pieceX < board.width; pieceX += BOARD_CHUNK_CELLS) {
        for (int32_t pieceY = 0; pieceY < board.height; pieceY += BOARD_CHUNK_CELLS) {
            const int32_t endX = std::min(pieceX + BOARD_CHUNK_CELLS, board.width);
            const int32_t endY = std::min(pieceY + BOARD_CHUNK_CELLS, board.height);
            uint32_t firstVertex = 0;
            bool begun = false;
            for (int32_t x = pieceX; x < endX; ++x) {
                for (int32_t y = pieceY; y < endY; ++y) {
                    // Box meshes are rebuilt whole: until the first box of
                    // the type, any mesh of its character is stale.
                    if (!mesh && kind == TILE_BOX) {
                        if (TileMesh* stale = FindTileMesh(game.scene, character))
                            RemoveTileMesh(game.scene, stale);
                    }
                    if (layer[CellIndex(game.board, x, y)] != character)
                        continue;
                    if (!mesh)
                        mesh = TakeMesh(game, kind, character, textureFile, clear, &created);
                    if (!begun) {
                        firstVertex = mesh->vertexBuffer->GetVertexCount();
                        begun = true;
                    }
                    append(mesh, x, y);
                }
            }
            if (begun)
                AddChunk(*mesh, firstVertex);
        }
    }
    if (created)
        game.scene.tileMeshes.Add(mesh);
}

void CBoardGeometry::BuildFloorMeshes(CGame& game, bool clear)
{
    const BoardPlacement board = Placement(game.board);
    if (!HasBoard(game.board))
        return;
    for (uint32_t t = 0; t < game.board.collection->floorTypes.GetCount(); ++t) {
        const FloorType& type = *game.board.collection->GetFloorType(t);
        // Floor floats are stored (uA, uB, vA, vB).
        const float uv[4] = {type.uv[0], type.uv[2], type.uv[1], type.uv[3]};
        BuildCharacterMesh(game, game.board.workingTiles, TILE_FLOOR, type.character, type.textureFile, clear,
                           [&](TileMesh* mesh, int32_t x, int32_t y) {
                               AppendQuad(mesh, 0, WorldOf(float(x), board.halfWidth),
                                          WorldOf(float(y), board.halfHeight), 0, uv);
                           });
    }
}

void CBoardGeometry::BuildWallMeshes(CGame& game, bool clear)
{
    const BoardPlacement board = Placement(game.board);
    if (!HasBoard(game.board))
        return;
    for (uint32_t t = 0; t < game.board.collection->wallTypes.GetCount(); ++t) {
        const WallType& type = *game.board.collection->GetWallType(t);
        BuildCharacterMesh(game, game.board.workingTiles, TILE_WALL, type.character, type.textureFile, clear,
                           [&](TileMesh* mesh, int32_t x, int32_t y) { AppendBlock(mesh, game.board, board, x, y, type, false); });
    }
}

void CBoardGeometry::BuildBoxMeshes(CGame& game, bool clear)
{
    const BoardPlacement board = Placement(game.board);
    if (!HasBoard(game.board))
        return;
    for (uint32_t t = 0; t < game.board.collection->boxTypes.GetCount(); ++t) {
        const BoxType& type = *game.board.collection->GetBoxType(t);
        BuildCharacterMesh(game, game.board.workingObjects, TILE_BOX, type.character, type.textureFile, clear,
                           [&](TileMesh* mesh, int32_t x, int32_t y) { AppendBlock(mesh, game.board, board, x, y, type, true); });
    }
}

TileMesh* CBoardGeometry::CreateSlideMesh(CGame&, const BoxType& type)
{
    // A push needs a box on the board, so the box meshes made the
    // declaration already; the buffer takes it either way.
    auto* mesh = new TileMesh(TILE_BOX, type.character, type.textureFile, NewVertexBuffer(), 0);
    AppendQuad(mesh, 0, 0, 0, -CELL_SIZE, type.topUv);
    AppendQuad(mesh, 1, 0, 0, -CELL_SIZE, type.sideUv);
    AppendQuad(mesh, 4, 0, CELL_SIZE, -CELL_SIZE, type.sideUv);
    AppendQuad(mesh, 2, 0, 0, -CELL_SIZE, type.sideUv);
    AppendQuad(mesh, 5, CELL_SIZE, 0, -CELL_SIZE, type.sideUv);
    return mesh;
}

void CBoardGeometry::FreeTileMesh(TileMesh* mesh)
{
    delete mesh;
}

void CBoardGeometry::ClearTileMeshes(CGame& game)
{
    kv::game::ClearTileMeshes(game.scene);
}

BoardVertex* BuildFaceQuad(int32_t face, float x, float y, float z, float size,
                           float uA, float vA, float uB, float vB)
{
    const FaceShape& shape = FACES[face];
    BoardVertex corners[4];
    for (int32_t i = 0; i < 4; ++i) {
        const float first = (i & 1) ? size : 0.0f;  // c1, c3
        const float second = (i & 2) ? size : 0.0f; // c2, c3
        BoardVertex& c = corners[i];
        c.x = x;
        c.y = y;
        c.z = z;
        if (shape.plane == 0) {
            c.x += first;
            c.y += second;
        } else if (shape.plane == 1) {
            c.x += first;
            c.z += second;
        } else {
            c.y += first;
            c.z += second;
        }
        c.nx = shape.nx;
        c.ny = shape.ny;
        c.nz = shape.nz;
        c.diffuse = 0xFFFFFFFFu;
        c.u = (i & 1) ? uB : uA;
        c.v = (i & 2) ? vB : vA;
    }
    // Even faces wind c0 c1 c2, c2 c1 c3; odd faces the other way round, so
    // every face is front-facing from outside the block.
    static constexpr int32_t EVEN[6] = {0, 1, 2, 2, 1, 3};
    static constexpr int32_t ODD[6] = {0, 2, 1, 1, 2, 3};
    const int32_t* order = (face & 1) ? ODD : EVEN;
    auto* block = static_cast<BoardVertex*>(ModuleMemory()->Alloc(6 * sizeof(BoardVertex)));
    for (int32_t i = 0; i < 6; ++i)
        block[i] = corners[order[i]];
    return block;
}

TileMesh* FindTileMesh(SSceneState& scene, uint8_t c)
{
    for (uint32_t i = 0; i < scene.tileMeshes.GetCount(); ++i) {
        TileMesh* mesh = scene.tileMeshes.At(i);
        if (mesh->character == c)
            return mesh;
    }
    return nullptr;
}

void ClearTileMeshes(SSceneState& scene)
{
    for (uint32_t i = 0; i < scene.tileMeshes.GetCount(); ++i) {
        delete scene.tileMeshes.At(i);
    }
    scene.tileMeshes.Clear();
}

void SlideWorldPosition(const SBoardState& cells, CVector3* out, const SlideRecord* record)
{
    const BoardPlacement board = Placement(cells);
    *out = {WorldOf(record->position.x, board.halfWidth), WorldOf(record->position.y, board.halfHeight), 0};
}

void GoalMarkerPosition(const SBoardState& cells, CVector3* out, const GoalMarker* marker)
{
    const BoardPlacement board = Placement(cells);
    *out = {WorldOf(marker->cellX, board.halfWidth) + 10, WorldOf(marker->cellY, board.halfHeight) + 10, -30};
}

CVector3* KeeperWorldPosition(const CGame& game, CVector3* out)
{
    const BoardPlacement board = Placement(game.board);
    *out = {WorldOf(game.keeper.keeperX, board.halfWidth) + 10, WorldOf(game.keeper.keeperY, board.halfHeight) + 10,
            std::cos(game.keeper.bobPhase * 5.0f) - 5.0f};
    return out;
}

void AdvanceKeeperBob(SKeeperState& keeper, float frameTime)
{
    keeper.bobPhase += frameTime;
    if (keeper.bobPhase > KEEPER_BOB_PERIOD)
        keeper.bobPhase -= KEEPER_BOB_PERIOD;
}

CVector3* LightWorldPosition(const SBoardState& cells, CVector3* out, const SLight* light)
{
    const BoardPlacement board = Placement(cells);
    *out = {WorldOf(light->position[0], board.halfWidth) + 10, WorldOf(light->position[1], board.halfHeight) + 10,
            light->position[2]};
    return out;
}

} // namespace kv::game
