#include "game/play/play.h"

#include "engine/scene/camera.h"
#include "game/state/application.h"
#include "game/rules/board.h"
#include "game/state/game.h"
#include "game/rules/game_random.h"
#include "game/scene/board_geometry.h"
#include "game/screens/counters.h"
#include "game/rules/jingles.h"
#include "kv/Ref.h"

namespace kv::game {

namespace {

constexpr float TURNS_PER_SECOND = 5;
constexpr float STEPS_PER_SECOND = 3;
constexpr float SLIDES_PER_SECOND = 3;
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

void AdvanceMove(SKeeperState& keeper, float frameTime)
{
    keeper.idleTimer = 0;
    keeper.idleYaw = 0;
    keeper.idleRoll = 0;
    keeper.turnProgress += frameTime * TURNS_PER_SECOND;
    keeper.stepProgress += frameTime * STEPS_PER_SECOND;
    keeper.keeperX = keeper.targetX + keeper.stepProgress * keeper.dx;
    keeper.keeperY = keeper.targetY + keeper.stepProgress * keeper.dy;
    keeper.heading = keeper.headingAtMoveStart + keeper.turnDelta * keeper.turnProgress;

    // Whole cells and whole degrees are compared, so a move ends in the
    // first frame whose progress reaches 1.
    const bool ended = Magnitude(keeper.targetX - keeper.keeperX) >= Magnitude(keeper.dx) &&
                       Magnitude(keeper.targetY - keeper.keeperY) >= Magnitude(keeper.dy) &&
                       Magnitude(keeper.headingAtMoveStart - keeper.heading) >= Magnitude(keeper.turnDelta);
    if (ended) {
        keeper.busy = false;
        keeper.turnProgress = keeper.stepProgress = 0;
        keeper.keeperX = keeper.targetX + keeper.dx;
        keeper.keeperY = keeper.targetY + keeper.dy;
        keeper.targetX = keeper.keeperX;
        keeper.targetY = keeper.keeperY;
        keeper.dx = keeper.dy = 0;
        keeper.heading = keeper.headingAtMoveStart + keeper.turnDelta;
        keeper.headingAtMoveStart = keeper.heading;
        keeper.turnDelta = 0;
    }
    keeper.slideEnded = false;
}

void RemoveFinishedSlides(CGame& game)
{
    CArrayOf<SlideRecord*>& slides = game.board.slideList;
    // The cells the ended slides put their boxes into: only the board
    // around them changed.
    CArrayOf<int32_t> ended;
    for (uint32_t i = 0; i < slides.GetCount();) {
        SlideRecord* record = slides.At(i);
        if (record->progress >= 1) {
            ended.Add(record->targetCellIndex);
            FreeSlideRecord(*game.geometry, record);
            slides.RemoveAt(i, 1);
        } else {
            ++i;
        }
    }
    MarkBoxesChanged(game, ended.GetData(), ended.GetCount());
    // Geometry is rebuilt once per finished slide, not in every idle frame
    // after it; a slide that ends later sets the flag again.
    game.keeper.slideEnded = false;
}

void Idle(CGame& game, float frameTime)
{
    if (game.keeper.slideEnded)
        RemoveFinishedSlides(game);
    AdvanceKeeperBob(game.keeper, frameTime);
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
        SlideRecord* record = game.board.slideList.At(i);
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

// Where the preset cameras stand: on the board's axis, looking at it.
constexpr CVector3 PRESET_CAMERA_POSITION{0, 10, -500};
// The camera behind and above the keeper, and at its head.
constexpr CVector3 RIDE_OFFSET{0, -1, -1};
constexpr float RIDE_DISTANCE = 40;
constexpr CVector3 HEAD_OFFSET{0, -1, 0};
constexpr float HEAD_DISTANCE = 5;

void FollowKeeper(CGame& game, CCamera& camera)
{
    CVector3 keeper;
    KeeperWorldPosition(game, &keeper);
    CVector3 position;
    camera.GetPosition(&position);
    position.x = keeper.x;
    position.y = keeper.y;
    game.view.boardOrientation.SetIdentity();
    camera.SetPosition(&position);
}

void LookAtKeeper(CSceneObject& figure, CCamera& camera)
{
    CVector3 position, target;
    camera.GetPosition(&position);
    figure.GetWorldPosition(&target);
    CMatrix4 look;
    look.SetObjectLookAt(position, target, {0, 1, 0});
    const CQuaternion orientation(look);
    camera.SetOrientation(&orientation);
}

// The camera at distance times the keeper's turned offset behind it,
// turned about Y to look the keeper's way and then tilted about X.
void RideWithKeeper(CSceneObject& figure, CCamera& camera, const CVector3& offset, float distance, float tilt)
{
    CVector3 keeper;
    CQuaternion turn;
    figure.GetWorldPosition(&keeper);
    figure.GetWorldOrientation(&turn);
    const CVector3 position = keeper - turn.Rotate(offset) * distance;
    CQuaternion orientation = turn;
    orientation.RotateY(180);
    if (tilt != 0)
        orientation.RotateX(tilt);
    camera.SetPosition(&position);
    camera.SetOrientation(&orientation);
}

void PlaceCamera(CGame& game)
{
    CCamera* camera = Application().camera.Get();
    if (!camera)
        return;
    CSceneObject* figure = game.scene.keeperFigure.Get();
    switch (game.view.cameraMode) {
    case CAMERA_FOLLOW:
        FollowKeeper(game, *camera);
        break;
    case CAMERA_LOOK_AT_KEEPER:
        if (figure)
            LookAtKeeper(*figure, *camera);
        break;
    case CAMERA_RIDE:
        if (figure)
            RideWithKeeper(*figure, *camera, RIDE_OFFSET, RIDE_DISTANCE, 45);
        break;
    case CAMERA_HEAD:
        if (figure)
            RideWithKeeper(*figure, *camera, HEAD_OFFSET, HEAD_DISTANCE, 0);
        break;
    default:
        break;
    }
}

} // namespace

void UpdatePlay(CGame& game, float frameTime)
{
    if (game.timerRunning)
        game.playSeconds += frameTime;
    if (game.keeper.busy)
        AdvanceMove(game.keeper, frameTime);
    else
        Idle(game, frameTime);
    if (!game.jingles->IsPlaying(JINGLE_BACKGROUND) && !game.jingles->IsPlaying(JINGLE_STEP))
        game.jingles->Play(JINGLE_BACKGROUND);
    AdvanceSlides(game, frameTime);
    PlaceCamera(game);
    ShowTime(game);
}

void SetBoardTurn(SViewState& view)
{
    view.boardOrientation.SetIdentity();
    view.boardOrientation.RotateZ(view.yaw);
    view.boardOrientation.PreRotateX(view.pitch);
}

bool PresetShowsWholeBoard(uint32_t width, uint32_t height, uint32_t screenWidth, uint32_t screenHeight)
{
    // The camera as the start makes it and the preset places it, and the
    // board turn that play starts with.
    const CRef<CCamera> camera(new CCamera(nullptr));
    SViewport viewport;
    viewport.width = screenWidth;
    viewport.height = screenHeight;
    camera->SetViewport(viewport);
    camera->SetFov(CAMERA_FOV_DEGREES);
    camera->SetClip(CAMERA_NEAR, CAMERA_FAR);
    camera->SetPosition(&PRESET_CAMERA_POSITION);
    SViewState view;
    SetBoardTurn(view);
    CMatrix4 board(view.boardOrientation);
    board.SetTranslation(view.boardPosition);
    // The corners of the board's block: the floor at z = 0, the tops of the
    // walls a cell higher, at z = -CELL_SIZE (see the board geometry).
    const float left = -float(width >> 1) * CELL_SIZE, bottom = -float(height >> 1) * CELL_SIZE;
    const float xs[2] = {left, left + float(width) * CELL_SIZE};
    const float ys[2] = {bottom, bottom + float(height) * CELL_SIZE};
    const CFrustum* frustum = camera->GetFrustum();
    bool whole = frustum != nullptr;
    for (int corner = 0; corner < 8 && whole; ++corner) {
        const CVector3 point{xs[corner & 1], ys[(corner >> 1) & 1], (corner & 4) ? -CELL_SIZE : 0.0f};
        whole = frustum->ContainsPoint(board.TransformPoint(point));
    }
    return whole;
}

void SetCameraPreset(SViewState& view, int32_t preset)
{
    if (preset == view.cameraMode)
        return;
    // Every preset resets the same way; yaw and pitch keep the board turn
    // the player dragged.
    if (preset >= CAMERA_FREE && preset < CAMERA_MODE_COUNT) {
        SetBoardTurn(view);
        if (CCamera* camera = Application().camera.Get()) {
            const CQuaternion identity;
            camera->SetOrientation(&identity);
            camera->SetPosition(&PRESET_CAMERA_POSITION);
        }
    }
    view.cameraMode = preset;
}

void TurnGoalMarkers(SBoardState& board, float frameTime)
{
    for (uint32_t i = 0; i < board.goalMarkers.GetCount(); ++i) {
        GoalMarker* marker = board.goalMarkers.At(i);
        marker->spin += frameTime;
        marker->rotation.RotateZ(frameTime * 360);
    }
}

// The level select's "Play": the play update takes over the shown level with
// the free camera.
void CGame::OnPlayClick(CWidget*)
{
    CGame& game = *Application().game;
    // Without a collection, or past its levels, there is nothing to play.
    if (!HasBoard(game.board))
        return;
    game.screens.requestedScreen = ScreenId::InGame;
    game.mode = GameMode::Play;
    game.board.moveHistory.Reset(0);
    game.screens.lastShownMoveCount = 1;
    game.playSeconds = 0;
    game.view.cameraMode = CAMERA_START;
    SetCameraPreset(game.view, CAMERA_FREE);
}

} // namespace kv::game
