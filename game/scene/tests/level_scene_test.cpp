// The level scene on the recording kernel: what each scene draws, each
// scene's animation step apart from its drawing, the keeper's turn and the
// goal boxes' height, the main-menu light, and the scenes going on when a
// level shader, a figure or the star field is missing.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/testing/fake_system.h"
#include "engine/scene/camera.h"
#include "engine/scene/scene_object.h"
#include "engine/services/engine_services.h"
#include "engine/base/testing/recording_drawcore.h"
#include "engine/tests/fake_shader.h"
#include "game/rules/level.h"
#include "game/state/application.h"
#include "game/rules/board.h"
#include "game/rules/collection.h"
#include "game/play/play.h"
#include "game/scene/level_scene.h"
#include "game/scene/star_field.h"
#include "game/play/testing/game_fixture.h"
#include "game/play/testing/pillar_hall.h"
#include "kv/Light.h"

using namespace kv::game;
using kv::CQuaternion;
using kv::CSceneObject;
using kv::CVector3;
using kv::game::test::CBoardGame;

namespace {

// A figure that counts its renders and keeps the place it was drawn at.
class CCountingFigure final : public CSceneObject {
public:
    CCountingFigure() : CSceneObject(nullptr) {}
    int32_t Render(IDrawcore*, kv::CCamera*, IShader*) override
    {
        ++renders;
        CVector3 position;
        GetPosition(&position);
        heights.push_back(position.z);
        return 1;
    }
    int renders = 0;
    std::vector<float> heights;
};

const std::vector<std::string> ROOM = {"#####", "#@$.#", "#   #", "#####"};

class LevelSceneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CApplication& app = Application();
        app.drawcore.Reset(&kernel);
        app.system.Reset(&system);
        app.frameTime = 0.25f;
    }
    void TearDown() override
    {
        CApplication& app = Application();
        (void)app.engineServices.Detach();
        if (services)
            services->Release();
        (void)app.drawcore.Detach();
        (void)app.system.Detach();
        app.frameTime = 1.0f;
    }
    // The game's star field over the fake shader; the caller's game owns it.
    void GiveStars(CGame& game) { game.scene.starField.Reset(new CStarField(&kernel, &starShader, 20)); }
    void TakeStars(CGame& game)
    {
        game.scene.starField.Reset();
    }
    void UseServices()
    {
        services = new kv::CEngineServices(&kernel, &system);
        Application().engineServices.Reset(services);
    }
    size_t Draws(uint32_t primitive) const
    {
        size_t count = 0;
        for (const auto* call : kernel.Find("Draw"))
            count += call->values.at(0) == primitive;
        return count;
    }

    kv::testing::CRecordingDrawcore kernel;
    kv::test::CFakeSystem system;
    kv::testing::CFakeShader starShader{1};
    kv::CEngineServices* services = nullptr;
};

TEST_F(LevelSceneTest, WithoutACollectionOnlyTheStarsAreDrawn)
{
    CBoardGame game({"@"});
    FreeCollection(game->board.collection);
    game->board.collection = nullptr;
    game->mode = GameMode::Play;
    GiveStars(game.Get());
    RenderScene(game.Get());
    EXPECT_EQ(Draws(PRIMITIVE_POINT_LIST), 1u);
    EXPECT_EQ(kernel.Count("Draw"), 1u);
    EXPECT_EQ(kernel.Count("SetLight"), 0u);
    EXPECT_EQ(kernel.Count("SetAmbient"), 0u);
    TakeStars(game.Get());
}

