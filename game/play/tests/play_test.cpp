/*
 * Runs small boards through the move commands and UpdatePlay with fixed frame times and checks the
 * state that each stretch of frames leaves. A board is given as rows of characters, one string per
 * y, and a test steps its frames by hand, so frame counts are part of what is checked. Jingle and
 * geometry calls land in recorded lists, which tests clear after the set-up so that only later
 * calls are compared. A command sets keeper.busy, and the frames must run until it is zero before
 * another command is taken.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "game/rules/board.h"
#include "game/rules/game_random.h"
#include "game/play/play.h"
#include "game/play/testing/game_fixture.h"

using namespace kv::game;

using kv::game::test::CBoardGame;
using Strings = std::vector<std::string>;

TEST(Play, MovesEndInTheFirstFrameWhoseProgressReachesOne)
{
    struct Case {
        const char* name;
        void (*command)(CGame&);
        float frameTime;
        int endFrame;
        float keeperY;
        float heading;
    } cases[] = {
        // 16 frames of 0.02 s give a step progress of 0.96, the 17th 1.02.
        {"step forward", StepForward, 0.02f, 17, 0, 0},
        {"step back", StepBack, 0.02f, 17, 2, 0},
        {"turn left", TurnLeft, 0.1f, 2, 1, -90},
        {"turn right", TurnRight, 0.1f, 2, 1, 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The keeper starts at y = 1 with a free cell on either side, so a step forward ends at 0,
        // a step back at 2, and a turn stays at 1.
        CBoardGame game({" ", "@", " "});
        c.command(game.Get());
        int frame = 0;
        // The limit of 100 frames makes a move that never ends fail the frame check instead of
        // hanging the test.
        while (game->keeper.busy && frame < 100) {
            UpdatePlay(game.Get(), c.frameTime);
            ++frame;
        }
        EXPECT_EQ(frame, c.endFrame);
        EXPECT_EQ(game->keeper.keeperX, 0.0f);
        EXPECT_EQ(game->keeper.keeperY, c.keeperY);
        EXPECT_EQ(game->keeper.targetY, c.keeperY);
        EXPECT_EQ(game->keeper.heading, c.heading);
        // At the end the reached heading becomes the base of the next move, and the progress
        // values return to exact zero. The surplus of the last frame, such as 0.02 of a progress
        // of 1.02, is not carried over.
        EXPECT_EQ(game->keeper.headingAtMoveStart, c.heading);
        EXPECT_EQ(game->keeper.turnDelta, 0.0f);
        EXPECT_EQ(game->keeper.stepProgress, 0.0f);
        EXPECT_EQ(game->keeper.turnProgress, 0.0f);
    }
}

TEST(Play, KeeperMovesPartWayDuringAStep)
{
    CBoardGame game({" ", "@"});
    StepForward(game.Get());
    for (int frame = 0; frame < 8; ++frame)
        UpdatePlay(game.Get(), 0.02f);
    // Eight frames of 0.02 s at three cells per second cover 0.48 of a cell. The tolerance takes
    // up the rounding of the float additions.
    EXPECT_NEAR(game->keeper.keeperY, 1.0f - 0.48f, 1e-5);
    EXPECT_EQ(game->keeper.busy, 1);
}

TEST(Play, PushOntoGoalCreatesMarkerWhenSlideEnds)
{
    // From y = 0 down: wall, goal, box, keeper. The push moves the box from y = 2 onto the goal at
    // y = 1.
    CBoardGame game({"#", ".", "$", "@"});
    StepForward(game.Get());
    // Starting the push already plays sounds and changes the boxes; dropping those calls leaves
    // only what the frames cause.
    game.jingles.calls.clear();
    game.geometry.calls.clear();
    for (int frame = 0; frame < 16; ++frame)
        UpdatePlay(game.Get(), 0.02f);
    EXPECT_EQ(game.ObjectAt(0, 1), 0);

    // The 17th frame ends the step and the slide: the box is written into
    // its target cell, but no marker exists before the rebuild.
    UpdatePlay(game.Get(), 0.02f);
    EXPECT_EQ(game->keeper.busy, 0);
    EXPECT_EQ(game.ObjectAt(0, 1), '$');
    EXPECT_EQ(game->keeper.slideEnded, 1);
    const SlideRecord* record = game->board.slideList.At(0);
    EXPECT_EQ(record->position.y, 1.0f);
    EXPECT_EQ(game->board.goalMarkers.GetCount(), 0u);

    game.jingles.calls.clear();
    // The next frame takes the ended record off the list, so the record pointer above must not be
    // used after this call. The mesh of the slide is released before the boxes are rebuilt.
    UpdatePlay(game.Get(), 0.02f);
    EXPECT_EQ(game->board.slideList.GetCount(), 0u);
    EXPECT_EQ(game.geometry.calls, (Strings{"release mesh", "boxes"}));
    ASSERT_EQ(game->board.goalMarkers.GetCount(), 1u);
    EXPECT_EQ(game->board.goalMarkers.At(0)->cellY, 1.0f);
    ASSERT_FALSE(game.jingles.calls.empty());
    EXPECT_EQ(game.jingles.calls.front(), "play 1");

    // The rebuild happens once, not again in the idle frames that follow.
    game.geometry.calls.clear();
    UpdatePlay(game.Get(), 0.02f);
    EXPECT_TRUE(game.geometry.calls.empty());
}

TEST(Play, PushingABoxWhoseSlideJustEndedReusesItsRecord)
{
    CBoardGame game({" ", " ", "$", "@"});
    StepForward(game.Get());
    // Exactly 17 frames: one more would take the ended record off the list, and the second push
    // would have to create a new one.
    for (int frame = 0; frame < 17; ++frame)
        UpdatePlay(game.Get(), 0.02f);
    ASSERT_EQ(game->keeper.busy, 0);
    ASSERT_EQ(game->board.slideList.GetCount(), 1u);
    game.geometry.calls.clear();

    // The record still lies at the box's cell, so the next push takes it over.
    StepForward(game.Get());
    EXPECT_EQ(game->board.slideList.GetCount(), 1u);
    // No geometry call means that the record kept its mesh and that StepForward skipped
    // MarkBoxesChanged, as nothing was created and the list holds one record.
    EXPECT_TRUE(game.geometry.calls.empty());
    const SlideRecord* record = game->board.slideList.At(0);
    EXPECT_EQ(record->startPosition.y, 1.0f);
    EXPECT_EQ(record->targetCellIndex, 0);
    game.Settle(0.02f);
    EXPECT_EQ(game.ObjectAt(0, 0), '$');
    EXPECT_EQ(game.ObjectAt(0, 1), 0);
    EXPECT_EQ(game->keeper.keeperY, 1.0f);
}

TEST(Play, BackgroundJingleRestartsWhenNoStepSoundPlays)
{
    struct Case {
        bool backgroundPlaying;
        bool stepPlaying;
        bool started;
    } cases[] = {{false, false, true}, {true, false, false}, {false, true, false}};
    // The background starts only when neither sound is reported as playing.
    for (const Case& c : cases) {
        CBoardGame game({"@"});
        game.jingles.playing[4] = c.backgroundPlaying;
        game.jingles.playing[5] = c.stepPlaying;
        UpdatePlay(game.Get(), 0.02f);
        EXPECT_EQ(game.jingles.calls, c.started ? Strings{"play 4"} : Strings{});
    }
}

TEST(Play, IdleTrickComesAfterThirtySecondsAndAgainThirtyOneLater)
{
    CBoardGame game({" ", "@", " "});
    SeedGameRandom(7);
    std::vector<float> trickStarts;
    bool inTrick = false;
    // 700 frames of 0.1 s make 70 s, enough for the tricks at 30 and 61 s but too short for
    // another one 31 s later.
    for (int frame = 0; frame < 700; ++frame) {
        UpdatePlay(game.Get(), 0.1f);
        const bool tricking = game->keeper.idleYaw != 0 || game->keeper.idleRoll != 0;
        // A trick lasts several frames, so only the change from no rotation to some rotation is
        // counted as a start.
        if (tricking && !inTrick)
            trickStarts.push_back(float(frame + 1) * 0.1f);
        inTrick = tricking;
    }
    ASSERT_EQ(trickStarts.size(), 2u);
    EXPECT_NEAR(trickStarts[0], 30.0f, 0.15f);
    // The tolerance is wider than for the first trick because frame rounding adds up over both
    // waits.
    EXPECT_NEAR(trickStarts[1], 61.0f, 0.25f);

    // A running move resets the idle state.
    game->keeper.idleTimer = 30.5f;
    TurnLeft(game.Get());
    UpdatePlay(game.Get(), 0.1f);
    EXPECT_EQ(game->keeper.idleTimer, 0.0f);
    EXPECT_EQ(game->keeper.idleYaw, 0.0f);
    EXPECT_EQ(game->keeper.idleRoll, 0.0f);
}

TEST(Play, PlayClockRunsOnlyWhileTheTimerRuns)
{
    CBoardGame game({"@"});
    // 0.25 has an exact float value, so the clock can be compared for equality.
    UpdatePlay(game.Get(), 0.25f);
    EXPECT_EQ(game->playSeconds, 0.25f);
    game->timerRunning = 0;
    UpdatePlay(game.Get(), 0.25f);
    EXPECT_EQ(game->playSeconds, 0.25f);
}
