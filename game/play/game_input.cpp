#include "game/play/game_input.h"

#include <cstring>

#include "engine/scene/camera.h"
#include "game/state/application.h"
#include "game/rules/board.h"
#include "game/state/game.h"
#include "game/play/play.h"
#include "game/rules/jingles.h"
#include "game/screens/control_names.h"
#include "game/screens/screens.h"
#include "game/widgets/screen_widget.h"
#include "kv/ISystem.h"
#include "kv/InputEvent.h"

namespace kv::game {
namespace {

// The camera never comes nearer to the board than this, nor further away.
constexpr float NEAREST_CAMERA_Z = -50;
constexpr float FARTHEST_CAMERA_Z = -500;
constexpr float MAX_PITCH = 60;
constexpr float MIN_PITCH = 0;
// A joystick's axes turn and zoom by the frame time, whatever their amount.
constexpr float JOYSTICK_DEGREES_PER_SECOND = 45;
constexpr float JOYSTICK_UNITS_PER_SECOND = 100;
constexpr float WHEEL_UNITS_PER_AMOUNT = 0.1f;
// F1 on select the camera modes, one key each.
constexpr int32_t LAST_CAMERA_KEY = int32_t(KEY_F1) + CAMERA_MODE_COUNT - 1;
static_assert(LAST_CAMERA_KEY <= KEY_F15, "a function key for every camera mode");

// Device 0 is the mouse-and-keyboard side; every other index a joystick.
bool FromJoystick(const SInputEvent& event)
{
    return event.deviceIndex != 0;
}

bool IsXAxis(uint32_t type)
{
    return type == EVENT_AXIS_X_INC || type == EVENT_AXIS_X_DEC;
}

bool IsYAxis(uint32_t type)
{
    return type == EVENT_AXIS_Y_INC || type == EVENT_AXIS_Y_DEC;
}

// An axis event's amount from the mouse, or its sign (0 counting as
// negative) times the frame time and a rate from a joystick.
float AxisDelta(const SInputEvent& event, float mouseScale, float joystickRate)
{
    if (!FromJoystick(event))
        return float(event.value) * mouseScale;
    const float sign = event.value > 0 ? 1.0f : -1.0f;
    return sign * Application().frameTime * joystickRate;
}

void MoveCameraZ(float delta)
{
    CCamera* camera = Application().camera.Get();
    if (!camera)
        return;
    CVector3 position;
    camera->GetPosition(&position);
    position.z += delta;
    if (position.z > NEAREST_CAMERA_Z)
        position.z = NEAREST_CAMERA_Z;
    else if (position.z < FARTHEST_CAMERA_Z)
        position.z = FARTHEST_CAMERA_Z;
    camera->SetPosition(&position);
}

bool DragsModeAllowsDrags(const SViewState& view)
{
    return view.cameraMode == CAMERA_FREE || view.cameraMode == CAMERA_LOOK_AT_KEEPER;
}

// The riding cameras are placed whole every frame (play.cpp): a zoom there
// would be undone before anything is drawn, so the wheel leaves them be.
bool ModeTakesTheWheel(const SViewState& view)
{
    return view.cameraMode != CAMERA_RIDE && view.cameraMode != CAMERA_HEAD;
}

// What a key or button does in play while no box shows.
bool OnPlayKey(CGame& game, int32_t code)
{
    switch (code) {
    case KEY_ESCAPE:
    case BUTTON_0 + 9:
        CGame::OnGameExitClick(nullptr);
        break;
    case KEY_LEFT: TurnLeft(game); break;
    case KEY_UP: StepForward(game); break;
    case KEY_RIGHT: TurnRight(game); break;
    case KEY_DOWN: StepBack(game); break;
    case BUTTON_0 + 1:
        if (DragsModeAllowsDrags(game.view))
            game.view.rotateDrag = true;
        return true;
    case BUTTON_0 + 2:
        if (DragsModeAllowsDrags(game.view))
            game.view.zoomDrag = true;
        break;
    default:
        if (code >= KEY_F1 && code <= LAST_CAMERA_KEY)
            SetCameraPreset(game.view, code - KEY_F1);
        break;
    }
    return false;
}

// Drags and joystick axes: what every other event, and the presses and
// releases that do not end their handling, go on with.
bool OnDragOrAxis(CGame& game, const SInputEvent& event, bool boxShows)
{
    SViewState& view = game.view;
    if (view.rotateDrag) {
        if (!IsXAxis(event.type) && !IsYAxis(event.type))
            return false;
        const float delta = AxisDelta(event, 1, JOYSTICK_DEGREES_PER_SECOND);
        if (IsXAxis(event.type)) {
            view.yaw += delta;
        } else {
            view.pitch += delta;
            if (view.pitch > MAX_PITCH)
                view.pitch = MAX_PITCH;
            if (view.pitch < MIN_PITCH)
                view.pitch = MIN_PITCH;
        }
        SetBoardTurn(game.view);
        return false;
    }
    if (view.zoomDrag) {
        if (IsYAxis(event.type))
            MoveCameraZ(AxisDelta(event, 1, JOYSTICK_UNITS_PER_SECOND));
        return false;
    }
    // A joystick walks like the arrow keys, and like them not while a box
    // asks the player something.
    if (!FromJoystick(event) || boxShows)
        return false;
    switch (event.type) {
    case EVENT_AXIS_X_INC: TurnRight(game); break;
    case EVENT_AXIS_X_DEC: TurnLeft(game); break;
    case EVENT_AXIS_Y_INC: StepBack(game); break;
    case EVENT_AXIS_Y_DEC: StepForward(game); break;
    default: break;
    }
    return false;
}

} // namespace

bool IsControlVisible(const CWidget* control)
{
    return control && (control->GetFlagWord() & WIDGET_VISIBLE);
}

CWidget* FindGameControl(CGame& game, const char* name)
{
    CScreenWidget* dialog = game.screens.dialog;
    if (!dialog)
        return nullptr;
    CWidget* control = dialog->FindByName(name);
    if (!control && game.NoteMissingControl(name)) {
        if (ISystem* system = Application().system.Get())
            system->Log("The screen has no control \"%s\"; it counts as hidden.", name);
    }
    return control;
}

bool OnPlayInput(CGame& game, const SInputEvent& event)
{
    const bool confirmShows = IsControlVisible(FindGameControl(game, controls::DIALOG_BACK));
    const bool finishShows = !confirmShows && IsControlVisible(FindGameControl(game, controls::DIALOG_FINISH));
    const bool notSavedShows = IsProgressNotSavedBoxShown(game);
    const int32_t code = event.value;
    switch (event.type) {
    case EVENT_PRESSED:
        if (confirmShows) {
            if (FromJoystick(event) && code == BUTTON_0)
                CGame::OnBackClick(nullptr);
            else if (FromJoystick(event) && code == BUTTON_0 + 1)
                CGame::OnGameCancelClick(nullptr);
            else if (code == KEY_N)
                CGame::OnGameCancelClick(nullptr);
            else if (code == KEY_Y || code == KEY_Z)
                CGame::OnBackClick(nullptr);
        } else if (finishShows) {
            if (FromJoystick(event) && code == BUTTON_0)
                CGame::OnLevelFinishedOkClick(nullptr);
        } else if (notSavedShows) {
            if (FromJoystick(event) && code == BUTTON_0)
                CGame::OnProgressNotSavedOkClick(nullptr);
        } else if (OnPlayKey(game, code)) {
            return true;
        }
        break;
    case EVENT_RELEASED:
        if (code == BUTTON_0) {
            game.jingles->Play(JINGLE_CLICK);
        } else if (code == BUTTON_0 + 1) {
            game.view.rotateDrag = false;
            return true;
        } else if (code == BUTTON_0 + 2) {
            game.view.zoomDrag = false;
            return true;
        } else if (code == BUTTON_0 + 3) {
            return true;
        }
        break;
    case EVENT_AXIS_Z_INC:
    case EVENT_AXIS_Z_DEC:
        if (ModeTakesTheWheel(game.view))
            MoveCameraZ(AxisDelta(event, WHEEL_UNITS_PER_AMOUNT, JOYSTICK_UNITS_PER_SECOND));
        return true;
    default:
        break;
    }
    return OnDragOrAxis(game, event, confirmShows || finishShows || notSavedShows);
}

int32_t CGame::OnInputEvent(const SInputEvent* event)
{
    if (mode == GameMode::Play)
        return OnPlayInput(*this, *event) ? 1 : 0;
    if (mode != GameMode::Menus)
        return 0;
    if (event->type == EVENT_RELEASED && event->value == BUTTON_0) {
        jingles->Play(JINGLE_CLICK);
    } else if (event->type == EVENT_PRESSED) {
        // A menu screen without the confirm box is normal: it only enables B.
        CWidget* back = screens.dialog ? screens.dialog->FindByName(controls::DIALOG_BACK) : nullptr;
        const int32_t code = event->value;
        if (!back) {
            if (code == KEY_B)
                OnBackClick(nullptr);
        } else if (IsControlVisible(back)) {
            if (code == KEY_Y || code == KEY_Z)
                OnMenuExitConfirmClick(nullptr);
            else if (code == KEY_N)
                OnMenuExitCancelClick(nullptr);
        } else if (code == KEY_ESCAPE || code == KEY_Q) {
            OnMenuExitClick(nullptr);
        } else if (code == KEY_P) {
            OnStartClick(nullptr);
        }
    }
    // Menu events always go on to the widgets.
    return 0;
}

} // namespace kv::game
