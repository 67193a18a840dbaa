/*
 * Checks where the camera and the board end up in each camera mode, when a preset is chosen, and
 * how goal markers spin. The mode tests place the camera and the keeper figure by hand, write the
 * mode straight into the view and run whole play frames, since UpdatePlay places the camera at the
 * end of each one. The preset test calls SetCameraPreset instead, which acts at once and needs no
 * frame. The fixture lends its camera to the application and its figure to the game, and takes
 * both back before releasing them.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/scene/camera.h"
#include "game/state/application.h"
#include "game/rules/board.h"
#include "game/play/play.h"
#include "game/play/testing/game_fixture.h"

using namespace kv::game;
using kv::CCamera;
using kv::CQuaternion;
using kv::CSceneObject;
using kv::CVector3;
using kv::game::test::CBoardGame;

namespace {

// The application's camera and a keeper figure for one test.
class CameraTest : public ::testing::Test {
protected:
    CameraTest()
    {
        Application().camera.Reset(camera);
        game->scene.keeperFigure = kv::CRef<kv::CSceneObject>::Share(figure);
    }
    ~CameraTest() override
    {
        // Both borrowed pointers are cleared first, so neither the game nor the application still
        // refers to an object once the test gives up its reference.
        game->scene.keeperFigure = nullptr;
        (void)Application().camera.Detach();
        figure->Release();
        camera->Release();
    }
    void PlaceFigure(const CVector3& position, const CQuaternion& orientation)
    {
        figure->SetPosition(&position);
        figure->SetOrientation(&orientation);
        const CQuaternion identity;
        const CVector3 origin, one(1, 1, 1);
        // The camera modes read the figure's world position and orientation, so these are brought
        // up to date here, under a parent that neither moves, turns nor scales.
        figure->Update(&identity, &origin, &one);
    }
    void PlaceCamera(const CVector3& position)
    {
        camera->SetPosition(&position);
        const CQuaternion identity;
        camera->SetOrientation(&identity);
    }
    // Ten such frames make 0.2 seconds, far short of the 30 at which idle tricks start. Running
    // several also shows that a mode settles on one place instead of adding its offset again each
    // frame.
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            UpdatePlay(game.Get(), 0.02f);
    }
    CVector3 CameraPosition()
    {
        CVector3 position;
        camera->GetPosition(&position);
        return position;
    }
    CQuaternion CameraOrientation()
    {
        CQuaternion orientation;
        camera->GetOrientation(&orientation);
        return orientation;
    }

    // 3 x 3 cells, the keeper in the middle: its cell centre is world (10, 10).
    CBoardGame game{{"   ", " @ ", "   "}};
    CCamera* camera = new CCamera(nullptr);
    CSceneObject* figure = new CSceneObject(nullptr);
};

void ExpectNear(const CVector3& actual, const CVector3& expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-4f) << what;
}

// The same rotation, whichever sign the quaternion carries.
void ExpectSameTurn(const CQuaternion& actual, const CQuaternion& expected, const char* what)
{
    // The dot product of two unit quaternions is the cosine of half the angle between the turns,
    // and -1 means the same turn as 1. The tolerance lets about 1.6 degrees pass.
    const float dot = actual.x * expected.x + actual.y * expected.y + actual.z * expected.z + actual.w * expected.w;
    EXPECT_NEAR(std::fabs(dot), 1.0f, 1e-4f) << what;
}

} // namespace

TEST_F(CameraTest, FreeModesLeaveTheCameraWhereItIs)
{
    for (int32_t mode : {CAMERA_FREE, CAMERA_START}) {
        PlaceCamera({3, 4, -200});
        PlaceFigure({7, 8, -5}, CQuaternion());
        // Set directly, because SetCameraPreset would itself move the camera to the preset place.
        game->view.cameraMode = mode;
        Frames(10);
        ExpectNear(CameraPosition(), {3, 4, -200}, "position");
        ExpectSameTurn(CameraOrientation(), CQuaternion(), "orientation");
    }
}

TEST_F(CameraTest, FollowModeTakesTheKeepersCellAndUnturnsTheBoard)
{
    PlaceCamera({3, 4, -200});
    game->view.boardOrientation.RotateZ(30);
    game->view.cameraMode = CAMERA_FOLLOW;
    Frames(10);
    // The board's left edge lies one cell below zero, so the middle cell starts at 0 and its
    // centre is half a cell further, at 10. The height -200 is kept, which preserves the zoom.
    ExpectNear(CameraPosition(), {10, 10, -200}, "position");
    ExpectSameTurn(game->view.boardOrientation, CQuaternion(), "board");
}

TEST_F(CameraTest, LookModeStaysAndFacesTheKeeperFigure)
{
    PlaceCamera({0, 10, -500});
    PlaceFigure({30, 10, -100}, CQuaternion());
    game->view.cameraMode = CAMERA_LOOK_AT_KEEPER;
    Frames(10);
    ExpectNear(CameraPosition(), {0, 10, -500}, "position");
    // The camera looks along its Z axis.
    const CVector3 ahead = CameraOrientation().Rotate({0, 0, 1});
    // From the camera the figure is 30 across, level, and 400 ahead. The length is about 401.1, so
    // the expected direction is roughly (0.075, 0, 0.997).
    const float length = std::sqrt(30.0f * 30.0f + 400.0f * 400.0f);
    ExpectNear(ahead, {30 / length, 0, 400 / length}, "looks at the figure");
}

TEST_F(CameraTest, RideAndHeadModesSitBehindTheFigureAlongItsTurn)
{
    // A half turn about Y maps (x, y, z) to (-x, y, -z) whatever the sign
    // convention, so the offsets behind the figure can be written out.
    CQuaternion halfTurn;
    halfTurn.RotateY(180);
    // The ride offset puts the camera 40 above and 40 along Z from the figure, a slope that
    // matches the 45 degree tilt. The head offset lies on the axis of the half turn, so both head
    // cases share a position and just the orientation tells them apart.
    struct Case {
        int32_t mode;
        CQuaternion figureTurn;
        CVector3 position;
        float tilt;
    } cases[] = {
        {CAMERA_RIDE, CQuaternion(), {20, 50, 40}, 45},  // (20, 10, 0) - 40 (0, -1, -1)
        {CAMERA_RIDE, halfTurn, {20, 50, -40}, 45},      // - 40 (0, -1, 1)
        {CAMERA_HEAD, CQuaternion(), {20, 15, 0}, 0},    // - 5 (0, -1, 0)
        {CAMERA_HEAD, halfTurn, {20, 15, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        PlaceCamera({0, 10, -500});
        PlaceFigure({20, 10, 0}, c.figureTurn);
        game->view.cameraMode = c.mode;
        Frames(10);
        ExpectNear(CameraPosition(), c.position, "position");
        CQuaternion expected = c.figureTurn;
        // Turns do not commute: the half turn comes before the tilt, as in RideWithKeeper.
        expected.RotateY(180);
        if (c.tilt != 0)
            expected.RotateX(c.tilt);
        ExpectSameTurn(CameraOrientation(), expected, "orientation");
    }
}

TEST_F(CameraTest, PresetsResetBoardAndCameraOnlyWhenTheModeChanges)
{
    game->view.yaw = 30;
    game->view.pitch = 20;
    PlaceCamera({5, 5, -100});
    // Relies on a new game's mode not being 0; otherwise the call would return early and leave the
    // camera at (5, 5, -100).
    SetCameraPreset(game->view, 0);
    EXPECT_EQ(game->view.cameraMode, 0);
    ExpectNear(CameraPosition(), {0, 10, -500}, "preset position");
    CQuaternion board;
    // The same order as SetBoardTurn: yaw about Z, then pitch applied in front.
    board.RotateZ(30);
    board.PreRotateX(20);
    ExpectSameTurn(game->view.boardOrientation, board, "board turn");
    EXPECT_EQ(game->view.yaw, 30.0f);
    EXPECT_EQ(game->view.pitch, 20.0f);

    // Pressing the same preset again keeps a camera the wheel has moved.
    PlaceCamera({0, 10, -120});
    SetCameraPreset(game->view, 0);
    ExpectNear(CameraPosition(), {0, 10, -120}, "kept");
    for (int32_t preset = 1; preset <= 4; ++preset) {
        // Moved away each time, so that the preset place cannot be left over from the preset
        // before.
        PlaceCamera({1, 2, -3});
        SetCameraPreset(game->view, preset);
        EXPECT_EQ(game->view.cameraMode, preset);
        ExpectNear(CameraPosition(), {0, 10, -500}, "each preset");
    }
}

TEST(GoalMarkers, TurnOnceASecondAboutZInEveryFrame)
{
    CBoardGame game({"*@"});
    ASSERT_EQ(game->board.goalMarkers.GetCount(), 1u);
    const GoalMarker* marker = game->board.goalMarkers.At(0);
    CQuaternion expected = marker->rotation;
    for (int frame = 0; frame < 25; ++frame) {
        TurnGoalMarkers(game->board, 0.01f);
        // 0.01 seconds at 360 degrees a second is 3.6 degrees; 25 frames make 90. Starting from
        // the marker's own rotation keeps the test independent of how the board build turned it.
        expected.RotateZ(3.6f);
    }
    EXPECT_NEAR(marker->spin, 0.25f, 1e-5f);
    ExpectSameTurn(marker->rotation, expected, "a quarter turn");
}
