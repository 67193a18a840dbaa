// Frames of the level scene drawn headless through the staged render module
// at 800 x 600 and compared with reference images (KV_UPDATE_GOLDEN=1
// rewrites them): the main menu, the level-select preview and the first
// easy level at its start, with its first push half-way and with a box on
// its goal.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "game/play/board.h"
#include "game/play/play.h"
#include "game/scene/level_scene.h"
#include "game/scene/board_geometry.h"
#include "game/scene/tests/scene_engine.h"
#include "game/app/application.h"
#include "engine/scene/camera.h"
#include "platform/gfx9/tests/golden.h"

using namespace kv::game;
using kv::game::test::CSceneEngine;
using kv::game::test::FRAME_HEIGHT;
using kv::game::test::FRAME_WIDTH;

namespace {

constexpr float FRAME_TIME = 1.0f / 60.0f;

class SceneFrameTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_engine = new CSceneEngine; }
    static void TearDownTestSuite()
    {
        delete s_engine;
        s_engine = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(s_engine->IsRunning()); }
    void TearDown() override
    {
        if (m_game)
            s_engine->DeleteGame(m_game);
    }

    CGame& Game(ScreenId screen)
    {
        m_game = s_engine->NewGame(screen);
        return *m_game;
    }
    CGame& Level(ScreenId screen, GameMode mode)
    {
        CGame& game = Game(screen);
        EXPECT_TRUE(s_engine->PlayLevel(game, "1-easy.col", 0));
        game.mode = mode;
        return game;
    }
    // Frames of play until the keeper stands and no box slides.
    void Settle(CGame& game)
    {
        for (int frame = 0; frame < 600 && (game.keeper.busy || game.board.slideList.GetCount()); ++frame)
            UpdatePlay(game, FRAME_TIME);
    }
    ::testing::AssertionResult MatchesReference(const char* name)
    {
        const std::vector<uint32_t> pixels = s_engine->Frame(*m_game, FRAME_TIME);
        return kv::gfx9::testing::MatchesGolden(std::string(KV_SCENE_GOLDEN_DIR "/") + name + ".png", pixels,
                                                FRAME_WIDTH, FRAME_HEIGHT);
    }

    static CSceneEngine* s_engine;
    CGame* m_game = nullptr;
};

CSceneEngine* SceneFrameTest::s_engine = nullptr;

TEST_F(SceneFrameTest, MainMenuShowsTheKeeperTurnedTowardTheViewer)
{
    Game(ScreenId::MainMenu);
    // A quarter of a swing: the keeper turned by about 21 degrees.
    SetMenuSwingTime(0.25f - FRAME_TIME);
    EXPECT_TRUE(MatchesReference("main_menu"));
}

TEST_F(SceneFrameTest, LevelSelectShowsTheTurningPreview)
{
    CGame& game = Level(ScreenId::LevelSelect, GameMode::Menus);
    for (int frame = 0; frame < 60; ++frame)
        s_engine->Frame(game, FRAME_TIME);
    EXPECT_TRUE(MatchesReference("level_select_preview"));
}

TEST_F(SceneFrameTest, FirstEasyLevelAtItsStart)
{
    Level(ScreenId::InGame, GameMode::Play);
    EXPECT_TRUE(MatchesReference("easy_level_start"));
}

TEST_F(SceneFrameTest, FirstPushWithTheBoxHalfWay)
{
    CGame& game = Level(ScreenId::InGame, GameMode::Play);
    // The box left of the keeper: turn toward it, then push.
    TurnRight(game);
    Settle(game);
    StepForward(game);
    ASSERT_EQ(game.board.slideList.GetCount(), 1u);
    const SlideRecord* slide = game.board.slideList.At<SlideRecord*>(0);
    for (int frame = 0; frame < 600 && slide->progress < 0.5f; ++frame)
        UpdatePlay(game, FRAME_TIME);
    EXPECT_GE(slide->progress, 0.5f);
    EXPECT_LT(slide->progress, 0.6f);
    EXPECT_TRUE(MatchesReference("easy_level_push_half_way"));
}

TEST_F(SceneFrameTest, BoxOnGoalCarriesTheGoalBox)
{
    CGame& game = Level(ScreenId::InGame, GameMode::Play);
    TurnRight(game);
    Settle(game);
    for (int push = 0; push < 3; ++push) {
        StepForward(game);
        Settle(game);
    }
    ASSERT_EQ(game.board.goalMarkers.GetCount(), 1u);
    EXPECT_TRUE(MatchesReference("easy_level_box_on_goal"));
}

} // namespace

namespace {
TEST_F(SceneFrameTest, DebugClose)
{
    const char* z = getenv("DEBUG_Z");
    if (!z)
        GTEST_SKIP();
    CGame& game = Level(ScreenId::InGame, GameMode::Play);
    if (getenv("DEBUG_TURN")) { TurnRight(game); Settle(game); }
    kv::CVector3 k;
    KeeperWorldPosition(game, &k);
    kv::CVector3 r = game.view.boardOrientation.Rotate(k);
    game.view.boardPosition = kv::CVector3(-r.x, -r.y, -r.z);
    kv::CVector3 p(0, 0, float(atof(z)));
    kv::game::Application().camera->SetPosition(&p);
    const std::vector<uint32_t> pixels = s_engine->Frame(*m_game, FRAME_TIME);
    kv::gfx9::testing::MatchesGolden("/tmp/scene_debug.png", pixels, FRAME_WIDTH, FRAME_HEIGHT);
}
}
