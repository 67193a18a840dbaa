#include "game/scene/board_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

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

void AppendQuad(std::vector<BoardVertex>& vertices, int32_t face, float x, float y, float z, const float uv[4])
{
    BoardVertex* block = BuildFaceQuad(face, x, y, z, CELL_SIZE, uv[0], uv[1], uv[2], uv[3]);
    vertices.insert(vertices.end(), block, block + 6);
    ModuleMemory()->Free(block);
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
void AppendBlock(std::vector<BoardVertex>& vertices, const SBoardState& cells, const BoardPlacement& board,
                 int32_t x, int32_t y, const WallType& type, bool boxesHide)
{
    const float cx = WorldOf(float(x), board.halfWidth);
    const float cy = WorldOf(float(y), board.halfHeight);
    const float top = -CELL_SIZE;
    AppendQuad(vertices, 0, cx, cy, top, type.topUv);
    if (SideOpen(cells, board, x, y - 1, boxesHide))
        AppendQuad(vertices, 1, cx, cy, top, type.sideUv);
    if (SideOpen(cells, board, x, y + 1, boxesHide))
        AppendQuad(vertices, 4, cx, cy + CELL_SIZE, top, type.sideUv);
    if (SideOpen(cells, board, x - 1, y, boxesHide))
        AppendQuad(vertices, 2, cx, cy, top, type.sideUv);
    if (SideOpen(cells, board, x + 1, y, boxesHide))
        AppendQuad(vertices, 5, cx + CELL_SIZE, cy, top, type.sideUv);
}

// The board's rows of pieces, and the place of the piece that holds a cell
// (BoardChunk::piece).
int32_t PieceRows(const BoardPlacement& board)
{
    return (board.height + BOARD_CHUNK_CELLS - 1) / BOARD_CHUNK_CELLS;
}

uint32_t PieceOf(const BoardPlacement& board, int32_t x, int32_t y)
{
    return uint32_t(x / BOARD_CHUNK_CELLS * PieceRows(board) + y / BOARD_CHUNK_CELLS);
}

// The first of the mesh's pieces whose place is not below the given one.
uint32_t LowerChunk(const TileMesh& mesh, uint32_t piece)
{
    uint32_t low = 0, high = mesh.chunks.GetCount();
    while (low < high) {
        const uint32_t middle = low + (high - low) / 2;
        if (mesh.chunks.At(middle).piece < piece)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

// The piece's buffer takes the vertices, and its box theirs.
void FillChunk(BoardChunk& chunk, const std::vector<BoardVertex>& vertices)
{
    chunk.vertices->SetData(uint32_t(vertices.size()), vertices.data());
    chunk.vertexCount = uint32_t(vertices.size());
    const BoardVertex& first = vertices.front();
    chunk.lowest = chunk.highest = CVector3(first.x, first.y, first.z);
    for (const BoardVertex& v : vertices) {
        chunk.lowest = {std::min(chunk.lowest.x, v.x), std::min(chunk.lowest.y, v.y), std::min(chunk.lowest.z, v.z)};
        chunk.highest = {std::max(chunk.highest.x, v.x), std::max(chunk.highest.y, v.y),
                         std::max(chunk.highest.z, v.z)};
    }
}

void RemoveFromList(SSceneState& scene, TileMesh* mesh)
{
    for (uint32_t i = 0; i < scene.tileMeshes.GetCount(); ++i) {
        if (scene.tileMeshes.At(i) == mesh) {
            scene.tileMeshes.RemoveAt(i, 1);
            break;
        }
    }
}

// The index of the box type whose character is c, or -1.
int32_t BoxTypeIndex(const Collection& collection, uint8_t c)
{
    for (uint32_t t = 0; t < collection.boxTypes.GetCount(); ++t) {
        if (collection.GetBoxType(t)->character == c)
            return int32_t(t);
    }
    return -1;
}

// Every box type's character is its own: no other floor, wall or box type
// has it, and only that type's one box mesh does. Then rebuilding some
// pieces of the box meshes gives what rebuilding them whole would; where
// characters are shared, a whole rebuild discards or takes over the other
// meshes, and only that rebuild is made.
bool BoxCharactersAreOwn(const CGame& game)
{
    const Collection& collection = *game.board.collection;
    for (uint32_t t = 0; t < collection.boxTypes.GetCount(); ++t) {
        const uint8_t c = collection.GetBoxType(t)->character;
        if (BoxTypeIndex(collection, c) != int32_t(t))
            return false;
        for (uint32_t i = 0; i < collection.floorTypes.GetCount(); ++i) {
            if (collection.GetFloorType(i)->character == c)
                return false;
        }
        for (uint32_t i = 0; i < collection.wallTypes.GetCount(); ++i) {
            if (collection.GetWallType(i)->character == c)
                return false;
        }
        uint32_t meshes = 0;
        for (uint32_t i = 0; i < game.scene.tileMeshes.GetCount(); ++i) {
            const TileMesh* mesh = game.scene.tileMeshes.At(i);
            if (mesh->character == c && (mesh->kind != TILE_BOX || ++meshes > 1))
                return false;
        }
    }
    return true;
}

// After a whole rebuild of the box meshes they follow every other mesh of
// the list, in the order of their types: a box mesh made again after its
// type had none takes its place there, so that the meshes are drawn in the
// same order either way.
void OrderBoxMeshes(CGame& game)
{
    const Collection& collection = *game.board.collection;
    CArrayOf<TileMesh*>& list = game.scene.tileMeshes;
    std::vector<TileMesh*> others, boxes(collection.boxTypes.GetCount(), nullptr);
    for (uint32_t i = 0; i < list.GetCount(); ++i) {
        TileMesh* mesh = list.At(i);
        const int32_t type = BoxTypeIndex(collection, mesh->character);
        if (type >= 0)
            boxes[size_t(type)] = mesh;
        else
            others.push_back(mesh);
    }
    uint32_t next = 0;
    for (TileMesh* mesh : others)
        list.At(next++) = mesh;
    for (TileMesh* mesh : boxes) {
        if (mesh)
            list.At(next++) = mesh;
    }
}

} // namespace

CBoardGeometry::CBoardGeometry() = default;

CBoardGeometry::~CBoardGeometry()
{
    ReleaseSpareBuffers();
}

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

CVertexBuffer* CBoardGeometry::TakePieceBuffer()
{
    if (m_spareBuffers.GetCount() != 0)
        return m_spareBuffers.Pop();
    return NewVertexBuffer();
}

void CBoardGeometry::SpareBuffer(CVertexBuffer* buffer)
{
    buffer->SetData(0, nullptr);
    m_spareBuffers.Add(buffer);
}

void CBoardGeometry::SpareChunks(TileMesh& mesh)
{
    for (uint32_t i = 0; i < mesh.chunks.GetCount(); ++i)
        SpareBuffer(mesh.chunks.At(i).vertices);
    mesh.chunks.Clear();
    mesh.triangleCount = 0;
}

void CBoardGeometry::ReleaseSpareBuffers()
{
    for (uint32_t i = 0; i < m_spareBuffers.GetCount(); ++i)
        m_spareBuffers.At(i)->Release();
    m_spareBuffers.Clear();
}

void CBoardGeometry::RetireMesh(SSceneState& scene, TileMesh* mesh)
{
    RemoveFromList(scene, mesh);
    SpareChunks(*mesh);
    delete mesh;
}

void CBoardGeometry::AddChunk(TileMesh& mesh, uint32_t piece)
{
    BoardChunk chunk{piece, 0, TakePieceBuffer(), {}, {}};
    FillChunk(chunk, m_piece);
    // In piece order, after any piece of the same place.
    uint32_t at = LowerChunk(mesh, piece + 1);
    mesh.chunks.Add(chunk);
    BoardChunk* chunks = mesh.chunks.GetData();
    std::memmove(chunks + at + 1, chunks + at, (mesh.chunks.GetCount() - 1 - at) * sizeof(BoardChunk));
    chunks[at] = chunk;
    mesh.triangleCount += int32_t(chunk.vertexCount / 3);
}

TileMesh* CBoardGeometry::TakeMesh(CGame& game, int32_t kind, uint8_t character, const char* textureFile,
                                   bool clear, bool* created)
{
    TileMesh* mesh = FindTileMesh(game.scene, character);
    if (!mesh) {
        mesh = new TileMesh(kind, character, textureFile, nullptr, 0);
        *created = true;
    }
    if (clear)
        SpareChunks(*mesh);
    return mesh;
}

template <class AppendCell>
bool CBoardGeometry::BuildPiece(CGame& game, const uint8_t* layer, uint8_t character, uint32_t piece,
                                AppendCell append)
{
    const BoardPlacement board = Placement(game.board);
    const int32_t rows = PieceRows(board);
    const int32_t pieceX = int32_t(piece) / rows * BOARD_CHUNK_CELLS;
    const int32_t pieceY = int32_t(piece) % rows * BOARD_CHUNK_CELLS;
    const int32_t endX = std::min(pieceX + BOARD_CHUNK_CELLS, board.width);
    const int32_t endY = std::min(pieceY + BOARD_CHUNK_CELLS, board.height);
    m_piece.clear();
    for (int32_t x = pieceX; x < endX; ++x) {
        for (int32_t y = pieceY; y < endY; ++y) {
            if (layer[CellIndex(game.board, x, y)] == character)
                append(m_piece, x, y);
        }
    }
    return !m_piece.empty();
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
            m_piece.clear();
            for (int32_t x = pieceX; x < endX; ++x) {
                for (int32_t y = pieceY; y < endY; ++y) {
                    // Box meshes are rebuilt whole: until the first box of
                    // the type, any mesh of its character is stale.
                    if (!mesh && kind == TILE_BOX) {
                        if (TileMesh* stale = FindTileMesh(game.scene, character))
                            RetireMesh(game.scene, stale);
                    }
                    if (layer[CellIndex(game.board, x, y)] != character)
                        continue;
                    if (!mesh)
                        mesh = TakeMesh(game, kind, character, textureFile, clear, &created);
                    append(m_piece, x, y);
                }
            }
            if (!m_piece.empty())
                AddChunk(*mesh, PieceOf(board, pieceX, pieceY));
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
                           [&](std::vector<BoardVertex>& vertices, int32_t x, int32_t y) {
                               AppendQuad(vertices, 0, WorldOf(float(x), board.halfWidth),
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
                           [&](std::vector<BoardVertex>& vertices, int32_t x, int32_t y) {
                               AppendBlock(vertices, game.board, board, x, y, type, false);
                           });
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
                           [&](std::vector<BoardVertex>& vertices, int32_t x, int32_t y) {
                               AppendBlock(vertices, game.board, board, x, y, type, true);
                           });
    }
}

void CBoardGeometry::RebuildBoxesAt(CGame& game, const int32_t* cells, uint32_t count)
{
    if (!HasBoard(game.board) || count == 0)
        return;
    if (!BoxCharactersAreOwn(game)) {
        BuildBoxMeshes(game, true);
        return;
    }
    const BoardPlacement board = Placement(game.board);
    // The pieces of the cells and of their four neighbours, whose sides
    // toward the cells open or close with the box there.
    std::vector<uint32_t> pieces;
    const int32_t total = board.width * board.height;
    for (uint32_t i = 0; i < count; ++i) {
        if (cells[i] < 0 || cells[i] >= total)
            continue;
        const int32_t x = cells[i] % board.width, y = cells[i] / board.width;
        static constexpr int32_t AROUND[5][2] = {{0, 0}, {0, -1}, {0, 1}, {-1, 0}, {1, 0}};
        for (const auto& step : AROUND) {
            const int32_t nx = x + step[0], ny = y + step[1];
            if (nx >= 0 && ny >= 0 && nx < board.width && ny < board.height)
                pieces.push_back(PieceOf(board, nx, ny));
        }
    }
    std::sort(pieces.begin(), pieces.end());
    pieces.erase(std::unique(pieces.begin(), pieces.end()), pieces.end());
    for (uint32_t t = 0; t < game.board.collection->boxTypes.GetCount(); ++t) {
        const BoxType& type = *game.board.collection->GetBoxType(t);
        TileMesh* mesh = FindTileMesh(game.scene, type.character);
        bool created = false;
        for (const uint32_t piece : pieces) {
            const bool filled = BuildPiece(game, game.board.workingObjects, type.character, piece,
                                           [&](std::vector<BoardVertex>& vertices, int32_t x, int32_t y) {
                                               AppendBlock(vertices, game.board, board, x, y, type, true);
                                           });
            const uint32_t at = mesh ? LowerChunk(*mesh, piece) : 0;
            const bool held = mesh && at < mesh->chunks.GetCount() && mesh->chunks.At(at).piece == piece;
            if (held) {
                BoardChunk& chunk = mesh->chunks.At(at);
                mesh->triangleCount -= int32_t(chunk.vertexCount / 3);
                if (filled) {
                    FillChunk(chunk, m_piece);
                    mesh->triangleCount += int32_t(chunk.vertexCount / 3);
                } else {
                    SpareBuffer(chunk.vertices);
                    mesh->chunks.RemoveAt(at, 1);
                }
            } else if (filled) {
                if (!mesh) {
                    mesh = new TileMesh(TILE_BOX, type.character, type.textureFile, nullptr, 0);
                    created = true;
                }
                AddChunk(*mesh, piece);
            }
        }
        // A box type with no box left on the board has no mesh.
        if (mesh && mesh->chunks.GetCount() == 0) {
            if (created)
                delete mesh;
            else
                RetireMesh(game.scene, mesh);
        } else if (created) {
            game.scene.tileMeshes.Add(mesh);
        }
    }
    OrderBoxMeshes(game);
}

TileMesh* CBoardGeometry::CreateSlideMesh(CGame&, const BoxType& type)
{
    // A push needs a box on the board, so the box meshes made the
    // declaration already; the buffer takes it either way, a spare one
    // already has it.
    auto* mesh = new TileMesh(TILE_BOX, type.character, type.textureFile, TakePieceBuffer(), 10);
    std::vector<BoardVertex> vertices;
    AppendQuad(vertices, 0, 0, 0, -CELL_SIZE, type.topUv);
    AppendQuad(vertices, 1, 0, 0, -CELL_SIZE, type.sideUv);
    AppendQuad(vertices, 4, 0, CELL_SIZE, -CELL_SIZE, type.sideUv);
    AppendQuad(vertices, 2, 0, 0, -CELL_SIZE, type.sideUv);
    AppendQuad(vertices, 5, CELL_SIZE, 0, -CELL_SIZE, type.sideUv);
    // One square at a time, as the buffer grows.
    for (size_t square = 0; square < vertices.size(); square += 6)
        mesh->vertexBuffer->AppendData(6, &vertices[square]);
    return mesh;
}

void CBoardGeometry::FreeTileMesh(TileMesh* mesh)
{
    // A sliding box's buffer serves the next one, with its device copy.
    if (CVertexBuffer* buffer = mesh->vertexBuffer.Detach())
        SpareBuffer(buffer);
    SpareChunks(*mesh);
    delete mesh;
}

void CBoardGeometry::ClearTileMeshes(CGame& game)
{
    kv::game::ClearTileMeshes(game.scene);
    ReleaseSpareBuffers();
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