TEST_F(LevelSceneTest, ScenesByModeAndScreen)
{
    struct SCase {
        GameMode mode;
        ScreenId screen;
        size_t starDraws;
        bool boardDrawn;
    };
    const SCase cases[] = {
        {GameMode::Menus, ScreenId::MainMenu, 1, false},   {GameMode::Menus, ScreenId::LevelSelect, 1, true},
        {GameMode::Menus, ScreenId::Options, 1, false},    {GameMode::Menus, ScreenId::Credits, 1, false},
        {GameMode::Menus, ScreenId::None, 0, false},       {GameMode::Menus, ScreenId::InGame, 0, false},
        {GameMode::Play, ScreenId::InGame, 1, true},       {GameMode::Start, ScreenId::MainMenu, 0, false},
        {GameMode::NextLevel, ScreenId::InGame, 0, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(int(c.mode) * 10 + int(c.screen));
        CBoardGame game(ROOM, -1, true);
        game->mode = c.mode;
        game->screens.currentScreen = c.screen;
        GiveStars(game.Get());
        kernel.ClearLog();
        RenderScene(game.Get());
        EXPECT_EQ(Draws(PRIMITIVE_POINT_LIST), c.starDraws);
        EXPECT_EQ(Draws(PRIMITIVE_TRIANGLE_LIST) > 0, c.boardDrawn);
        // The stars are always the first thing drawn.
        if (c.starDraws) {
            EXPECT_EQ(kernel.Find("Draw").front()->values.at(0), uint64_t(PRIMITIVE_POINT_LIST));
        }
        TakeStars(game.Get());
    }
}

TEST_F(LevelSceneTest, PlaySceneShowsTheMoveCountWhenItChanged)
{
    CBoardGame game(ROOM, -1, true);
    game->mode = GameMode::Play;
    GiveStars(game.Get());
    // A built level asks for the empty count once.
    EXPECT_EQ(game->screens.lastShownMoveCount, 1u);
    RenderScene(game.Get());
    EXPECT_EQ(game->screens.lastShownMoveCount, 0u);
    TurnLeft(game.Get());
    RenderScene(game.Get());
    EXPECT_EQ(game->screens.lastShownMoveCount, 1u);
    TakeStars(game.Get());
}

TEST_F(LevelSceneTest, KeeperFacesTheWayOfItsHeading)
{
    // Model forward is -Z with the height along +Y; on the board "up" is -z.
    struct SCase {
        float heading, idleTimer, idleYaw, idleRoll;
        CVector3 forward, up;
    };
    const SCase cases[] = {
        {0, 0, 0, 0, {0, -1, 0}, {0, 0, -1}},    // facing 0: toward y - 1
        {-90, 0, 0, 0, {1, 0, 0}, {0, 0, -1}},   // after a left turn: toward x + 1
        {90, 0, 0, 0, {-1, 0, 0}, {0, 0, -1}},   // after a right turn: toward x - 1
        {180, 0, 0, 0, {0, 1, 0}, {0, 0, -1}},
        // With an idle timer the idle yaw adds to the heading, and the roll
        // turns the figure about its own forward axis.
        {0, 0.5f, -90, 0, {1, 0, 0}, {0, 0, -1}},
        {0, 0.5f, 0, 90, {0, -1, 0}, {-1, 0, 0}},
        // With the timer exactly 0 the idle turns do not count.
        {0, 0, -90, 90, {0, -1, 0}, {0, 0, -1}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.heading + 1000 * c.idleYaw + 100000 * c.idleRoll);
        CBoardGame game(ROOM);
        auto* keeper = new CCountingFigure;
        game->scene.keeperFigure.Reset(keeper);
        game->keeper.heading = c.heading;
        game->keeper.idleTimer = c.idleTimer;
        game->keeper.idleYaw = c.idleYaw;
        game->keeper.idleRoll = c.idleRoll;
        RenderLevel(game.Get());
        CQuaternion orientation;
        keeper->GetWorldOrientation(&orientation);
        const CVector3 forward = orientation.Rotate({0, 0, -1});
        const CVector3 up = orientation.Rotate({0, 1, 0});
        EXPECT_NEAR(forward.x, c.forward.x, 1e-4f);
        EXPECT_NEAR(forward.y, c.forward.y, 1e-4f);
        EXPECT_NEAR(forward.z, c.forward.z, 1e-4f);
        EXPECT_NEAR(up.x, c.up.x, 1e-4f);
        EXPECT_NEAR(up.y, c.up.y, 1e-4f);
        EXPECT_NEAR(up.z, c.up.z, 1e-4f);
        EXPECT_EQ(keeper->renders, 1);
        ReleaseFigures(game->scene);
    }
}

TEST_F(LevelSceneTest, HeadCameraHidesTheKeeperInPlayButNotInThePreview)
{
    const std::pair<ScreenId, int> cases[] = {{ScreenId::InGame, 0}, {ScreenId::LevelSelect, 1}};
    for (const auto& [screen, renders] : cases) {
        CBoardGame game(ROOM);
        auto* keeper = new CCountingFigure;
        game->scene.keeperFigure.Reset(keeper);
        game->view.cameraMode = CAMERA_HEAD;
        game->screens.currentScreen = screen;
        RenderLevel(game.Get());
        EXPECT_EQ(keeper->renders, renders) << int(screen);
        // The figure still follows the keeper, seen or not.
        CVector3 position;
        keeper->GetPosition(&position);
        CVector3 expected;
        KeeperWorldPosition(game.Get(), &expected);
        EXPECT_EQ(position.x, expected.x);
        ReleaseFigures(game->scene);
    }
}

TEST_F(LevelSceneTest, GoalBoxesBobAboveTheirBoxesWithTheSpin)
{
    CBoardGame game({"#####", "#@ *#", "#####"}, 1);
    auto* model = new CCountingFigure;
    game->scene.goalBoxModel.Reset(model);
    ASSERT_EQ(game->board.goalMarkers.GetCount(), 1u);
    GoalMarker* marker = game->board.goalMarkers.At(0);
    // a = 3.6 x spin radians; the height is -30 + 3 cos a sin a.
    const float quarter = float(M_PI / 4.0 / 3.6);
    const std::pair<float, float> cases[] = {
        {0.0f, -30.0f}, {quarter, -28.5f}, {3 * quarter, -31.5f}, {2 * quarter, -30.0f}};
    for (const auto& [spin, height] : cases) {
        marker->spin = spin;
        RenderLevel(game.Get());
        EXPECT_NEAR(model->heights.back(), height, 1e-4f) << spin;
    }
    EXPECT_EQ(model->renders, 4);
    ReleaseFigures(game->scene);
}

TEST_F(LevelSceneTest, MainMenuLightIsMadeOnceAndLightsOnlyTheKeeper)
{
    CBoardGame game(ROOM);
    game->mode = GameMode::Menus;
    game->screens.currentScreen = ScreenId::MainMenu;
    GiveStars(game.Get());
    auto* keeper = new CCountingFigure;
    game->scene.keeperFigure.Reset(keeper);
    for (int frame = 0; frame < 3; ++frame)
        RenderScene(game.Get());
    ASSERT_EQ(game->scene.menuLights.GetCount(), 1u);
    const SLight* light = game->scene.menuLights.At(0);
    EXPECT_EQ(light->type, uint32_t(LIGHT_POINT));
    EXPECT_EQ(light->position[0], -50.0f);
    EXPECT_EQ(light->position[1], -50.0f);
    EXPECT_EQ(light->position[2], -500.0f);
    EXPECT_EQ(light->range, 300.0f);
    EXPECT_EQ(light->attenuation1, 0.003f);
    EXPECT_EQ(keeper->renders, 3);
    EXPECT_EQ(kernel.Texts({"SetLight", "SetAmbient"}),
              (std::vector<std::string>{"SetAmbient(0xFF000000)", "SetLight(0, light)", "SetLight(0, null)",
                                        "SetAmbient(0xFF000000)", "SetLight(0, light)", "SetLight(0, null)",
                                        "SetAmbient(0xFF000000)", "SetLight(0, light)", "SetLight(0, null)"}));
    TakeStars(game.Get());
    ReleaseFigures(game->scene);
}

TEST_F(LevelSceneTest, MainMenuSwingRunsBetweenMinusTwoAndTwo)
{
    CBoardGame game(ROOM);
    game->mode = GameMode::Menus;
    game->screens.currentScreen = ScreenId::MainMenu;
    GiveStars(game.Get());
    game->scene.menuSwingTime = 0.0f;
    const float expected[] = {0.25f, 0.5f, 0.75f, 1.0f, 1.25f, 1.5f, 1.75f, 2.0f, -1.75f, -1.5f};
    for (float t : expected) {
        RenderScene(game.Get());
        EXPECT_FLOAT_EQ(game->scene.menuSwingTime, t);
    }
    TakeStars(game.Get());
}

// Each scene's step advances its animation and draws nothing; its drawing,
// on a const game object, draws the same keeper over and over and moves no
// value until the next step.
TEST_F(LevelSceneTest, StepsAnimateWithoutDrawingAndDrawingsAnimateNothing)
{
    struct SCase {
        const char* name;
        GameMode mode;
        ScreenId screen;
        void (*step)(CGame&);
        void (*draw)(const CGame&);
    };
    const SCase cases[] = {
        {"main menu", GameMode::Menus, ScreenId::MainMenu, &StepMainMenuScene, &RenderMainMenuScene},
        {"level select", GameMode::Menus, ScreenId::LevelSelect, &StepLevelSelectScene, &RenderLevelSelectScene},
        {"play", GameMode::Play, ScreenId::InGame, &StepPlayScene, &RenderPlayScene},
    };
    // Every value a scene's step moves.
    const auto animation = [](const CGame& game) {
        const CQuaternion& turn = game.view.boardOrientation;
        return std::vector<float>{game.scene.menuSwingTime, game.keeper.bobPhase, game.keeper.idleTimer,
                                  turn.x, turn.y, turn.z, turn.w, float(game.screens.lastShownMoveCount)};
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CBoardGame game(ROOM, -1, true);
        game->mode = c.mode;
        game->screens.currentScreen = c.screen;
        GiveStars(game.Get());
        auto* keeper = new CCountingFigure;
        game->scene.keeperFigure.Reset(keeper);
        game->scene.menuSwingTime = 0.0f;
        const std::vector<float> before = animation(game.Get());
        kernel.ClearLog();
        c.step(game.Get());
        EXPECT_EQ(kernel.Count("Draw"), 0u);
        EXPECT_EQ(keeper->renders, 0);
        const std::vector<float> stepped = animation(game.Get());
        EXPECT_NE(stepped, before);

        const CGame& drawn = game.Get();
        for (int frame = 0; frame < 3; ++frame)
            c.draw(drawn);
        EXPECT_EQ(animation(drawn), stepped);
        EXPECT_EQ(Draws(PRIMITIVE_POINT_LIST), 3u);
        ASSERT_EQ(keeper->heights.size(), 3u);
        EXPECT_EQ(keeper->heights[1], keeper->heights[0]);
        EXPECT_EQ(keeper->heights[2], keeper->heights[0]);
        TakeStars(game.Get());
        ReleaseFigures(game->scene);
    }
}

TEST_F(LevelSceneTest, LevelWhoseShaderDoesNotLoadIsDrawnWithoutItAndAskedOncePerBuild)
{
    UseServices(); // without a configuration reader no script loads
    CBoardGame game(ROOM, -1, true);
    const size_t meshes = game->scene.tileMeshes.GetCount();
    ASSERT_GT(meshes, 0u);
    for (int frame = 0; frame < 3; ++frame) {
        LoadLevelShader(game.Get());
        RenderLevel(game.Get());
    }
    EXPECT_EQ(system.log.size(), 1u);
    EXPECT_NE(system.log.at(0).find("board.sha"), std::string::npos) << system.log.at(0);
    EXPECT_EQ(Draws(PRIMITIVE_TRIANGLE_LIST), 3 * meshes);
    BuildLevel(game.Get());
    LoadLevelShader(game.Get());
    RenderLevel(game.Get());
    EXPECT_EQ(system.log.size(), 2u);
}

TEST_F(LevelSceneTest, FiguresThatDoNotLoadLeaveTheirFieldsEmptyWithOneLineEach)
{
    UseServices();
    CBoardGame game(ROOM, -1, true);
    LoadFigures(game->scene);
    EXPECT_EQ(game->scene.keeperFigure.Get(), nullptr);
    EXPECT_EQ(game->scene.goalBoxModel.Get(), nullptr);
    ASSERT_EQ(system.log.size(), 2u);
    EXPECT_NE(system.log[0].find("Objects/Keeper.obj"), std::string::npos);
    EXPECT_NE(system.log[1].find("Objects/GoodBox.obj"), std::string::npos);
    game->mode = GameMode::Menus;
    game->screens.currentScreen = ScreenId::MainMenu;
    GiveStars(game.Get());
    RenderScene(game.Get());
    game->mode = GameMode::Play;
    RenderScene(game.Get());
    EXPECT_GT(Draws(PRIMITIVE_TRIANGLE_LIST), 0u);
    TakeStars(game.Get());
    ReleaseFigures(game->scene);
}

TEST_F(LevelSceneTest, StarFieldThatCannotBeMadeSkipsTheSceneAndIsToldOnceHeadless)
{
    setenv("KV_HEADLESS", "1", 1);
    CBoardGame game(ROOM, -1, true);
    game->mode = GameMode::Play;
    auto* keeper = new CCountingFigure;
    game->scene.keeperFigure.Reset(keeper);
    // No file system: "Shader/Star.sha" cannot be opened.
    ::testing::internal::CaptureStderr();
    for (int frame = 0; frame < 3; ++frame)
        RenderScene(game.Get());
    const std::string told = ::testing::internal::GetCapturedStderr();
    const std::string message = "Serious error. Couldn't load important component (Shader).";
    EXPECT_NE(told.find(message), std::string::npos) << told;
    EXPECT_EQ(told.find(message), told.rfind(message)) << told;
    EXPECT_EQ(game->scene.starField.Get(), nullptr);
    EXPECT_EQ(kernel.Count("Draw"), 0u);
    EXPECT_EQ(keeper->renders, 0);
    ReleaseFigures(game->scene);
}

TEST_F(LevelSceneTest, LevelLightsAreMovedOntoTheBoardAndTakenBackAfterwards)
{
    CBoardGame game(ROOM, -1, true);
    Level* level = game->board.collection->GetLevel(0);
    SLight* light = NewLight();
    light->type = LIGHT_DIRECTIONAL;
    light->position[0] = 1;
    light->position[1] = 2;
    light->position[2] = -50;
    light->direction[2] = 1;
    level->lights.Add(light);
    game->view.boardPosition = CVector3(5, 6, 7);
    RenderLevel(game.Get());
    const auto lights = kernel.Find("SetLight");
    ASSERT_EQ(lights.size(), 2u);
    // 5 x 4 cells: hw = 2, hh = 2; the light's cell centre, then the board's move.
    EXPECT_EQ(lights[0]->light.position[0], (1 - 2) * 20 + 10 + 5.0f);
    EXPECT_EQ(lights[0]->light.position[1], (2 - 2) * 20 + 10 + 6.0f);
    EXPECT_EQ(lights[0]->light.position[2], -50 + 7.0f);
    EXPECT_EQ(lights[0]->light.direction[2], 1.0f);
    EXPECT_EQ(lights[1]->text, "SetLight(0, null)");
    // The stored light is left as it was.
    EXPECT_EQ(light->position[0], 1.0f);
}

// A walled hall of side x side cells: a pillar every sixth cell each way, a
// box on its goal between them, the keeper at (keeper, keeper).
std::vector<std::string> HallRows(int side, int keeper)
{
    std::vector<std::string> rows = kv::game::test::PillarHallRows(size_t(side), size_t(side));
    rows[size_t(keeper)][size_t(keeper)] = '@';
    return rows;
}

// What one drawing of the level sent: triangles and draws of the board (the
// stars, figures and sliding boxes are not drawn here) and goal boxes.
struct SDrawn {
    uint64_t triangles = 0;
    size_t draws = 0;
    int goalBoxes = 0;
};

// With the camera of the game (800 x 600, its field of view and clip
// distances) over the keeper (F5) or at the preset (F1), the board is drawn
// only as far as the camera sees: on halls of 128 and 384 cells a side the
// same triangles, draws and goal boxes, a small share of the board, and
// less than the whole of a hall the preset does not show whole; a hall it
// shows whole is drawn whole.
TEST_F(LevelSceneTest, OnlyThePartOfTheBoardInViewIsDrawn)
{
    CApplication& app = Application();
    app.camera.Reset(new kv::CCamera(nullptr));
    // The camera goes however the test ends: with one, every later test of
    // the program would draw only what it shows.
    struct SCameraGone {
        ~SCameraGone() { Application().camera.Reset(); }
    } cameraGone;
    kv::SViewport viewport;
    viewport.width = 800;
    viewport.height = 600;
    app.camera->SetViewport(viewport);
    app.camera->SetFov(CAMERA_FOV_DEGREES);
    app.camera->SetClip(CAMERA_NEAR, CAMERA_FAR);
    struct SCase {
        int side;
        int32_t camera;
        bool whole;
    };
    const SCase cases[] = {{128, CAMERA_FOLLOW, false}, {384, CAMERA_FOLLOW, false}, {72, CAMERA_FREE, false},
                           {13, CAMERA_FREE, true}};
    std::vector<SDrawn> followed;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.side);
        // The keeper at (40, 40), or in the middle of a smaller hall.
        CBoardGame game(HallRows(c.side, std::min(c.side / 2, 40)), -1, true);
        auto* model = new CCountingFigure;
        game->scene.goalBoxModel.Reset(model);
        game->mode = GameMode::Play;
        SetCameraPreset(game->view, c.camera);
        UpdatePlay(game.Get(), 0);
        kernel.ClearLog();
        RenderLevel(game.Get());
        SDrawn drawn;
        for (const auto* call : kernel.Find("Draw")) {
            drawn.triangles += call->values.at(3);
            ++drawn.draws;
        }
        drawn.goalBoxes = model->renders;
        uint64_t boardTriangles = 0;
        for (uint32_t i = 0; i < game->scene.tileMeshes.GetCount(); ++i)
            boardTriangles += uint64_t(game->scene.tileMeshes.At(i)->triangleCount);
        if (c.whole) {
            EXPECT_EQ(drawn.triangles, boardTriangles);
            EXPECT_EQ(drawn.goalBoxes, int(game->board.goalMarkers.GetCount()));
        } else {
            EXPECT_LT(drawn.triangles, boardTriangles / 2);
            EXPECT_LT(drawn.goalBoxes, int(game->board.goalMarkers.GetCount()) / 2);
            EXPECT_GT(drawn.triangles, 0u);
            EXPECT_GT(drawn.goalBoxes, 0);
            if (c.camera == CAMERA_FOLLOW)
                followed.push_back(drawn);
        }
        ReleaseFigures(game->scene);
    }
    // The two halls show the same cells around the keeper.
    ASSERT_GE(followed.size(), 2u);
    EXPECT_EQ(followed[0].triangles, followed[1].triangles);
    EXPECT_EQ(followed[0].draws, followed[1].draws);
    EXPECT_EQ(followed[0].goalBoxes, followed[1].goalBoxes);
}

} // namespace
