#include <gtest/gtest.h>

#include "game/app/application.h"
#include "game/play/board.h"
#include "game/play/game.h"
#include "game/play/play.h"
#include "game/sound/jingles.h"
#include "game/testing/game_fixture.h"
#include "core/engine_session.h"

using namespace kv::game;
using kv::game::test::CBoardGame;
using kv::game::test::CScratchFolder;
using Strings = std::vector<std::string>;

namespace {

// The application's frame time for the ticks of one test.
class CFrameTime {
public:
    explicit CFrameTime(float seconds) : m_previous(Application().frameTime) { Application().frameTime = seconds; }
    ~CFrameTime() { Application().frameTime = m_previous; }

private:
    float m_previous;
};

} // namespace

TEST(Game, ConstructionGivesTheStartModeAndTheTableValues)
{
    kv::CEngineSession session;
    CGame game(session.Files());
    EXPECT_EQ(game.mode, GameMode::Start);
    EXPECT_EQ(game.screens.currentScreen, ScreenId::InGame);
    EXPECT_EQ(game.screens.requestedScreen, ScreenId::Unset);
    EXPECT_EQ(game.screens.confirmPurpose, CONFIRM_EXIT);
    EXPECT_EQ(game.screens.dialog, nullptr);
    EXPECT_EQ(game.screens.savedOptions.musicFolder, nullptr);
    for (int i = 0; i < JINGLE_COUNT; ++i) {
        EXPECT_EQ(game.sound.jingleSamples[i], -1);
        EXPECT_EQ(game.sound.jingleChannels[i], 0);
    }
    EXPECT_EQ(game.board.collection, nullptr);
    EXPECT_EQ(game.board.collectionIndex, 0u);
    EXPECT_EQ(game.board.levelIndex, 0u);
    EXPECT_EQ(game.board.workingTiles, nullptr);
    EXPECT_EQ(game.scene.starField, nullptr);
    EXPECT_EQ(game.scene.keeperFigure, nullptr);
    EXPECT_EQ(game.scene.goalBoxModel, nullptr);
    EXPECT_FALSE(game.view.rotateDrag);
    EXPECT_FALSE(game.view.zoomDrag);
    EXPECT_EQ(game.view.boardOrientation.w, 1.0f);
    EXPECT_EQ(game.view.cameraMode, 5);
    EXPECT_EQ(game.view.yaw, 45.0f);
    EXPECT_EQ(game.view.pitch, 45.0f);
    EXPECT_FALSE(game.keeper.busy);
    EXPECT_EQ(game.keeper.keeperX, 5.0f);
    EXPECT_EQ(game.keeper.keeperY, 5.0f);
    EXPECT_EQ(game.keeper.targetX, 5.0f);
    EXPECT_EQ(game.keeper.targetY, 5.0f);
    EXPECT_FALSE(game.keeper.slideEnded);
    // The running game's seams are the real objects.
    EXPECT_NE(game.geometry, nullptr);
    EXPECT_NE(game.jingles, nullptr);
}

TEST(Game, FirstTickScansLoadsTheJinglesAndAsksForTheMainMenu)
{
    CScratchFolder scratch;
    CBoardGame game({"@"});
    game->mode = GameMode::Start;
    CFrameTime frame(0.02f);
    EXPECT_TRUE(GameTick(game.Get()));
    EXPECT_EQ(game->mode, GameMode::Menus);
    EXPECT_EQ(game->screens.requestedScreen, ScreenId::MainMenu);
    EXPECT_EQ(game->board.collectionList.GetCount(), 0u);
    EXPECT_EQ(game.jingles.calls, Strings{"load"});
}

TEST(Game, TickAnswersFalseOnlyOnceTheGameQuits)
{
    CBoardGame game({"@"});
    CFrameTime frame(0.02f);
    const struct {
        GameMode mode;
        bool result;
    } cases[] = {{GameMode::Menus, true}, {GameMode::Play, true}, {GameMode::Quit, false}};
    for (const auto& c : cases) {
        game->mode = c.mode;
        EXPECT_EQ(GameTick(game.Get()), c.result) << int(c.mode);
    }
}

TEST(Game, BuildLevelDuringAPushCancelsTheMoveAndTheSlide)
{
    CBoardGame game({" ", "$", "@"}, -1, true);
    StepForward(game.Get());
    UpdatePlay(game.Get(), 0.02f);
    ASSERT_TRUE(game->keeper.busy);
    ASSERT_EQ(game->board.slideList.GetCount(), 1u);

    BuildLevel(game.Get());
    EXPECT_FALSE(game->keeper.busy);
    EXPECT_EQ(game->keeper.dx, 0.0f);
    EXPECT_EQ(game->keeper.dy, 0.0f);
    EXPECT_EQ(game->keeper.turnDelta, 0.0f);
    EXPECT_EQ(game->keeper.stepProgress, 0.0f);
    EXPECT_EQ(game->keeper.turnProgress, 0.0f);
    EXPECT_EQ(game->board.slideList.GetCount(), 0u);
    // The old slide writes no box into the new board.
    for (int frame = 0; frame < 30; ++frame)
        UpdatePlay(game.Get(), 0.02f);
    EXPECT_EQ(game.ObjectAt(0, 0), 0);
    EXPECT_EQ(game.ObjectAt(0, 1), '$');
    EXPECT_EQ(game->keeper.keeperY, 2.0f);
}

TEST(Game, CommandsWithoutABoardChangeNothing)
{
    CBoardGame game({"@"});
    game->board.levelIndex = 1; // past the collection's only level
    BuildLevel(game.Get());
    for (void (*command)(CGame&) : {StepForward, StepBack, TurnLeft, TurnRight})
        command(game.Get());
    EXPECT_FALSE(game->keeper.busy);
    EXPECT_EQ(game->board.moveHistory.GetCount(), 0u);
}
