// The board's vertices on their way to the device: the render kernel built
// in, on the recording device, draws the level scene, and the bytes it
// writes into its static vertex buffers are read from the device's log.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/play/play.h"
#include "game/play/testing/game_fixture.h"
#include "game/play/testing/pillar_hall.h"
#include "game/rules/board.h"
#include "game/scene/level_scene.h"
#include "game/state/application.h"
#include "game/state/game.h"
#include "kv/IDrawcore.h"
#include "platform/gfx9/recording/recording_device.h"
#include "plugins/render/tests/kernel_fixture.h"

using namespace kv::game;
using kv::game::test::CBoardGame;

namespace {

// The application's render kernel and system object, the harness's while
// this lives, however the test ends: they live on the test's stack.
class CHarnessInUse {
public:
    explicit CHarnessInUse(kv::render::testing::KernelHarness& harness, kv::render::Drawcore& kernel)
    {
        Application().drawcore.Reset(&kernel);
        Application().system.Reset(&harness.system);
    }
    ~CHarnessInUse()
    {
        (void)Application().system.Detach();
        (void)Application().drawcore.Detach();
    }
    CHarnessInUse(const CHarnessInUse&) = delete;
    CHarnessInUse& operator=(const CHarnessInUse&) = delete;
};

// A walled hall of side x side cells, rows[y] holding cell row y: a pillar
// every sixth cell each way and a box on its goal between them; the keeper
// at (40, 49), facing toward y - 1 as every level starts, behind a box at
// (40, 48) that a push takes over a piece row's edge to (40, 47). Around
// the push the halls of every side hold the same cells.
std::vector<std::string> HallRows(int side)
{
    std::vector<std::string> rows = kv::game::test::PillarHallRows(size_t(side), size_t(side));
    rows[49][40] = '@';
    rows[48][40] = '$';
    return rows;
}

// A push, and the end of its slide, send to the device the vertices of the
// pieces around the cells they changed and of the sliding box: the same
// bytes on halls of 128 and 384 cells a side, a small part of what the
// board's boxes take (box meshes sent whole would be all of it, nine times
// more on the larger hall).
TEST(BoardUpload, APushSendsTheSameVerticesWhateverTheBoardsSize)
{
    struct SSent {
        uint64_t board = 0, push = 0, slideEnd = 0, boxes = 0;
    };
    std::vector<SSent> sent;
    for (const int side : {128, 384}) {
        SCOPED_TRACE(side);
        // The kernel goes before the game: its copies are freed through the
        // memory the game's session set.
        CBoardGame game(HallRows(side), -1, true);
        game->mode = GameMode::Play;
        kv::render::testing::KernelHarness harness;
        kv::render::Drawcore& kernel = harness.KernelWithDevice();
        const CHarnessInUse inUse(harness, kernel);
        auto frame = [&] {
            ASSERT_EQ(kernel.BeginFrame(), 1);
            RenderLevel(game.Get());
            kernel.EndFrame();
            kernel.Present();
        };
        SSent bytes;
        frame();
        bytes.board = kv::gfx9::StaticVertexBytesLocked(harness.TakeCalls());
        StepForward(game.Get());
        ASSERT_EQ(game->board.slideList.GetCount(), 1u) << "no push";
        frame();
        bytes.push = kv::gfx9::StaticVertexBytesLocked(harness.TakeCalls());
        game.Settle(0.02f);
        ASSERT_EQ(game.ObjectAt(40, 47), '$');
        frame();
        bytes.slideEnd = kv::gfx9::StaticVertexBytesLocked(harness.TakeCalls());
        for (uint32_t i = 0; i < game->scene.tileMeshes.GetCount(); ++i) {
            const TileMesh* mesh = game->scene.tileMeshes.At(i);
            if (mesh->kind == TILE_BOX)
                bytes.boxes += 36 * 3 * uint64_t(mesh->triangleCount);
        }
        sent.push_back(bytes);
    }
    ASSERT_EQ(sent.size(), 2u);
    for (const SSent& bytes : sent) {
        EXPECT_GT(bytes.push, 0u);
        EXPECT_GT(bytes.slideEnd, 0u);
        EXPECT_LT(bytes.push + bytes.slideEnd, bytes.boxes / 10) << "of " << bytes.board << " for the board";
    }
    EXPECT_EQ(sent[0].push, sent[1].push);
    EXPECT_EQ(sent[0].slideEnd, sent[1].slideEnd);
}

// The device's vertex buffers made, less those released, in the logged
// calls.
int LiveVertexBuffersAdded(const std::vector<std::string>& calls)
{
    int live = 0;
    for (const std::string& call : calls) {
        if (call.rfind("CreateVertexBuffer(", 0) == 0)
            ++live;
        else if (call.rfind("Release(vertices#", 0) == 0)
            --live;
    }
    return live;
}

// The render kernel keeps the device copy of a vertex stream until the
// display mode changes, even when the stream is gone: a push that made new
// streams for the box meshes or the sliding box would leave copies behind
// at every push, as large as all the boxes. Push after push along a column
// of the hall, the device holds no more vertex buffers than before.
TEST(BoardUpload, PushesLeaveNoDeviceCopiesBehind)
{
    CBoardGame game(HallRows(128), -1, true);
    game->mode = GameMode::Play;
    kv::render::testing::KernelHarness harness;
    kv::render::Drawcore& kernel = harness.KernelWithDevice();
    const CHarnessInUse inUse(harness, kernel);
    auto push = [&] {
        StepForward(game.Get());
        for (int frame = 0; frame < 600 && (game->keeper.busy || game->board.slideList.GetCount()); ++frame) {
            UpdatePlay(game.Get(), 0.02f);
            ASSERT_EQ(kernel.BeginFrame(), 1);
            RenderLevel(game.Get());
            kernel.EndFrame();
            kernel.Present();
        }
    };
    // The first push makes what later ones take again.
    push();
    harness.TakeCalls();
    for (int i = 0; i < 5; ++i)
        push();
    EXPECT_EQ(game.ObjectAt(40, 42), '$') << "the box went up the column";
    EXPECT_EQ(LiveVertexBuffersAdded(harness.TakeCalls()), 0);
}

} // namespace
