#include "game/rules/level.h"

#include "game/rules/board.h"
#include "game/state/game.h"

namespace kv::game {
namespace {

// A rebuilt level starts with no move and no slide running: an animation
// of the old board must not write a box into the new one.
void CancelMotion(CGame& game)
{
    SKeeperState& keeper = game.keeper;
    keeper.busy = false;
    keeper.dx = keeper.dy = 0;
    keeper.turnDelta = 0;
    keeper.turnProgress = keeper.stepProgress = 0;
    ClearSlideList(game);
}

} // namespace

void BuildLevel(CGame& game)
{
    CancelMotion(game);
    BuildBoard(game.board);
    game.geometry->ClearTileMeshes(game);
    game.geometry->Rebuild(game, CHANGE_ALL);
    game.scene.shaderAskedFor = nullptr;
    ClearGoalMarkers(game.board);
    UpdateGoalMarkers(game);
    SKeeperState& keeper = game.keeper;
    FindKeeperStart(game.board, &keeper.keeperX, &keeper.keeperY);
    keeper.targetX = keeper.keeperX;
    keeper.targetY = keeper.keeperY;
    keeper.heading = keeper.headingAtMoveStart = 0;
    keeper.facing = 0;
    game.screens.lastShownMoveCount = 1;
    game.board.moveHistory.Clear();
    game.playSeconds = 0;
    keeper.slideEnded = false;
    game.timerRunning = true;
}

} // namespace kv::game
