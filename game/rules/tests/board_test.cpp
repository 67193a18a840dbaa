/*
 * Runs the board rules through CBoardGame, which builds a game from rows of characters and records
 * the sound and geometry calls the rules make. A command changes the history, the busy flag and
 * the working layers at once, while the keeper's position and a pushed box's target cell change
 * only once the move has run. Tests that need the finished move therefore call Settle before they
 * look, and before they send the next command. The later tests call the board's functions
 * directly, after editing its layers or its floor table by hand.
 */
#include <gtest/gtest.h>

#include "game/rules/board.h"
#include "game/rules/collection.h"
#include "game/rules/level.h"
#include "game/play/testing/game_fixture.h"

#include "core/memory.h"

using namespace kv::game;

using kv::game::test::CBoardGame;
using Strings = std::vector<std::string>;

namespace {

// Copies the codes into a vector so that a failed comparison prints the whole history and an empty
// one compares equal to {}.
std::vector<int32_t> History(CGame& game)
{
    std::vector<int32_t> codes;
    for (uint32_t i = 0; i < game.board.moveHistory.GetCount(); ++i)
        codes.push_back(game.board.moveHistory.At(i));
    return codes;
}

enum class Command { Forward, Back, Left, Right };

// Lets a table row name its command as plain data; the row's expectations are then checked by one
// shared loop.
void RunCommand(CGame& game, Command command)
{
    switch (command) {
    case Command::Forward: StepForward(game); break;
    case Command::Back: StepBack(game); break;
    case Command::Left: TurnLeft(game); break;
    case Command::Right: TurnRight(game); break;
    }
}

} // namespace

