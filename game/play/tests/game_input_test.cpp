/*
 * Feeds hand-made input events to a game on a three by three board and compares the outcome:
 * moves, camera, drag flags, visible boxes, mode and recorded jingle calls. The handlers find
 * their game and camera through the shared Application(), so the fixture lends it both and takes
 * them back afterwards. The play and menu tests are tables whose rows start from a reset state.
 * The drag, zoom and wheel tests do the opposite: each step builds on the value the step before
 * left, so reordering their rows changes the expected numbers.
 */
#include <gtest/gtest.h>

#include "core/testing/fake_system.h"
#include "engine/scene/camera.h"
#include "game/rules/level.h"
#include "game/state/application.h"
#include "game/rules/board.h"
#include "game/state/game.h"
#include "game/play/play.h"
#include "game/play/testing/game_fixture.h"
#include "game/widgets/screen_widget.h"
#include "kv/InputEvent.h"

using namespace kv::game;
using kv::CCamera;
using kv::CVector3;
using kv::CWidget;
using kv::game::test::CBoardGame;
using Strings = std::vector<std::string>;

namespace {

// Chooses what BuildScreen puts on the screen. None adds both boxes hidden, Confirm shows
// "DialogBack", Finish shows "DialogFinish", NoConfirmControl leaves "DialogBack" out altogether,
// and NoScreen builds nothing, so the dialog pointer stays null.
enum class Box { None, Confirm, Finish, NoScreen, NoConfirmControl };

// The device index decides how a code is read: the tables use 0 for keyboard and mouse and 2 for a
// joystick. BUTTON_0 from device 2 confirms the exit box, while the same code from device 0 does
// not.
SInputEvent Event(uint32_t type, int32_t value, uint32_t device = 0)
{
    // The empty braces zero the fields not set below, so no event carries leftover stack values
    // into a handler.
    SInputEvent event{};
    event.type = type;
    event.value = value;
    event.deviceIndex = device;
    return event;
}

SInputEvent Press(int32_t code, uint32_t device = 0) { return Event(EVENT_PRESSED, code, device); }
SInputEvent Release(int32_t code, uint32_t device = 0) { return Event(EVENT_RELEASED, code, device); }

// A game on a small board, reached by the handlers through the
// application, with a screen holding the two boxes the input asks about
// and a camera at the preset place.
class GameInputTest : public ::testing::Test {
protected:
    // The members declared at the bottom of the class are built before this body runs, so the game
    // and the camera already exist when the application is given them.
    GameInputTest()
    {
        // A loan: the game is part of the fixture, so the destructor must release() this pointer
        // before the member goes, or the object would be destroyed twice.
        Application().game.reset(&game.Get());
        Application().camera.Reset(camera);
        // Joystick amounts scale with the frame time, so the expected values below depend on 0.1:
        // a full turn to the left gives -1 x 0.1 x 45 = -4.5 degrees.
        Application().frameTime = 0.1f;
        // The zoom and wheel tables count from this z of -200.
        const CVector3 start(0, 10, -200);
        camera->SetPosition(&start);
        // The drag test presses the right and middle buttons without choosing a mode itself, and
        // other camera modes can refuse a drag, as the rows for modes 3 and 4 show.
        game->view.cameraMode = CAMERA_FREE;
    }
    ~GameInputTest() override
    {
        // The screen was built by the test, so it is destroyed here, and the pointer is cleared so
        // that the game is not left with a dead widget.
        if (game->screens.dialog)
            game->screens.dialog->Destroy(1);
        game->screens.dialog = nullptr;
        (void)Application().game.release();
        (void)Application().camera.Detach();
        // The application outlives the test, so a changed frame time would leak into whichever
        // test runs next.
        Application().frameTime = 1.0f;
        // Detach gives the camera up without releasing it, which leaves the reference from the
        // fixture's own new to be given back here.
        camera->Release();
    }
    // Overwrites the dialog pointer without looking at it, so a caller that builds a second screen
    // must destroy the first one beforehand, as the table loops do.
    void BuildScreen(Box box)
    {
        if (box == Box::NoScreen)
            return;
        auto* dialog = static_cast<kv::CScreenWidget*>(kv::CreateScreenWidget());
        for (const char* name : {"DialogBack", "DialogFinish"}) {
            // Skipping the control makes a lookup by name fail, which is a different case from
            // finding it hidden.
            if (box == Box::NoConfirmControl && std::string(name) == "DialogBack")
                continue;
            CWidget* control = new CWidget(0);
            control->SetName(name);
            // True for at most one of the two names; for None and NoConfirmControl it is false for
            // both.
            const bool shown = (box == Box::Confirm && std::string(name) == "DialogBack") ||
                               (box == Box::Finish && std::string(name) == "DialogFinish");
            // A new widget starts out visible, so the flag has to be taken away from the ones
            // meant to be hidden.
            if (!shown)
                control->ClearFlags(kv::WIDGET_VISIBLE);
            dialog->AddChild(control);
        }
        game->screens.dialog = dialog;
    }
    // A missing screen and a missing control both count as not shown, which lets the NoScreen and
    // NoConfirmControl rows use the same expectation as the rest.
    bool Shown(const char* name)
    {
        CWidget* control = game->screens.dialog ? game->screens.dialog->FindByName(name) : nullptr;
        return control && (control->GetFlagWord() & kv::WIDGET_VISIBLE);
    }
    float CameraZ()
    {
        CVector3 position;
        camera->GetPosition(&position);
        return position.z;
    }
    // Turns count as well as steps, and a move is in the history as soon as it starts, so the
    // tables can check it right after the event without running any frames.
    uint32_t Moves() { return game->board.moveHistory.GetCount(); }

