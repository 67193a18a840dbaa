#include "game/play/play.h"

#include <cstdlib>

#include "game/play/board.h"
#include "game/scene/board_geometry.h"
#include "game/play/game.h"
#include "game/sound/jingles.h"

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

void AdvanceMove(CGame* game, float frameTime)
{
    game->idleTimer = 0;
    game->idleYaw = 0;
    game->idleRoll = 0;
    game->turnProgress += frameTime * TURNS_PER_SECOND;
    game->stepProgress += frameTime * STEPS_PER_SECOND;
    game->keeperX = game->targetX + game->stepProgress * game->dx;
    game->keeperY = game->targetY + game->stepProgress * game->dy;
    game->heading = game->headingAtMoveStart + game->turnDelta * game->turnProgress;

    // The original compared whole cells and whole degrees, so a move ends in
    // the first frame whose progress reaches 1.
    const bool ended = Magnitude(game->targetX - game->keeperX) >= Magnitude(game->dx) &&
                       Magnitude(game->targetY - game->keeperY) >= Magnitude(game->dy) &&
                       Magnitude(game->headingAtMoveStart - game->heading) >= Magnitude(game->turnDelta);
    if (ended) {
        game->busy = 0;
        game->turnProgress = game->stepProgress = 0;
        game->keeperX = game->targetX + game->dx;
        game->keeperY = game->targetY + game->dy;
        game->targetX = game->keeperX;
        game->targetY = game->keeperY;
        game->dx = game->dy = 0;
        game->heading = game->headingAtMoveStart + game->turnDelta;
        game->headingAtMoveStart = game->heading;
        game->turnDelta = 0;
    }
    game->slideEnded = 0;
}

void RemoveFinishedSlides(CGame* game)
{
    kv::CDynamicArray& slides = game->slideList;
    for (uint32_t i = 0; i < slides.GetCount();) {
        SlideRecord* record = slides.At<SlideRecord*>(i);
        if (record->progress >= 1) {
            FreeSlideRecord(game, record);
            slides.RemoveAt(i, 1);
        } else {
            ++i;
        }
    }
    BuildWallMeshes(game, true);
    BuildBoxMeshes(game, true);
    // Geometry is rebuilt once per finished slide, not in every idle frame
    // after it; a slide that ends later sets the flag again.
    game->slideEnded = 0;
}

void Idle(CGame* game, float frameTime)
{
    if (game->slideEnded)
        RemoveFinishedSlides(game);
    game->bobPhase += frameTime;
    if (game->bobPhase > BOB_PERIOD)
        game->bobPhase -= BOB_PERIOD;
    game->idleYaw = 0;
    game->idleRoll = 0;
    game->idleTimer += frameTime;
    if (game->idleTimer > IDLE_TRICK_START && game->idleTimer < IDLE_TRICK_END) {
        if (game->idleKind == 0)
            game->idleKind = std::rand() % 3 + 1;
        const float u = game->idleTimer - IDLE_TRICK_START;
        switch (game->idleKind) {
        case 1:
            game->idleYaw = u * 720;
            game->idleRoll = u * 1080;
            break;
        case 2:
            game->idleYaw = u * 720;
            break;
        case 3:
            game->idleRoll = u * 720;
            break;
        }
        return;
    }
    if (game->idleTimer >= IDLE_TRICK_END)
        game->idleTimer = 0;
    game->idleKind = 0;
}

void AdvanceSlides(CGame* game, float frameTime)
{
    for (uint32_t i = 0; i < game->slideList.GetCount(); ++i) {
        SlideRecord* record = game->slideList.At<SlideRecord*>(i);
        record->progress += frameTime * SLIDES_PER_SECOND;
        record->position.x = record->startPosition.x + record->progress * record->direction.x;
        record->position.y = record->startPosition.y + record->progress * record->direction.y;
        record->position.z = record->startPosition.z + record->progress * record->direction.z;
        if (record->progress >= 1) {
            record->position.x = record->startPosition.x + record->direction.x;
            record->position.y = record->startPosition.y + record->direction.y;
            record->position.z = record->startPosition.z + record->direction.z;
            game->workingObjects[record->targetCellIndex] = record->mesh->character;
            game->slideEnded = 1;
        }
    }
}

} // namespace

void UpdatePlay(CGame* game, float frameTime)
{
    if (game->timerRunning)
        game->playSeconds += frameTime;
    if (game->busy)
        AdvanceMove(game, frameTime);
    else
        Idle(game, frameTime);
    if (!IsJinglePlaying(game, JINGLE_BACKGROUND) && !IsJinglePlaying(game, JINGLE_STEP))
        PlayJingle(game, JINGLE_BACKGROUND);
    AdvanceSlides(game, frameTime);
}
