#include "game/play/play.h"

#include "game/play/board.h"
#include "game/play/game.h"
#include "game/play/game_random.h"
#include "game/sound/jingles.h"

namespace kv::game {

namespace {

constexpr float TURNS_PER_SECOND = 5;
constexpr float STEPS_PER_SECOND = 3;
constexpr float SLIDES_PER_SECOND = 3;
constexpr float BOB_PERIOD = 72;
constexpr float IDLE_TRICK_START = 30;
constexpr float IDLE_TRICK_END = 31;

int32_t Trunc(float value)
{
    return int32_t(value);
}

int32_t Magnitude(float value)
{
    const int32_t whole = Trunc(value);
    return whole < 0 ? -whole : whole;
}

void AdvanceMove(CGame& game, float frameTime)
{
    game.keeper.idleTimer = 0;
    game.keeper.idleYaw = 0;
    game.keeper.idleRoll = 0;
    game.keeper.turnProgress += frameTime * TURNS_PER_SECOND;
    game.keeper.stepProgress += frameTime * STEPS_PER_SECOND;
    game.keeper.keeperX = game.keeper.targetX + game.keeper.stepProgress * game.keeper.dx;
    game.keeper.keeperY = game.keeper.targetY + game.keeper.stepProgress * game.keeper.dy;
    game.keeper.heading = game.keeper.headingAtMoveStart + game.keeper.turnDelta * game.keeper.turnProgress;

    // Whole cells and whole degrees are compared, so a move ends in the
    // first frame whose progress reaches 1.
    const bool ended = Magnitude(game.keeper.targetX - game.keeper.keeperX) >= Magnitude(game.keeper.dx) &&
                       Magnitude(game.keeper.targetY - game.keeper.keeperY) >= Magnitude(game.keeper.dy) &&
                       Magnitude(game.keeper.headingAtMoveStart - game.keeper.heading) >= Magnitude(game.keeper.turnDelta);
    if (ended) {
        game.keeper.busy = false;
        game.keeper.turnProgress = game.keeper.stepProgress = 0;
        game.keeper.keeperX = game.keeper.targetX + game.keeper.dx;
        game.keeper.keeperY = game.keeper.targetY + game.keeper.dy;
        game.keeper.targetX = game.keeper.keeperX;
        game.keeper.targetY = game.keeper.keeperY;
        game.keeper.dx = game.keeper.dy = 0;
        game.keeper.heading = game.keeper.headingAtMoveStart + game.keeper.turnDelta;
        game.keeper.headingAtMoveStart = game.keeper.heading;
        game.keeper.turnDelta = 0;
    }
    game.keeper.slideEnded = false;
}

void RemoveFinishedSlides(CGame& game)
{
    CDynamicArray& slides = game.board.slideList;
    for (uint32_t i = 0; i < slides.GetCount();) {
        SlideRecord* record = slides.At<SlideRecord*>(i);
        if (record->progress >= 1) {
            FreeSlideRecord(game, record);
            slides.RemoveAt(i, 1);
        } else {
            ++i;
        }
    }
    MarkBoardChanged(game, CHANGE_WALLS | CHANGE_BOXES);
    // Geometry is rebuilt once per finished slide, not in every idle frame
    // after it; a slide that ends later sets the flag again.
    game.keeper.slideEnded = false;
}

void Idle(CGame& game, float frameTime)
{
    if (game.keeper.slideEnded)
        RemoveFinishedSlides(game);
    game.keeper.bobPhase += frameTime;
    if (game.keeper.bobPhase > BOB_PERIOD)
        game.keeper.bobPhase -= BOB_PERIOD;
    game.keeper.idleYaw = 0;
    game.keeper.idleRoll = 0;
    game.keeper.idleTimer += frameTime;
    if (game.keeper.idleTimer > IDLE_TRICK_START && game.keeper.idleTimer < IDLE_TRICK_END) {
        if (game.keeper.idleKind == 0)
            game.keeper.idleKind = GameRandom() % 3 + 1;
        const float u = game.keeper.idleTimer - IDLE_TRICK_START;
        switch (game.keeper.idleKind) {
        case 1:
            game.keeper.idleYaw = u * 720;
            game.keeper.idleRoll = u * 1080;
            break;
        case 2:
            game.keeper.idleYaw = u * 720;
            break;
        case 3:
            game.keeper.idleRoll = u * 720;
            break;
        }
        return;
    }
    if (game.keeper.idleTimer >= IDLE_TRICK_END)
        game.keeper.idleTimer = 0;
    game.keeper.idleKind = 0;
}

void AdvanceSlides(CGame& game, float frameTime)
{
    for (uint32_t i = 0; i < game.board.slideList.GetCount(); ++i) {
        SlideRecord* record = game.board.slideList.At<SlideRecord*>(i);
        record->progress += frameTime * SLIDES_PER_SECOND;
        record->position.x = record->startPosition.x + record->progress * record->direction.x;
        record->position.y = record->startPosition.y + record->progress * record->direction.y;
        record->position.z = record->startPosition.z + record->progress * record->direction.z;
        if (record->progress >= 1) {
            record->position.x = record->startPosition.x + record->direction.x;
            record->position.y = record->startPosition.y + record->direction.y;
            record->position.z = record->startPosition.z + record->direction.z;
            game.board.workingObjects[record->targetCellIndex] = record->mesh->character;
            game.keeper.slideEnded = true;
        }
    }
}

} // namespace

void UpdatePlay(CGame& game, float frameTime)
{
    if (game.timerRunning)
        game.playSeconds += frameTime;
    if (game.keeper.busy)
        AdvanceMove(game, frameTime);
    else
        Idle(game, frameTime);
    if (!IsJinglePlaying(game, JINGLE_BACKGROUND) && !IsJinglePlaying(game, JINGLE_STEP))
        PlayJingle(game, JINGLE_BACKGROUND);
    AdvanceSlides(game, frameTime);
}

} // namespace kv::game