    // The keeper stands in the middle with free floor on all four sides, so a step forward or back
    // is never blocked, whichever way it faces.
    CBoardGame game{{"   ", " @ ", "   "}};
    CCamera* camera = new CCamera(nullptr);
};

} // namespace

// Sends one event per row into a freshly built level. The rows cover keys, mouse buttons and
// joystick, first with no box open, then under the exit box and the finished box, where walking is
// blocked but the answering keys or buttons still work.
TEST_F(GameInputTest, PlayEventsGiveMovesPresetsDragsAndTheBoxes)
{
    struct Case {
        const char* name;
        Box box;
        int32_t cameraMode;
        // Starts a left turn before the event. That turn is the one move the row "up while a move
        // runs" expects: the key press itself adds nothing while the keeper is busy.
        bool moving;
        SInputEvent event;
        // Whether the handler returns 1. In this table that happens for the right button's press
        // and release and for the release of button 3; walking keys return 0 even though they act.
        bool consumed;
        uint32_t moves;     // history length after the event
        int32_t cameraAfter;
        bool rotateDrag, zoomDrag;
        // Visibility after the event. Confirming changes the mode but leaves the exit box visible,
        // while cancelling hides it and stays in play.
        bool confirmShown, finishShown;
        GameMode mode;
        // Exact calls in order, from the event alone: a step gives "stop 4" and then "play 5", a
        // turn gives none.
        Strings jingles;
    } cases[] = {
        {"up steps", Box::None, 0, false, Press(KEY_UP), false, 1, 0, false, false, false, false, GameMode::Play,
         {"stop 4", "play 5"}},
        {"left turns", Box::None, 0, false, Press(KEY_LEFT), false, 1, 0, false, false, false, false, GameMode::Play, {}},
        {"right turns", Box::None, 0, false, Press(KEY_RIGHT), false, 1, 0, false, false, false, false, GameMode::Play, {}},
        {"down steps back", Box::None, 0, false, Press(KEY_DOWN), false, 1, 0, false, false, false, false,
         GameMode::Play, {"stop 4", "play 5"}},
        {"up while a move runs", Box::None, 0, true, Press(KEY_UP), false, 1, 0, false, false, false, false,
         GameMode::Play, {}},
        {"F3 selects mode 2", Box::None, 0, false, Press(KEY_F1 + 2), false, 0, 2, false, false, false, false,
         GameMode::Play, {}},
        {"escape opens the exit box", Box::None, 0, false, Press(KEY_ESCAPE), false, 0, 0, false, false, true, false,
         GameMode::Play, {}},
        {"joystick button 9 opens it", Box::None, 0, false, Press(BUTTON_0 + 9, 2), false, 0, 0, false, false, true,
         false, GameMode::Play, {}},
        {"right button drags in mode 0", Box::None, 0, false, Press(BUTTON_0 + 1), true, 0, 0, true, false, false,
         false, GameMode::Play, {}},
        {"right button consumed in mode 3", Box::None, 3, false, Press(BUTTON_0 + 1), true, 0, 3, false, false, false,
         false, GameMode::Play, {}},
        {"middle button zooms in mode 1", Box::None, 1, false, Press(BUTTON_0 + 2), false, 0, 1, false, true, false,
         false, GameMode::Play, {}},
        {"middle button in mode 4", Box::None, 4, false, Press(BUTTON_0 + 2), false, 0, 4, false, false, false, false,
         GameMode::Play, {}},
        {"left release clicks", Box::None, 0, false, Release(BUTTON_0), false, 0, 0, false, false, false, false,
         GameMode::Play, {"play 0"}},
        {"right release consumed", Box::None, 0, false, Release(BUTTON_0 + 1), true, 0, 0, false, false, false, false,
         GameMode::Play, {}},
        {"button 3 release consumed", Box::None, 0, false, Release(BUTTON_0 + 3), true, 0, 0, false, false, false,
         false, GameMode::Play, {}},
        {"joystick up steps", Box::None, 0, false, Event(EVENT_AXIS_Y_DEC, -500, 2), false, 1, 0, false, false, false,
         false, GameMode::Play, {"stop 4", "play 5"}},
        {"joystick right turns", Box::None, 0, false, Event(EVENT_AXIS_X_INC, 500, 2), false, 1, 0, false, false,
         false, false, GameMode::Play, {}},
        {"mouse axes do not walk", Box::None, 0, false, Event(EVENT_AXIS_Y_DEC, -5), false, 0, 0, false, false, false,
         false, GameMode::Play, {}},
        {"arrows ignored by the exit box", Box::Confirm, 0, false, Press(KEY_UP), false, 0, 0, false, false, true,
         false, GameMode::Play, {}},
        {"N closes the exit box", Box::Confirm, 0, false, Press(KEY_N), false, 0, 0, false, false, false, false,
         GameMode::Play, {}},
        {"Y confirms the exit", Box::Confirm, 0, false, Press(KEY_Y), false, 0, 0, false, false, true, false,
         GameMode::Menus, {}},
        {"joystick button 0 confirms", Box::Confirm, 0, false, Press(BUTTON_0, 2), false, 0, 0, false, false, true,
         false, GameMode::Menus, {}},
        {"joystick button 1 cancels", Box::Confirm, 0, false, Press(BUTTON_0 + 1, 2), false, 0, 0, false, false, false,
         false, GameMode::Play, {}},
        {"mouse button 0 does not confirm", Box::Confirm, 0, false, Press(BUTTON_0), false, 0, 0, false, false, true,
         false, GameMode::Play, {}},
        {"joystick does not walk under the box", Box::Confirm, 0, false, Event(EVENT_AXIS_Y_DEC, -500, 2), false, 0,
         0, false, false, true, false, GameMode::Play, {}},
        {"arrows ignored by the finished box", Box::Finish, 0, false, Press(KEY_UP), false, 0, 0, false, false, false,
         true, GameMode::Play, {}},
        {"joystick does not walk under it", Box::Finish, 0, false, Event(EVENT_AXIS_Y_DEC, -500, 2), false, 0, 0,
         false, false, false, true, GameMode::Play, {}},
        {"joystick button 0 closes it", Box::Finish, 0, false, Press(BUTTON_0, 2), false, 0, 0, false, false, false,
         false, GameMode::NextLevel, {}},
        {"a screen without the boxes plays on", Box::NoScreen, 0, false, Press(KEY_UP), false, 1, 0, false, false,
         false, false, GameMode::Play, {"stop 4", "play 5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Earlier rows can end in Menus or NextLevel, where an arrow key would no longer walk.
        game->mode = GameMode::Play;
        // Rebuilding cancels a move still running from the previous row and empties the history,
        // so each row's move count starts at zero.
        BuildLevel(game.Get());
        game->view.cameraMode = c.cameraMode;
        // A drag begun by one row would otherwise still be set when the next row checks its flags.
        game->view.rotateDrag = game->view.zoomDrag = false;
        if (game->screens.dialog)
            game->screens.dialog->Destroy(1);
        game->screens.dialog = nullptr;
        BuildScreen(c.box);
        // Done after BuildLevel, which would cancel the turn, and before the calls are cleared, so
        // that the recorded list holds nothing from the setup.
        if (c.moving)
            TurnLeft(game.Get());
        game.jingles.calls.clear();
        EXPECT_EQ(game->OnInputEvent(&c.event), c.consumed ? 1 : 0);
        EXPECT_EQ(Moves(), c.moves);
        EXPECT_EQ(game->view.cameraMode, c.cameraAfter);
        EXPECT_EQ(game->view.rotateDrag, c.rotateDrag);
        EXPECT_EQ(game->view.zoomDrag, c.zoomDrag);
        EXPECT_EQ(Shown("DialogBack"), c.confirmShown);
        EXPECT_EQ(Shown("DialogFinish"), c.finishShown);
        EXPECT_EQ(game->mode, c.mode);
        EXPECT_EQ(game.jingles.calls, c.jingles);
    }
}

// Menu events return 0 in every row, including those that start, quit or cancel something. No
// level is rebuilt between rows, because none of them may add a move.
TEST_F(GameInputTest, MenuKeysFollowTheExitBoxAndGoOnToTheWidgets)
{
    struct Case {
        const char* name;
        Box box;
        SInputEvent event;
        GameMode mode;
        // Unset means that no screen was asked for. B asks for the main menu when the screen lacks
        // "DialogBack" or there is no screen at all; where that control exists, even hidden, B
        // asks for nothing.
        ScreenId requested;
        bool confirmShown;
        Strings jingles;
    } cases[] = {
        {"P starts", Box::None, Press(KEY_P), GameMode::Menus, ScreenId::LevelSelect, false, {}},
        {"P under the exit box", Box::Confirm, Press(KEY_P), GameMode::Menus, ScreenId::Unset, true, {}},
        {"Q opens the exit box", Box::None, Press(KEY_Q), GameMode::Menus, ScreenId::Unset, true, {}},
        {"escape opens it", Box::None, Press(KEY_ESCAPE), GameMode::Menus, ScreenId::Unset, true, {}},
        {"Z quits", Box::Confirm, Press(KEY_Z), GameMode::Quit, ScreenId::Unset, true, {}},
        {"N cancels", Box::Confirm, Press(KEY_N), GameMode::Menus, ScreenId::Unset, false, {}},
        {"B goes back without the box", Box::NoConfirmControl, Press(KEY_B), GameMode::Menus, ScreenId::MainMenu,
         false, {}},
        {"B goes back without a screen", Box::NoScreen, Press(KEY_B), GameMode::Menus, ScreenId::MainMenu, false, {}},
        {"B does nothing on the main menu", Box::None, Press(KEY_B), GameMode::Menus, ScreenId::Unset, false, {}},
        {"left release clicks", Box::None, Release(BUTTON_0), GameMode::Menus, ScreenId::Unset, false, {"play 0"}},
        {"arrows do nothing", Box::None, Press(KEY_UP), GameMode::Menus, ScreenId::Unset, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (game->screens.dialog)
            game->screens.dialog->Destroy(1);
        game->screens.dialog = nullptr;
        BuildScreen(c.box);
        // One row leaves the mode at Quit and others leave a requested screen behind, so both are
        // put back before the event.
        game->mode = GameMode::Menus;
        game->screens.requestedScreen = ScreenId::Unset;
        game.jingles.calls.clear();
        EXPECT_EQ(game->OnInputEvent(&c.event), 0);
        EXPECT_EQ(game->mode, c.mode);
        EXPECT_EQ(game->screens.requestedScreen, c.requested);
        EXPECT_EQ(Shown("DialogBack"), c.confirmShown);
        EXPECT_EQ(game.jingles.calls, c.jingles);
        EXPECT_EQ(Moves(), 0u);
    }
    // Other modes ignore every event.
    game->mode = GameMode::NextLevel;
    const SInputEvent up = Press(KEY_UP);
    EXPECT_EQ(game->OnInputEvent(&up), 0);
    EXPECT_EQ(Moves(), 0u);
}

// Turns the board with the right button held, then zooms with the middle one. Both parts run on
// one game without a reset between steps.
TEST_F(GameInputTest, DragsTurnTheBoardAndZoomWithinTheirLimits)
{
    game->mode = GameMode::Play;
    const SInputEvent press = Press(BUTTON_0 + 1);
    game->OnInputEvent(&press);
    // Without the drag the axis events would turn nothing and every later check would fail for the
    // same reason, so the test stops here.
    ASSERT_TRUE(game->view.rotateDrag);
    struct Step {
        SInputEvent event;
        // Totals after the step, not changes. From 45 and 45 the mouse adds one degree per unit:
        // yaw goes 45 + 10 = 55, pitch 45 + 30 = 75 is cut to 60, then 60 - 100 = -40 is cut to 0.
        // The joystick step takes 4.5 from 55.
        float yaw, pitch;
    } steps[] = {
        {Event(EVENT_AXIS_X_INC, 10), 55, 45},
        {Event(EVENT_AXIS_Y_INC, 30), 55, 60},  // held at 60
        {Event(EVENT_AXIS_Y_DEC, -100), 55, 0}, // held at 0
        {Event(EVENT_AXIS_X_DEC, -5, 2), 50.5f, 0}, // a joystick: -1 x 0.1 s x 45
    };
    for (const Step& step : steps) {
        EXPECT_EQ(game->OnInputEvent(&step.event), 0);
        EXPECT_FLOAT_EQ(game->view.yaw, step.yaw);
        EXPECT_FLOAT_EQ(game->view.pitch, step.pitch);
        // Builds the expected orientation from the two angles. The order matters, since turning
        // about Z and then X differs from the reverse.
        kv::CQuaternion turn;
        turn.RotateZ(step.yaw);
        turn.PreRotateX(step.pitch);
        EXPECT_NEAR(game->view.boardOrientation.z, turn.z, 1e-5f);
        EXPECT_NEAR(game->view.boardOrientation.x, turn.x, 1e-5f);
    }
    // Ends the rotation before the zoom starts, so the next axis events no longer belong to a
    // board drag.
    const SInputEvent release = Release(BUTTON_0 + 1);
    EXPECT_EQ(game->OnInputEvent(&release), 1);
    EXPECT_FALSE(game->view.rotateDrag);

    const SInputEvent zoom = Press(BUTTON_0 + 2);
    game->OnInputEvent(&zoom);
    const struct {
        SInputEvent event;
        // Camera z after the step, one unit per mouse unit: -200 + 100 = -100, then 0 is held at
        // -50, and -50 - 1000 = -1050 is held at -500.
        float z;
    } zooms[] = {
        {Event(EVENT_AXIS_Y_INC, 100), -100},
        {Event(EVENT_AXIS_Y_INC, 100), -50},  // never nearer than -50
        {Event(EVENT_AXIS_X_INC, 100), -50},  // only the Y axis zooms
        {Event(EVENT_AXIS_Y_DEC, -1000), -500},
    };
    for (const auto& step : zooms) {
        game->OnInputEvent(&step.event);
        EXPECT_FLOAT_EQ(CameraZ(), step.z);
    }
}

// The riding cameras (F3, F4) are placed whole every frame: the wheel, which
// every mode consumes, moves only the cameras that keep their place.
TEST_F(GameInputTest, WheelZoomsTheCamerasThatKeepTheirPlaceAndIsConsumedInEveryMode)
{
    game->mode = GameMode::Play;
    const struct {
        int32_t cameraMode;
        // For the joystick the sign of the value counts, not its size: -120 here and -5 in the
        // drag test both act as -1.
        SInputEvent event;
        // The mouse wheel moves z by a tenth of its value: -200 + 12 = -188, then +120 gives -68,
        // and another +120 would give 52 but is held at -50. The joystick takes off 10 for -60,
        // and the last row's -1260 is held at -500.
        float z;
    } cases[] = {
        {CAMERA_FREE, Event(EVENT_AXIS_Z_INC, 120), -188},
        {CAMERA_HEAD, Event(EVENT_AXIS_Z_INC, 1200), -188},
        {CAMERA_FOLLOW, Event(EVENT_AXIS_Z_INC, 1200), -68},
        {CAMERA_LOOK_AT_KEEPER, Event(EVENT_AXIS_Z_INC, 1200), -50},
        {CAMERA_START, Event(EVENT_AXIS_Z_DEC, -120, 2), -60}, // a joystick: -1 x 0.1 s x 100
        {CAMERA_RIDE, Event(EVENT_AXIS_Z_DEC, -12000), -60},
        {CAMERA_RIDE, Event(EVENT_AXIS_Z_DEC, -120, 2), -60},
        {CAMERA_FREE, Event(EVENT_AXIS_Z_DEC, -12000), -500},
    };
    for (const auto& c : cases) {
        game->view.cameraMode = c.cameraMode;
        // The answer is 1 even in the modes where the camera does not move.
        EXPECT_EQ(game->OnInputEvent(&c.event), 1);
        EXPECT_FLOAT_EQ(CameraZ(), c.z) << c.cameraMode;
    }
}

TEST_F(GameInputTest, HoldingUpWalksCellAfterCell)
{
    // A second game with room for three steps upwards; the fixture's own board has room for just
    // one.
    CBoardGame tall({" ", " ", " ", "@"});
    (void)Application().game.release();
    // The fixture's game had to be released first, because reset would destroy the object it still
    // held.
    Application().game.reset(&tall.Get());
    tall->mode = GameMode::Play;
    const SInputEvent up = Press(KEY_UP);
    // The press is repeated in each frame, as a held key would do. Presses during a step are
    // ignored, and the first one after its end starts the next step.
    for (int frame = 0; frame < 40; ++frame) {
        tall->OnInputEvent(&up);
        UpdatePlay(tall.Get(), 0.02f);
    }
    // 17 frames per step: two steps ended and a third runs.
    EXPECT_EQ(tall->board.moveHistory.GetCount(), 3u);
    // The keeper starts in row 3, and two ended steps bring it to 3 - 2 = 1. The running third
    // step has not changed this value yet.
    EXPECT_EQ(tall->keeper.targetY, 1.0f);
    (void)Application().game.release();
    // The local game dies with this function, so the application gets the fixture's game back.
    Application().game.reset(&game.Get());
}

TEST_F(GameInputTest, AMissingControlCountsAsHiddenWithOneLogLine)
{
    // Collects the log lines. It lives on the stack, so the application has to let go of it before
    // the function ends.
    kv::test::CFakeSystem system;
    Application().system.Reset(&system);
    game->mode = GameMode::Play;
    BuildScreen(Box::NoConfirmControl);
    const SInputEvent left = Press(KEY_LEFT);
    // Each press looks for the exit box again, so three presses show that the missing control is
    // reported once and not per lookup. Settle lets the turn finish; without it the next press
    // would fall into a running move and not count.
    for (int i = 0; i < 3; ++i) {
        game->OnInputEvent(&left);
        game.Settle(0.1f);
    }
    (void)Application().system.Detach();
    EXPECT_EQ(Moves(), 3u) << "the keys go on as with the box hidden";
    // An assertion rather than an expectation, because the next line reads the first entry.
    ASSERT_EQ(system.log.size(), 1u);
    EXPECT_NE(system.log[0].find("\"DialogBack\""), std::string::npos) << system.log[0];
}
