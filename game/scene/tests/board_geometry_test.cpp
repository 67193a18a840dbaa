#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "engine/geometry/vertex_stream.h"
#include "game/rules/board.h"
#include "game/rules/level.h"
#include "game/rules/level_source.h"
#include "game/scene/board_geometry.h"
#include "game/play/play.h"
#include "game/play/testing/game_fixture.h"
#include "game/play/testing/pillar_hall.h"
#include "kv/IMemory.h"
#include "kv/Light.h"

using namespace kv::game;

using kv::game::test::CBoardGame;

namespace {

struct Corner {
    float x, y, z;
};

std::vector<BoardVertex> VerticesOf(const kv::CVertexBuffer* buffer)
{
    const auto* first = static_cast<const BoardVertex*>(buffer->GetVertices());
    return {first, first + buffer->GetVertexCount()};
}

// A sliding box's buffer, or a board mesh's pieces one after the other.
std::vector<BoardVertex> VerticesOf(const TileMesh* mesh)
{
    if (mesh->chunks.GetCount() == 0)
        return VerticesOf(mesh->vertexBuffer.Get());
    std::vector<BoardVertex> vertices;
    for (uint32_t i = 0; i < mesh->chunks.GetCount(); ++i) {
        const std::vector<BoardVertex> piece = VerticesOf(mesh->chunks.At(i).vertices);
        vertices.insert(vertices.end(), piece.begin(), piece.end());
    }
    return vertices;
}

// The buffers of a board mesh's pieces and their versions: equal while the
// mesh was neither rebuilt nor sent again.
std::vector<std::pair<uint64_t, uint32_t>> VersionsOf(const TileMesh* mesh)
{
    std::vector<std::pair<uint64_t, uint32_t>> versions;
    for (uint32_t i = 0; i < mesh->chunks.GetCount(); ++i) {
        kv::CVertexBuffer* buffer = mesh->chunks.At(i).vertices;
        versions.emplace_back(buffer->GetId(), buffer->GetVersion());
    }
    return versions;
}

// A board whose level is built again with the real geometry.
struct MeshedBoard {
    explicit MeshedBoard(const std::vector<std::string>& rows) : board(rows, -1, true) {}
    TileMesh* Mesh(char c) { return FindTileMesh(board->scene, uint8_t(c)); }
    CBoardGame board;
};

} // namespace

TEST(BoardGeometry, FaceQuadPlacesCornersNormalsUvsAndWindsByFace)
{
    struct Case {
        int32_t face;
        float normal[3];
        Corner corners[4]; // c0 to c3 for (x, y, z) = (1, 2, 3), size 10
    } cases[] = {
        {0, {0, 0, -1}, {{1, 2, 3}, {11, 2, 3}, {1, 12, 3}, {11, 12, 3}}},
        {1, {0, -1, 0}, {{1, 2, 3}, {11, 2, 3}, {1, 2, 13}, {11, 2, 13}}},
        {2, {-1, 0, 0}, {{1, 2, 3}, {1, 12, 3}, {1, 2, 13}, {1, 12, 13}}},
        {3, {0, 0, 1}, {{1, 2, 3}, {11, 2, 3}, {1, 12, 3}, {11, 12, 3}}},
        {4, {0, 1, 0}, {{1, 2, 3}, {11, 2, 3}, {1, 2, 13}, {11, 2, 13}}},
        {5, {1, 0, 0}, {{1, 2, 3}, {1, 12, 3}, {1, 2, 13}, {1, 12, 13}}},
    };
    const float uvs[4][2] = {{0.25f, 0.5f}, {0.75f, 0.5f}, {0.25f, 1.0f}, {0.75f, 1.0f}};
    const int even[6] = {0, 1, 2, 2, 1, 3};
    const int odd[6] = {0, 2, 1, 1, 2, 3};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.face);
        BoardVertex* block = BuildFaceQuad(c.face, 1, 2, 3, 10, 0.25f, 0.5f, 0.75f, 1.0f);
        const int* order = (c.face % 2) ? odd : even;
        for (int i = 0; i < 6; ++i) {
            const BoardVertex& v = block[i];
            const Corner& want = c.corners[order[i]];
            EXPECT_EQ(v.x, want.x);
            EXPECT_EQ(v.y, want.y);
            EXPECT_EQ(v.z, want.z);
            EXPECT_EQ(v.nx, c.normal[0]);
            EXPECT_EQ(v.ny, c.normal[1]);
            EXPECT_EQ(v.nz, c.normal[2]);
            EXPECT_EQ(v.diffuse, 0xFFFFFFFFu);
            EXPECT_EQ(v.u, uvs[order[i]][0]);
            EXPECT_EQ(v.v, uvs[order[i]][1]);
        }
        kv::ModuleMemory()->Free(block);
    }
}