// Maps in the standard notation; the keeper faces up (toward row - 1).
TEST(Board, MoveCommandsChangeHistoryBusySoundsAndLayers)
{
    const Strings step = {"stop 4", "play 5"};
    // A push makes the two calls of a plain step first and adds its own after them; the order is
    // part of the check.
    const Strings push = {"stop 4", "play 5", "play 3"};
    struct Case {
        const char* name;
        Strings rows;
        Command command;
        std::vector<int32_t> history;
        // 1 where the command was accepted, 0 where it was refused. A refused row also expects no
        // history, no calls and no slide.
        int32_t busy;
        Strings sounds;
        Strings geometry;
        uint32_t slides;
    } cases[] = {
        {"forward into a wall", {"#", "@"}, Command::Forward, {}, 0, {}, {}, 0},
        {"forward off the board", {"@"}, Command::Forward, {}, 0, {}, {}, 0},
        {"box before a wall", {"#", "$", "@"}, Command::Forward, {}, 0, {}, {}, 0},
        {"box before a box", {" ", "$", "$", "@"}, Command::Forward, {}, 0, {}, {}, 0},
        {"box before the edge", {"$", "@"}, Command::Forward, {}, 0, {}, {}, 0},
        {"forward onto floor", {" ", "@"}, Command::Forward, {MOVE_FORWARD}, 1, step, {}, 0},
        {"push onto a goal", {".", "$", "@"}, Command::Forward, {MOVE_FORWARD}, 1, push,
         {"slide mesh", "boxes"}, 1},
        {"back into a wall", {"@", "#"}, Command::Back, {}, 0, {}, {}, 0},
        {"back off the board", {"@"}, Command::Back, {}, 0, {}, {}, 0},
        {"back against a box", {"@", "$", " "}, Command::Back, {}, 0, {}, {}, 0},
        {"back onto floor", {"@", " "}, Command::Back, {MOVE_BACK}, 1, step, {}, 0},
        {"turn left", {"@"}, Command::Left, {MOVE_TURN_LEFT}, 1, {}, {}, 0},
        {"turn right", {"@"}, Command::Right, {MOVE_TURN_RIGHT}, 1, {}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CBoardGame game(c.rows);
        // The position is taken before the command and must be the same after it, even for an
        // accepted step: at this point the move has only begun.
        const float x = game->keeper.keeperX, y = game->keeper.keeperY;
        RunCommand(game.Get(), c.command);
        EXPECT_EQ(History(game.Get()), c.history);
        EXPECT_EQ(game->keeper.busy, c.busy);
        EXPECT_EQ(game.jingles.calls, c.sounds);
        EXPECT_EQ(game.geometry.calls, c.geometry);
        EXPECT_EQ(game->board.slideList.GetCount(), c.slides);
        EXPECT_EQ(game->keeper.keeperX, x);
        EXPECT_EQ(game->keeper.keeperY, y);
        // A refused command must not leave a direction behind, or a keeper that is not busy would
        // still carry a movement.
        if (!c.busy) {
            EXPECT_EQ(game->keeper.dx, 0.0f);
            EXPECT_EQ(game->keeper.dy, 0.0f);
        }
    }
}

TEST(Board, PushTakesTheBoxOutOfItsCellAtOnceAndWritesTheTargetLater)
{
    CBoardGame game({".", "$", "@"});
    StepForward(game.Get());
    // Box and goal lie in column 0, at rows 1 and 0. After the push both object cells are empty,
    // and the box exists only in its slide record until the slide ends.
    EXPECT_EQ(game.ObjectAt(0, 1), 0);
    EXPECT_EQ(game.ObjectAt(0, 0), 0);
    const SlideRecord* record = game->board.slideList.At(0);
    // Cell (0, 0) has index 0; the box starts at y = 1 and moves by -1 to reach it.
    EXPECT_EQ(record->targetCellIndex, 0);
    EXPECT_EQ(record->mesh->character, '$');
    EXPECT_EQ(record->startPosition.y, 1.0f);
    EXPECT_EQ(record->direction.y, -1.0f);
    EXPECT_EQ(game->board.goalMarkers.GetCount(), 0u);
}

TEST(Board, CommandsAreIgnoredWhileAMoveRuns)
{
    // The keeper has free floor on both sides, so the later commands would succeed if the running
    // move did not hold them back.
    CBoardGame game({" ", " ", "@", " "});
    StepForward(game.Get());
    StepForward(game.Get());
    StepBack(game.Get());
    TurnLeft(game.Get());
    TurnRight(game.Get());
    EXPECT_EQ(History(game.Get()), std::vector<int32_t>{MOVE_FORWARD});
    EXPECT_EQ(game->keeper.facing, 0);
}

TEST(Board, FourLeftTurnsReturnToTheStartFacing)
{
    CBoardGame game({"@"});
    const int facings[] = {1, 2, 3, 0};
    for (int expected : facings) {
        TurnLeft(game.Get());
        EXPECT_EQ(game->keeper.facing, expected);
        // The turn must end before the next one, as a busy keeper ignores commands.
        game.Settle(0.1f);
    }
    EXPECT_EQ(History(game.Get()), std::vector<int32_t>(4, MOVE_TURN_LEFT));
    // The facing wraps from 3 to 0 but the heading does not: four left turns of -90 degrees add up
    // to -360.
    EXPECT_EQ(game->keeper.heading, -360.0f);
    TurnRight(game.Get());
    // Checked without Settle: the facing changes when the turn starts. A right turn from 0 wraps
    // back to 3.
    EXPECT_EQ(game->keeper.facing, 3);
}

TEST(Board, StepsFollowTheFacing)
{
    // After one left turn the keeper faces x + 1.
    CBoardGame game({"   ", " @ ", "   "});
    TurnLeft(game.Get());
    game.Settle(0.1f);
    StepForward(game.Get());
    game.Settle(0.02f);
    // From x = 1 one step ahead gives 2; the two steps back below give 1 and then 0, with y left
    // at 1.
    EXPECT_EQ(game->keeper.keeperX, 2.0f);
    StepBack(game.Get());
    game.Settle(0.02f);
    StepBack(game.Get());
    game.Settle(0.02f);
    EXPECT_EQ(game->keeper.keeperX, 0.0f);
    EXPECT_EQ(game->keeper.keeperY, 1.0f);
}

TEST(Board, FloorTypeWithoutGoalFlagDoesNotEndTheGoalSearch)
{
    CBoardGame game({"@"});
    // Put a non-goal floor of the goal character in front of the table.
    FloorType* plain = NewFloorType();
    plain->character = '.';
    plain->textureFile = CopyText("plain.png");
    kv::CArrayOf<FloorType*>& floors = game->board.collection->floorTypes;
    floors.Add(plain);
    // Adding first makes room, then each entry moves up one from the back, so none is overwritten
    // before it is copied. [a, b, plain] becomes [a, a, b], and the write to slot 0 gives [plain,
    // a, b] with each pointer held once.
    for (uint32_t i = floors.GetCount() - 1; i > 0; --i)
        floors.At(i) = floors.At(i - 1);
    floors.At(0) = plain;
    // The first '.' entry has no goal flag, so the search must go on to the goal floor further
    // down.
    EXPECT_TRUE(IsGoalChar(game->board, '.'));
    EXPECT_FALSE(IsGoalChar(game->board, ' '));
    EXPECT_TRUE(IsWallChar(game->board, '#'));
    EXPECT_FALSE(IsWallChar(game->board, '_'));
    EXPECT_TRUE(IsBoxChar(game->board, '$'));
    EXPECT_FALSE(IsBoxChar(game->board, KEEPER_CHAR));
}

TEST(Board, ALevelWithoutKeeperKeepsThePositionFromBefore)
{
    CBoardGame game({" @", "  "});
    EXPECT_EQ(game->keeper.keeperX, 1.0f);
    // Clearing the object cell removes the keeper from the layer, so the search finds none and
    // must leave x and y as they came in.
    game->board.workingObjects[CellIndex(game->board, 1, 0)] = 0;
    float x = 7, y = 9;
    FindKeeperStart(game->board, &x, &y);
    EXPECT_EQ(x, 7.0f);
    EXPECT_EQ(y, 9.0f);

    // An index past the collection's levels builds no board and keeps the
    // keeper where it was.
    game->board.levelIndex = 1;
    BuildLevel(game.Get());
    EXPECT_EQ(game->board.workingTiles, nullptr);
    EXPECT_EQ(game->keeper.keeperX, 1.0f);
    EXPECT_EQ(game->keeper.keeperY, 0.0f);
}

TEST(Board, CellsThatNoTypeNamesCanBeEntered)
{
    // Column 0 lies outside the walls and gets the outside character.
    CBoardGame game({" #@", " ##"});
    EXPECT_EQ(game->board.workingTiles[CellIndex(game->board, 0, 0)], '_');
    // '_' is no wall, so the cell can be entered although it lies outside the room. The refusals
    // below are a wall, then x = -1, x = 3 and y = 2 on a board of 3 x 2.
    EXPECT_TRUE(CanEnter(game->board, 0, 0));
    EXPECT_FALSE(CanEnter(game->board, 1, 0));
    EXPECT_FALSE(CanEnter(game->board, -1, 0));
    EXPECT_FALSE(CanEnter(game->board, 3, 0));
    EXPECT_FALSE(CanEnter(game->board, 0, 2));
}

TEST(Board, GoalMarkersFollowBoxesOnGoalCells)
{
    CBoardGame game({"*.", "@*"});
    EXPECT_EQ(game->board.goalMarkers.GetCount(), 2u);
    const GoalMarker* first = game->board.goalMarkers.At(0);
    EXPECT_EQ(first->cellX, 0.0f);
    EXPECT_EQ(first->cellY, 0.0f);
    // Read as a quaternion, x = 1 with w = 0 is a half turn about the x axis.
    EXPECT_NEAR(first->rotation.x, 1.0f, 1e-6);
    EXPECT_NEAR(first->rotation.w, 0.0f, 1e-6);
    game->board.workingObjects[CellIndex(game->board, 0, 0)] = 0;
    // Losing a box drops its marker without a sound; only the new marker made below plays one.
    EXPECT_EQ(UpdateGoalMarkers(game.Get()), 1u);
    EXPECT_TRUE(game.jingles.calls.empty());
    game->board.workingObjects[CellIndex(game->board, 1, 0)] = '$';
    EXPECT_EQ(UpdateGoalMarkers(game.Get()), 2u);
    EXPECT_EQ(game.jingles.calls, Strings{"play 1"});
}

TEST(Board, TheBoardRecordCountsTheGoalMarkersOnceEverySlideHasEnded)
{
    // The level tool reads the count from the board record alone.
    CBoardGame game({" ", ".", ".", "$", "@"});
    EXPECT_EQ(CountBoxesOnGoals(game->board), 0u);
    // The box starts in row 3 and is pushed to rows 2, 1 and 0: goal, goal, plain floor. The
    // middle push drops one marker and makes another, so the count stays at 1.
    for (uint32_t expected : {1u, 1u, 0u}) {
        StepForward(game.Get());
        game.Settle(0.02f);
        EXPECT_EQ(CountBoxesOnGoals(game->board), expected);
        EXPECT_EQ(game->board.goalMarkers.GetCount(), expected);
    }
}

TEST(Board, GoalMarkersOfALevelOfManyGoalsGrowTheirListInProportion)
{
    // 100 x 100 boxes on goals but the keeper's cell.
    std::vector<std::string> rows(100, std::string(100, '*'));
    rows[0][0] = '@';
    CBoardGame game(rows);
    ASSERT_EQ(game->board.goalMarkers.GetCount(), 9999u);
    ClearGoalMarkers(game->board);
    // One block per marker, and the list copied only a few times over.
    const uint32_t allocations = kv::core::StaticMemory().GetAllocationCount();
    uint64_t compared = MarkerEntriesCompared();
    EXPECT_EQ(UpdateGoalMarkers(game.Get()), 9999u);
    // The slack of 64 is for the list's own growth. Doubling reaches 9999 entries in about 14
    // steps, while growing by 16 at a time would need over 600.
    EXPECT_LT(kv::core::StaticMemory().GetAllocationCount() - allocations, 9999u + 64u);
    // Each goal's marker is known without a search of the list: searching it
    // for every goal would compare about 50 million entries here.
    EXPECT_LE(MarkerEntriesCompared() - compared, 9999u) << "creating the markers";
    // A second pass over a board that did not change makes and drops nothing.
    const uint32_t settled = kv::core::StaticMemory().GetAllocationCount();
    compared = MarkerEntriesCompared();
    EXPECT_EQ(UpdateGoalMarkers(game.Get()), 9999u);
    EXPECT_EQ(kv::core::StaticMemory().GetAllocationCount(), settled);
    EXPECT_LE(MarkerEntriesCompared() - compared, 9999u) << "a pass with nothing to change";
}