TEST(BoardGeometry, FloorSpansTheBoardAroundTheHalvedWidth)
{
    struct Case {
        const char* row;
        float minX, maxX;
    } cases[] = {
        {"@", 0, 20},
        {"@   ", -40, 40},
        {"@    ", -40, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        MeshedBoard board({c.row});
        const TileMesh* floor = board.Mesh(' ');
        ASSERT_NE(floor, nullptr);
        EXPECT_EQ(floor->kind, TILE_FLOOR);
        EXPECT_STREQ(floor->textureFile, "floor.png");
        ASSERT_EQ(floor->vertexBuffer.Get(), nullptr);
        ASSERT_GE(floor->chunks.GetCount(), 1u);
        EXPECT_EQ(floor->chunks.At(0).vertices->GetStride(), 36u);
        const std::vector<BoardVertex> vertices = VerticesOf(floor);
        EXPECT_EQ(int32_t(vertices.size()), floor->triangleCount * 3);
        EXPECT_EQ(floor->triangleCount, 2 * int32_t(std::string(c.row).size()));
        float minX = 1e9f, maxX = -1e9f;
        for (const BoardVertex& v : vertices) {
            minX = std::min(minX, v.x);
            maxX = std::max(maxX, v.x);
            EXPECT_EQ(v.z, 0.0f);
            EXPECT_EQ(v.y == 0.0f || v.y == 20.0f, true) << v.y;
        }
        EXPECT_EQ(minX, c.minX);
        EXPECT_EQ(maxX, c.maxX);
    }
}

TEST(BoardGeometry, FloorAndWallTopReadTheirFourFloatsInDifferentOrders)
{
    // Both types store 0 1 0 1: the floor maps the whole texture, the wall
    // top a single texel at (0, 1).
    MeshedBoard board({"#@"});
    const BoardVertex floorLast = VerticesOf(board.Mesh(' ')).back();
    EXPECT_EQ(floorLast.u, 1.0f);
    EXPECT_EQ(floorLast.v, 1.0f);
    EXPECT_EQ(VerticesOf(board.Mesh(' ')).front().u, 0.0f);
    for (const BoardVertex& v : VerticesOf(board.Mesh('#'))) {
        EXPECT_EQ(v.u, 0.0f);
        EXPECT_EQ(v.v, 1.0f);
    }
}

TEST(BoardGeometry, OnlyCharactersOnTheBoardGetMeshesInCreationOrder)
{
    struct Case {
        std::vector<std::string> rows;
        std::string characters;
    } cases[] = {
        {{"#@"}, " #"},
        {{"#@$."}, " .#$"},
        {{"@$."}, " .$"},
        {{"@"}, " "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.characters);
        MeshedBoard board(c.rows);
        std::string characters;
        for (uint32_t i = 0; i < board.board->scene.tileMeshes.GetCount(); ++i)
            characters += char(board.board->scene.tileMeshes.At(i)->character);
        EXPECT_EQ(characters, c.characters);
    }
}

TEST(BoardGeometry, WallSidesFaceEverythingButAnotherWall)
{
    struct Case {
        std::vector<std::string> rows;
        int32_t wallTriangles;
    } cases[] = {
        {{"#@"}, 2 * 5},          // edge on three sides, floor on the fourth
        {{"##", "@ "}, 2 * 8},    // no sides between the two walls
        {{"  ", "#$", " @"}, 2 * 5}, // the side toward the box too: the box hides it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows[0]);
        MeshedBoard board(c.rows);
        const TileMesh* walls = board.Mesh('#');
        ASSERT_NE(walls, nullptr);
        EXPECT_EQ(walls->kind, TILE_WALL);
        EXPECT_EQ(walls->triangleCount, c.wallTriangles);
        for (const BoardVertex& v : VerticesOf(walls))
            EXPECT_TRUE(v.z == 0.0f || v.z == -20.0f) << v.z;
    }
}

TEST(BoardGeometry, PushMovesTheBoxIntoItsOwnMeshUntilTheSlideEnds)
{
    MeshedBoard board({" .", "#$", " @"});
    CGame& game = board.board.Get();
    ASSERT_NE(board.Mesh('$'), nullptr);
    EXPECT_EQ(board.Mesh('$')->triangleCount, 2 * 4); // the wall hides one side
    // The walls are built once per level: a push and the end of its slide
    // leave their mesh as it is.
    const TileMesh* walls = board.Mesh('#');
    EXPECT_EQ(walls->triangleCount, 2 * 5);
    const auto wallVersions = VersionsOf(walls);

    StepForward(game);
    ASSERT_EQ(game.board.slideList.GetCount(), 1u);
    // The type's last box is sliding: no mesh.
    EXPECT_EQ(board.Mesh('$'), nullptr);
    EXPECT_EQ(board.Mesh('#'), walls);
    EXPECT_EQ(VersionsOf(walls), wallVersions);
    const TileMesh* sliding = game.board.slideList.At(0)->mesh;
    EXPECT_EQ(sliding->kind, TILE_BOX);
    EXPECT_EQ(sliding->triangleCount, 10);
    const std::vector<BoardVertex> vertices = VerticesOf(sliding);
    ASSERT_EQ(vertices.size(), 30u);
    for (const BoardVertex& v : vertices) {
        EXPECT_TRUE(v.x == 0.0f || v.x == 20.0f);
        EXPECT_TRUE(v.y == 0.0f || v.y == 20.0f);
        EXPECT_TRUE(v.z == 0.0f || v.z == -20.0f);
    }
    EXPECT_EQ(game.board.goalMarkers.GetCount(), 0u);

    board.board.Settle(0.02f);
    EXPECT_EQ(game.board.slideList.GetCount(), 0u);
    ASSERT_NE(board.Mesh('$'), nullptr);
    // At (1, 0): the top and all four sides, two of them on the edge.
    EXPECT_EQ(board.Mesh('$')->triangleCount, 2 * 5);
    EXPECT_EQ(board.Mesh('#'), walls);
    EXPECT_EQ(VersionsOf(walls), wallVersions);
    const std::vector<BoardVertex> box = VerticesOf(board.Mesh('$'));
    EXPECT_EQ(box.front().x, 0.0f);
    EXPECT_EQ(box.front().y, -20.0f);
    EXPECT_EQ(box.front().z, -20.0f);
    EXPECT_EQ(game.board.goalMarkers.GetCount(), 1u);
}

TEST(BoardGeometry, MeshesAndSlidingBoxesLeaveNoBlocksBehind)
{
    const int before = kv::game::test::LiveBlocks();
    {
        MeshedBoard board({" .", "#$", " @"});
        StepForward(board.board.Get()); // destroyed while the box slides
    }
    {
        MeshedBoard board({" .", "#$", " @"});
        StepForward(board.board.Get());
        board.board.Settle(0.02f);
        BuildLevel(board.board.Get());
    }
    EXPECT_EQ(kv::game::test::LiveBlocks(), before);
}

// A walled room of width x height cells with a pillar every sixth cell and
// a box on its goal between them, the keeper at (2, 3) facing a box with
// room to push it.
std::vector<std::string> HallRows(int width, int height)
{
    std::vector<std::string> rows = kv::game::test::PillarHallRows(size_t(width), size_t(height));
    rows[3][2] = '@';
    rows[2][2] = '$';
    rows[4][4] = '.';
    return rows;
}

// The builders lay every mesh out in pieces of at most 16 x 16 cells, each
// with its own buffer: the pieces follow each other in piece order, each
// box holds its piece's vertices, no piece reaches over a piece boundary,
// and the pieces' places are those of their cells. A board of one piece
// keeps one piece per mesh; a push rebuilds the pieces of the box meshes.
TEST(BoardGeometry, MeshesAreLaidOutInPiecesThatCoverTheirVertices)
{
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        bool push;
        uint32_t mostPieces; // per mesh
    } cases[] = {
        {"one cell", {"@"}, false, 1},
        {"one piece", HallRows(16, 16), false, 1},
        {"two pieces across", HallRows(17, 7), false, 2},
        {"two pieces down", HallRows(7, 17), false, 2},
        {"many pieces", HallRows(40, 35), false, 9},
        {"many pieces after a push", HallRows(40, 35), true, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeshedBoard board(c.rows);
        CGame& game = board.board.Get();
        if (c.push) {
            StepForward(game);
            board.board.Settle(0.02f);
            ASSERT_EQ(board.board.ObjectAt(2, 1), '$') << "the box was not pushed";
        }
        const int width = int(c.rows[0].size()), height = int(c.rows.size());
        const int pieceRows = (height + 15) / 16;
        const float left = -float(width >> 1), top = -float(height >> 1);
        for (uint32_t m = 0; m < game.scene.tileMeshes.GetCount(); ++m) {
            const TileMesh* mesh = game.scene.tileMeshes.At(m);
            SCOPED_TRACE(std::string("mesh '") + char(mesh->character) + "'");
            EXPECT_EQ(mesh->vertexBuffer.Get(), nullptr);
            ASSERT_GE(mesh->chunks.GetCount(), 1u);
            EXPECT_LE(mesh->chunks.GetCount(), c.mostPieces);
            size_t total = 0;
            for (uint32_t i = 0; i < mesh->chunks.GetCount(); ++i) {
                const BoardChunk& chunk = mesh->chunks.At(i);
                if (i > 0) {
                    EXPECT_LT(mesh->chunks.At(i - 1).piece, chunk.piece) << i;
                }
                const std::vector<BoardVertex> vertices = VerticesOf(chunk.vertices);
                EXPECT_EQ(chunk.vertexCount, vertices.size()) << i;
                EXPECT_GT(chunk.vertexCount, 0u) << i;
                total += vertices.size();
                for (size_t v = 0; v < vertices.size(); ++v) {
                    const BoardVertex& p = vertices[v];
                    EXPECT_TRUE(p.x >= chunk.lowest.x && p.x <= chunk.highest.x && p.y >= chunk.lowest.y &&
                                p.y <= chunk.highest.y && p.z >= chunk.lowest.z && p.z <= chunk.highest.z)
                        << "vertex " << v << " outside piece " << i;
                }
                // The cells the box spans, and the pieces they lie in.
                const int firstX = int(chunk.lowest.x / 20 - left), lastX = int(chunk.highest.x / 20 - left) - 1;
                const int firstY = int(chunk.lowest.y / 20 - top), lastY = int(chunk.highest.y / 20 - top) - 1;
                EXPECT_EQ(firstX / 16, lastX / 16) << "piece " << i << " spans cells " << firstX << " to " << lastX;
                EXPECT_EQ(firstY / 16, lastY / 16) << "piece " << i << " spans cells " << firstY << " to " << lastY;
                EXPECT_EQ(chunk.piece, uint32_t(firstX / 16 * pieceRows + firstY / 16)) << i;
            }
            EXPECT_EQ(total, 3 * size_t(mesh->triangleCount));
        }
    }
}

// What a rebuild leaves: the tile-mesh list in order, each mesh's pieces
// with their places, boxes and a digest of their vertices, then the goal
// markers in order.
std::string Shot(const CGame& game)
{
    std::ostringstream out;
    for (uint32_t m = 0; m < game.scene.tileMeshes.GetCount(); ++m) {
        const TileMesh* mesh = game.scene.tileMeshes.At(m);
        out << "mesh '" << char(mesh->character) << "' kind " << mesh->kind << " triangles " << mesh->triangleCount
            << "\n";
        for (uint32_t i = 0; i < mesh->chunks.GetCount(); ++i) {
            const BoardChunk& chunk = mesh->chunks.At(i);
            uint64_t digest = 1469598103934665603ull;
            const auto* bytes = static_cast<const uint8_t*>(chunk.vertices->GetVertices());
            for (uint64_t b = 0; b < uint64_t(chunk.vertices->GetVertexCount()) * sizeof(BoardVertex); ++b)
                digest = (digest ^ bytes[b]) * 1099511628211ull;
            out << "  piece " << chunk.piece << " vertices " << chunk.vertexCount << " from (" << chunk.lowest.x
                << " " << chunk.lowest.y << " " << chunk.lowest.z << ") to (" << chunk.highest.x << " "
                << chunk.highest.y << " " << chunk.highest.z << ") digest " << std::hex << digest << std::dec
                << "\n";
        }
    }
    for (uint32_t i = 0; i < game.board.goalMarkers.GetCount(); ++i) {
        const GoalMarker* marker = game.board.goalMarkers.At(i);
        out << "marker " << marker->cellX << " " << marker->cellY << "\n";
    }
    return out.str();
}

// A 40 x 35 room of three by three pieces with a second box type, '%', of
// other texture rectangles, listed before '$', and one box of it; the room
// as the steps below push its boxes.
struct TwoTypeBoard {
    static std::vector<std::string> Rows()
    {
        std::vector<std::string> rows = HallRows(40, 35);
        for (std::string& row : rows)
            std::replace(row.begin(), row.end(), '*', ' ');
        rows[3][2] = ' ';
        rows[2][2] = ' ';
        rows[4][4] = ' ';
        rows[5][15] = '$'; // pushed across the first piece column's edge onto a goal
        rows[4][15] = '$'; // beside the cell it leaves
        rows[5][17] = '$'; // beside the cell it enters, in the next piece
        rows[5][16] = '.';
        rows[12][15] = '$'; // pushed along the first piece column's edge
        rows[12][16] = '$'; // beside the cell it leaves, over the edge
        rows[11][16] = '$'; // beside the cell it enters, over the edge
        rows[16][20] = '$'; // pushed twice toward y - 1, over a piece row's edge
        rows[15][21] = '$';
        rows[16][19] = '$';
        rows[20][5] = '*'; // pushed off its goal
        rows[30][30] = '$'; // made a '%' below
        rows[5][14] = '@';
        return rows;
    }
    explicit TwoTypeBoard() : board(Rows(), 1, true)
    {
        CGame& game = board.Get();
        kv::game::levels::CollectionSource source;
        std::string error;
        const std::vector<std::string> rows = Rows();
        std::string text = kv::game::test::SourceOf({rows.rbegin(), rows.rend()}, 1);
        const std::string boxLine = "box $ box.png side 0 1 0 1 top 0 1 0 1\n";
        text.replace(text.find(boxLine), boxLine.size(),
                     "box % box.png side 0 0.5 0 0.5 top 0.5 1 0.5 1\n" + boxLine);
        EXPECT_TRUE(kv::game::levels::ParseSource(text, &source, &error)) << error;
        FreeCollection(game.board.collection);
        game.board.collection = source.collection;
        Level* level = game.board.collection->GetLevel(0);
        level->objects[30 * level->width + 30] = '%';
        BuildLevel(game);
    }
    CBoardGame board;
};

// A push rebuilds only the pieces around the cells it changed; the meshes
// and goal markers must come out as a whole rebuild of the box meshes makes
// them, after the push and after the slide's end: across piece edges,
// beside other boxes, onto and off goals, for a box type whose one box
// slides (its mesh goes and comes back, in its type's place in the list),
// and when the keeper pushes again before an ended slide was put away.
TEST(BoardGeometry, APushRebuildsThePiecesAroundItAsAWholeRebuildWould)
{
    struct Step {
        const char* name;
        int x, y, facing; // where the keeper stands for the push, or -1 to stay
        bool putAway;     // the slide put away before the next step
    } steps[] = {
        {"across a piece column onto a goal", 14, 5, 1, true},
        {"along a piece edge, beside boxes over it", 15, 13, 0, true},
        {"across a piece row", 20, 17, 0, false},
        {"the same box again before the first slide was put away", -1, 0, 0, false},
        {"another box before that slide was put away", 5, 21, 0, true},
        {"the one box of its type", 30, 29, 2, true},
        {"back off the goal", 17, 5, 3, true},
        {"onto the goal again, the slide left on the list", 14, 5, 1, false},
        {"another box meanwhile, which puts the first into its mesh", 15, 12, 0, false},
        {"the first box off the goal again before its slide was put away", 16, 6, 0, true},
    };
    TwoTypeBoard pieced, whole;
    auto wholeRebuild = [&] {
        CGame& game = whole.board.Get();
        whole.board.geometry.Real()->BuildBoxMeshes(game, true);
        UpdateGoalMarkers(game);
    };
    // The same on both boards; the whole rebuild follows where the game
    // rebuilds: at a push and when an ended slide is put away.
    auto both = [&](bool rebuilds, auto act) {
        act(pieced.board.Get());
        act(whole.board.Get());
        if (rebuilds)
            wholeRebuild();
    };
    ASSERT_EQ(Shot(pieced.board.Get()), Shot(whole.board.Get()));
    ASSERT_NE(FindTileMesh(pieced.board->scene, '%'), nullptr);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        both(true, [&](CGame& game) {
            if (step.x >= 0) {
                game.keeper.keeperX = game.keeper.targetX = float(step.x);
                game.keeper.keeperY = game.keeper.targetY = float(step.y);
                game.keeper.facing = step.facing;
            }
            const uint32_t history = game.board.moveHistory.GetCount();
            StepForward(game);
            EXPECT_EQ(game.board.moveHistory.GetCount(), history + 1) << "no push";
        });
        EXPECT_EQ(Shot(pieced.board.Get()), Shot(whole.board.Get())) << "after the push";
        both(step.putAway, [&](CGame& game) {
            for (int frame = 0; frame < 1000 && game.keeper.busy; ++frame)
                UpdatePlay(game, 0.02f);
            if (step.putAway) {
                for (int frame = 0; frame < 1000 && game.board.slideList.GetCount() != 0; ++frame)
                    UpdatePlay(game, 0.02f);
            }
        });
        EXPECT_EQ(Shot(pieced.board.Get()), Shot(whole.board.Get())) << "after the slide";
        EXPECT_EQ(pieced.board.jingles.calls, whole.board.jingles.calls);
    }
    EXPECT_EQ(pieced.board.ObjectAt(16, 4), '$');
    EXPECT_EQ(pieced.board.ObjectAt(15, 5), 0);
    EXPECT_EQ(pieced.board.ObjectAt(16, 5), 0);
    EXPECT_EQ(pieced.board.ObjectAt(15, 10), '$');
    EXPECT_EQ(pieced.board.ObjectAt(20, 14), '$');
    EXPECT_EQ(pieced.board.ObjectAt(5, 19), '$');
    EXPECT_EQ(pieced.board.ObjectAt(30, 31), '%');
}

TEST(BoardGeometry, PositionsTurnCellsIntoWorldUnitsAroundTheHalvedSize)
{
    // Width 5 and height 3: hw = 2, hh = 1.
    CBoardGame board({"     ", "  @  ", "     "});
    CGame& game = board.Get();
    kv::CVector3 at;

    SlideRecord slide{};
    slide.position = {3.5f, 0.25f, 0};
    SlideWorldPosition(game.board, &at, &slide);
    EXPECT_EQ(at.x, 30.0f);
    EXPECT_EQ(at.y, -15.0f);
    EXPECT_EQ(at.z, 0.0f);

    GoalMarker marker{};
    marker.cellX = 0;
    marker.cellY = 2;
    GoalMarkerPosition(game.board, &at, &marker);
    EXPECT_EQ(at.x, -30.0f);
    EXPECT_EQ(at.y, 30.0f);
    EXPECT_EQ(at.z, -30.0f);

    struct BobCase {
        float phase, z;
    } bobs[] = {{0, -4}, {3.14159265f / 5, -6}};
    for (const BobCase& c : bobs) {
        game.keeper.bobPhase = c.phase;
        EXPECT_EQ(KeeperWorldPosition(game, &at), &at);
        EXPECT_EQ(at.x, 10.0f);
        EXPECT_EQ(at.y, 10.0f);
        EXPECT_NEAR(at.z, c.z, 1e-5f);
    }

    SLight light{};
    light.position[0] = 4;
    light.position[1] = 0;
    light.position[2] = -55;
    EXPECT_EQ(LightWorldPosition(game.board, &at, &light), &at);
    EXPECT_EQ(at.x, 50.0f);
    EXPECT_EQ(at.y, -10.0f);
    EXPECT_EQ(at.z, -55.0f);
}

TEST(BoardGeometry, MeshesAreFoundByCharacterWhateverTheirKind)
{
    // A wall type sharing the floor's character takes over and empties the
    // floor mesh; a box type sharing it discards the mesh during its scan.
    MeshedBoard board({"#@"});
    CGame& game = board.board.Get();
    TileMesh* floor = board.Mesh(' ');
    ASSERT_NE(floor, nullptr);
    WallType* wall = game.board.collection->GetWallType(0);
    const uint8_t wallCharacter = wall->character;
    wall->character = ' ';
    board.board.geometry.Real()->BuildWallMeshes(game, true);
    EXPECT_EQ(board.Mesh(' '), floor);
    EXPECT_EQ(floor->kind, TILE_FLOOR);
    // The keeper's cell is now a wall block with all sides open.
    EXPECT_EQ(floor->triangleCount, 2 * 5);
    EXPECT_EQ(VerticesOf(floor).size(), 30u);
    EXPECT_EQ(VerticesOf(floor).front().z, -20.0f);
    // Emptied with its pieces: the one piece left is the wall block's.
    ASSERT_EQ(floor->chunks.GetCount(), 1u);
    EXPECT_EQ(floor->chunks.At(0).piece, 0u);
    EXPECT_EQ(floor->chunks.At(0).vertexCount, 30u);
    wall->character = wallCharacter;

    BoxType* box = game.board.collection->GetBoxType(0);
    const uint8_t boxCharacter = box->character;
    box->character = '#';
    board.board.geometry.Real()->BuildBoxMeshes(game, true);
    EXPECT_EQ(board.Mesh('#'), nullptr);
    box->character = boxCharacter;
}
