/*
 * Animates and draws the 3D scene of a frame, in the menus and in play. RenderScene picks the
 * scene by mode and screen, runs its step, which prepares the star field, shader and textures, and
 * then its drawing, which skips what is absent. RenderLevel builds one board matrix from the
 * game's view and uses it for the world transform, the lights and the camera's planes. Kernel
 * states set for one draw carry over to the next, so the board, the figures and the sliding boxes
 * must keep their order or bind their states again.
 */
#include "game/scene/level_scene.h"

#include <cmath>
#include <cstring>

#include "engine/geometry/stream_declaration.h"
#include "engine/geometry/vertex_stream.h"
#include "engine/scene/camera.h"
#include "engine/scene/scene_object.h"
#include "engine/services/engine_services.h"
#include "game/state/application.h"
#include "game/rules/board.h"
#include "game/rules/collection.h"
#include "game/state/game.h"
#include "game/scene/board_geometry.h"
#include "game/scene/star_field.h"
#include "game/screens/counters.h"
#include "kv/IDrawcore.h"
#include "kv/IImage.h"
#include "kv/IMemory.h"
#include "kv/IShader.h"
#include "kv/ISystem.h"
#include "kv/Light.h"

namespace kv::game {

namespace {

const char* const KEEPER_FILE = "Objects/Keeper.obj";
const char* const GOAL_BOX_FILE = "Objects/GoodBox.obj";
const float FIGURE_SCALE = 1.7f;

void LogLine(const char* format, const char* argument)
{
    ISystem* system = Application().system.Get();
    if (system)
        system->Log(format, argument);
}

Level* CurrentLevelOf(const SBoardState& board)
{
    // An empty collection fails the index test too, as no index lies below a count of 0. Callers
    // must expect null.
    Collection* collection = board.collection;
    if (!collection || board.levelIndex >= collection->levels.GetCount())
        return nullptr;
    return collection->GetLevel(board.levelIndex);
}

void LoadMeshTexture(TileMesh& mesh)
{
    CEngineServices* services = Application().engineServices.Get();
    if (!mesh.texture && mesh.textureFile && services)
        mesh.texture.Reset(services->GetTexture(mesh.textureFile));
}

// The camera's frustum in board coordinates, for leaving out what lies
// outside it; without a camera nothing is left out.
struct SBoardView {
    // A default-made view culls nothing, which DrawSlidingBoxes relies on as well.
    bool culls = false;
    SPlane planes[6];
};

// How far outside a plane a box may reach and still count as seen, in
// world units: rounding in the planes must not drop a piece at the edge.
constexpr float VIEW_MARGIN = 1.0f;
// A goal box is drawn when the cube of this half side around its place is
// in view; the shipped model is a few units wide.
constexpr float GOAL_BOX_REACH = 2 * CELL_SIZE;

// The frame's frustum is the camera's: the main loop draws with its view
// and projection. Each plane, a function of world points, is taken through
// the board matrix to a function of board points.
SBoardView BoardView(const CMatrix4& board)
{
    SBoardView view;
    CCamera* camera = Application().camera.Get();
    const CFrustum* frustum = camera ? camera->GetFrustum() : nullptr;
    if (!frustum)
        return view;
    const CVector3 origin = board.TransformPoint({0, 0, 0});
    // Subtracting the moved origin takes the translation out and leaves the board's axes as
    // directions in the world.
    const CVector3 axes[3] = {board.TransformPoint({1, 0, 0}) - origin, board.TransformPoint({0, 1, 0}) - origin,
                              board.TransformPoint({0, 0, 1}) - origin};
    for (uint32_t i = 0; i < 6; ++i) {
        const SPlane& plane = frustum->GetPlane(i);
        const CVector3 normal(plane.a, plane.b, plane.c);
        // A board point p lies in the world at origin + p.x * axes[0] + p.y * axes[1] + p.z *
        // axes[2], so its distance to the plane splits into one dot product per axis plus the
        // distance of the origin. For an unturned board whose origin is 100 units inside a plane
        // with normal (0, 0, 1) this gives {0, 0, 1, 100}. While the board matrix only turns and
        // moves, distances stay in world units and VIEW_MARGIN applies unchanged.
        view.planes[i] = {Dot(normal, axes[0]), Dot(normal, axes[1]), Dot(normal, axes[2]), plane.Distance(origin)};
    }
    view.culls = true;
    return view;
}

// False only when the box, in board coordinates, lies wholly outside one
// plane (a NaN plane leaves it in).
bool InView(const SBoardView& view, const CVector3& lowest, const CVector3& highest)
{
    if (!view.culls)
        return true;
    for (const SPlane& plane : view.planes) {
        // The corner farthest along the plane's normal decides: if it is outside, the whole box
        // is. With the plane {1, 0, 0, -50}, a box reaching up to x = 20 gives -30 and is left
        // out, one reaching to 49.5 gives -0.5 and stays within the margin. A box near a corner of
        // the frustum can pass all six tests though it is not visible, which costs a draw but
        // drops nothing.
        const CVector3 farthest(plane.a >= 0 ? highest.x : lowest.x, plane.b >= 0 ? highest.y : lowest.y,
                                plane.c >= 0 ? highest.z : lowest.z);
        if (plane.Distance(farthest) < -VIEW_MARGIN)
            return false;
    }
    return true;
}

bool AnyChunkInView(const TileMesh& mesh, const SBoardView& view)
{
    // A mesh without pieces has no boxes to test, so it counts as seen and DrawTileMesh draws its
    // whole buffer.
    if (mesh.chunks.GetCount() == 0)
        return true;
    for (uint32_t i = 0; i < mesh.chunks.GetCount(); ++i) {
        const BoardChunk& chunk = mesh.chunks.At(i);
        if (InView(view, chunk.lowest, chunk.highest))
            return true;
    }
    return false;
}

void DrawVertices(IVertexStream* stream, uint32_t count)
{
    // The count is in vertices, three to a triangle and without indices: 30 vertices make 10
    // triangles. The caller must have bound the board's stream declaration and cleared the index
    // buffer, as RenderLevel does.
    IDrawcore* kernel = Application().drawcore.Get();
    kernel->SetStreams(1, &stream);
    kernel->Draw(PRIMITIVE_TRIANGLE_LIST, 0, 0, count / 3, 0, count);
}

// One pass of one tile mesh: the pieces in view, each from its own buffer,
// or the whole mesh when it has none. Without a shader the mesh is drawn
// once in the kernel's present states with its texture on stage 0.
void DrawTileMesh(const TileMesh& mesh, IShader* shader, uint32_t pass, const SBoardView& view)
{
    CApplication& app = Application();
    if (shader) {
        // The meshes of a level share one shader, so the texture has to be set again for each mesh
        // before its pass is applied.
        shader->SetTexture("tdiff", mesh.texture.Get());
        shader->ApplyPass(pass);
    } else {
        app.drawcore->SetTexture(0, mesh.texture.Get());
    }
    if (mesh.chunks.GetCount() == 0) {
        // A sliding box comes this way: its 10 triangles, a top and four sides, are 30 vertices in
        // one buffer.
        DrawVertices(mesh.vertexBuffer.Get(), 3 * uint32_t(mesh.triangleCount));
        return;
    }
    for (uint32_t i = 0; i < mesh.chunks.GetCount(); ++i) {
        const BoardChunk& chunk = mesh.chunks.At(i);
        if (InView(view, chunk.lowest, chunk.highest))
            DrawVertices(chunk.vertices, chunk.vertexCount);
    }
}

uint32_t PassCount(IShader* shader)
{
    // The count of 1 lets the callers' pass loops run once without a shader.
    return shader ? shader->GetPassCount() : 1;
}

void EndPass(IShader* shader)
{
    if (shader)
        shader->EndPass();
}

// A mesh with no piece in view is left out, passes and all.
void DrawBoard(const SSceneState& scene, IShader* shader, const SBoardView& view)
{
    const uint32_t passes = PassCount(shader);
    for (uint32_t i = 0; i < scene.tileMeshes.GetCount(); ++i) {
        TileMesh* mesh = scene.tileMeshes.At(i);
        // The test comes before the first pass, so a mesh that is skipped has no pass applied and
        // needs no EndPass.
        if (!AnyChunkInView(*mesh, view))
            continue;
        for (uint32_t pass = 0; pass < passes; ++pass)
            DrawTileMesh(*mesh, shader, pass, view);
        EndPass(shader);
    }
}

void DrawKeeper(const CGame& game)
{
    CSceneObject* keeper = game.scene.keeperFigure.Get();
    if (!keeper)
        return;
    CQuaternion orientation;
    // SetOrientation below replaces the turn that LoadFigure gave the figure, so the same -90
    // degrees about x are applied here again before the heading.
    orientation.RotateX(-90.0f);
    // The timer is compared with exactly 0, the value it is reset to. In the level select the step
    // clears yaw and roll, so both branches give the same orientation there.
    if (game.keeper.idleTimer == 0.0f) {
        orientation.RotateY(game.keeper.heading);
    } else {
        orientation.RotateY(game.keeper.heading + game.keeper.idleYaw);
        orientation.RotateZ(game.keeper.idleRoll);
    }
    CVector3 position;
    KeeperWorldPosition(game, &position);
    const CVector3 unit(1.0f, 1.0f, 1.0f);
    // The figure is placed before the camera test below, so its transform follows the keeper also
    // in frames that do not draw it.
    keeper->SetOrientation(&orientation);
    keeper->SetPosition(&position);
    keeper->Update(&game.view.boardOrientation, &game.view.boardPosition, &unit);
    // From the keeper's eyes the figure would fill the view; the preview
    // always shows it.
    if (game.view.cameraMode == CAMERA_HEAD && game.screens.currentScreen != ScreenId::LevelSelect)
        return;
    CApplication& app = Application();
    keeper->Render(app.drawcore.Get(), app.camera.Get(), nullptr);
}

// Only the goal boxes in view are placed and drawn.
void DrawGoalBoxes(const CGame& game, const SBoardView& view)
{
    CSceneObject* model = game.scene.goalBoxModel.Get();
    if (!model)
        return;
    CApplication& app = Application();
    const CVector3 unit(1.0f, 1.0f, 1.0f);
    const CVector3 reach(GOAL_BOX_REACH, GOAL_BOX_REACH, GOAL_BOX_REACH);
    for (uint32_t i = 0; i < game.board.goalMarkers.GetCount(); ++i) {
        const GoalMarker* marker = game.board.goalMarkers.At(i);
        CVector3 position;
        GoalMarkerPosition(game.board, &position, marker);
        // The resting place is tested, without the sway added below; that sway is small beside the
        // reach of two cells.
        if (!InView(view, position - reach, position + reach))
            continue;
        const double angle = 360.0 * (double(marker->spin) * 0.01);
        // Since 3 * cos(a) * sin(a) equals 1.5 * sin(2a), the box moves at most 1.5 units up or
        // down from its place.
        position.z = float(position.z + 3.0 * std::cos(angle) * std::sin(angle));
        // One model serves all the markers, so it must be rendered for this marker before the next
        // one places it again.
        model->SetOrientation(&marker->rotation);
        model->SetPosition(&position);
        model->Update(&game.view.boardOrientation, &game.view.boardPosition, &unit);
        model->Render(app.drawcore.Get(), app.camera.Get(), nullptr);
    }
}

void DrawSlidingBoxes(const CGame& game, IShader* shader, const CMatrix4& board)
{
    IDrawcore* kernel = Application().drawcore.Get();
    const uint32_t passes = PassCount(shader);
    // The vertices of a sliding box lie around its own corner, not in board coordinates. The
    // matrix keeps the board's turn, and just the translation changes per box: with an unturned
    // board at (0, 0, -400), a box at (30, -15, 0) goes to (30, -15, -400).
    CMatrix4 turned(game.view.boardOrientation);
    for (uint32_t i = 0; i < game.board.slideList.GetCount(); ++i) {
        const SlideRecord* record = game.board.slideList.At(i);
        for (uint32_t pass = 0; pass < passes; ++pass) {
            CVector3 position;
            SlideWorldPosition(game.board, &position, record);
            turned.SetTranslation(board.TransformPoint(position));
            kernel->SetTransform(TRANSFORM_WORLD, &turned);
            // The frame's view would be wrong here, as its planes are in board coordinates and
            // this mesh is not; the default view culls nothing.
            DrawTileMesh(*record->mesh, shader, pass, SBoardView());
        }
        EndPass(shader);
    }
}

// The level select's preview and the play scene draw alike: the stars,
// then the level over them.
void DrawStarsAndLevel(const CGame& game)
{
    // RenderStarField draws under its own view matrix and puts the camera's back before it
    // returns, which the level needs.
    if (RenderStarField(game.scene))
        RenderLevel(game);
}

void LoadFigure(CRef<CSceneObject>& figure, const char* path, float turnX)
{
    if (figure)
        return;
    CEngineServices* services = Application().engineServices.Get();
    // Absent services lead to the same null figure, and the same log line, as a file that does not
    // load.
    figure.Reset(services ? services->LoadObjectFile(path) : nullptr);
    if (!figure) {
        LogLine("Figure \"%s\" does not load; the scenes go on without it.", path);
        return;
    }
    CQuaternion orientation;
    orientation.RotateX(turnX);
    // The draws in this file replace the figure's orientation and position but not its scaling, so
    // this one lasts as long as the figure.
    const CVector3 scaling(FIGURE_SCALE, FIGURE_SCALE, FIGURE_SCALE);
    figure->SetOrientation(&orientation);
    figure->SetScaling(&scaling);
}

} // namespace

SLight* CreateMainMenuLight()
{
    auto* light = static_cast<SLight*>(ModuleMemory()->Alloc(sizeof(SLight)));
    // Fields that are not set below stay 0.
    std::memset(light, 0, sizeof(SLight));
    light->type = LIGHT_POINT;
    // The menu's keeper stands near (-10, 0, -450), that is 40, 50 and 50 units away along the
    // axes or about 81 in all, well within the range of 300.
    light->position[0] = -50.0f;
    light->position[1] = -50.0f;
    light->position[2] = -500.0f;
    light->diffuse[0] = light->diffuse[1] = light->diffuse[2] = 1.0f;
    light->range = 300.0f;
    light->attenuation1 = 0.003f;
    return light;
}

void RenderScene(CGame& game)
{
    if (game.mode == GameMode::Menus) {
        switch (game.screens.currentScreen) {
        case ScreenId::MainMenu:
            StepMainMenuScene(game);
            RenderMainMenuScene(game);
            break;
        case ScreenId::LevelSelect:
            StepLevelSelectScene(game);
            RenderLevelSelectScene(game);
            break;
        case ScreenId::Options:
            // These screens have no step function; making the star field is all the preparation
            // their drawing needs.
            EnsureStarField(game.scene);
            RenderOptionsScene(game);
            break;
        case ScreenId::Credits:
            EnsureStarField(game.scene);
            RenderCreditsScene(game);
            break;
        default:
            break;
        }
    }
    if (game.mode == GameMode::Play) {
        StepPlayScene(game);
        RenderPlayScene(game);
    }
}

void RenderLevel(const CGame& game)
{
    Level* level = CurrentLevelOf(game.board);
    if (!level)
        return;
    IShader* shader = level->shader.Get();
    CApplication& app = Application();
    IDrawcore* kernel = app.drawcore.Get();

    // Takes board coordinates to the world. The board's vertices, the lights and the view test
    // must use this same matrix, or they drift apart when the board turns.
    CMatrix4 board(game.view.boardOrientation);
    board.SetTranslation(game.view.boardPosition);
    kernel->SetTransform(TRANSFORM_WORLD, &board);
    kernel->SetIndices(nullptr);
    kernel->SetStreamDeclaration(game.geometry->StreamDeclaration());
    kernel->SetAmbient(level->ambient);

    const uint32_t lightCount = level->lights.GetCount();
    for (uint32_t i = 0; i < lightCount; ++i) {
        // Works on a copy, because the level's own light keeps its place in cells and is converted
        // anew each frame. On a board 5 cells wide and 3 high, a light at (4, 0, -55) becomes (50,
        // -10, -55) in board coordinates, and the board matrix then takes it to the world.
        SLight light = *level->lights.At(i);
        CVector3 position;
        LightWorldPosition(game.board, &position, &light);
        position = board.TransformPoint(position);
        light.position[0] = position.x;
        light.position[1] = position.y;
        light.position[2] = position.z;
        kernel->SetLight(i, &light);
    }

    const SBoardView view = BoardView(board);
    // The board relies on the world transform, declaration and null indices set above, so it is
    // drawn before the figures change the kernel's states.
    DrawBoard(game.scene, shader, view);
    DrawKeeper(game);
    DrawGoalBoxes(game, view);

    // The figures' meshes bound declarations and indices of their own.
    kernel->SetIndices(nullptr);
    kernel->SetStreamDeclaration(game.geometry->StreamDeclaration());
    DrawSlidingBoxes(game, shader, board);

    // Empties the slots filled above, so that a later scene with fewer lights does not keep these.
    for (uint32_t i = 0; i < lightCount; ++i)
        kernel->SetLight(i, nullptr);
}

void LoadLevelShader(CGame& game)
{
    Level* level = CurrentLevelOf(game.board);
    if (!level || level->shader || game.scene.shaderAskedFor == level)
        return;
    // Noted before the outcome is known, so a failed load is not repeated, and logged, in every
    // frame. Absent services or a level without a shader file count as a failed load.
    game.scene.shaderAskedFor = level;
    CEngineServices* services = Application().engineServices.Get();
    level->shader.Reset(services && level->shaderFile ? services->LoadShaderFile(level->shaderFile) : nullptr);
    if (!level->shader)
        LogLine("Level shader \"%s\" does not load; the board is drawn without it.",
                level->shaderFile ? level->shaderFile : "");
}

void LoadMeshTextures(CGame& game)
{
    for (uint32_t i = 0; i < game.scene.tileMeshes.GetCount(); ++i)
        LoadMeshTexture(*game.scene.tileMeshes.At(i));
    // A box that slides has a mesh of its own outside the tile-mesh list, so it is looked after
    // separately.
    for (uint32_t i = 0; i < game.board.slideList.GetCount(); ++i)
        LoadMeshTexture(*game.board.slideList.At(i)->mesh);
}

void StepMainMenuScene(CGame& game)
{
    game.scene.menuSwingTime += Application().frameTime;
    if (!EnsureStarField(game.scene))
        return;
    if (game.scene.menuLights.GetCount() == 0)
        game.scene.menuLights.Add(CreateMainMenuLight());
    float& t = game.scene.menuSwingTime;
    // The swing is a sine with a period of 2, so taking 4 off keeps its phase: 2.01 becomes -1.99,
    // and both give the same angle. The time also runs while there is no star field; a value of 10
    // then becomes 6, is clamped to 4, and a next frame at 4.02 brings it to 0.02.
    if (t > 2.0f || t < -2.0f) {
        t -= 4.0f;
        t = t < -4.0f ? -4.0f : (t > 4.0f ? 4.0f : t);
    }
}

void RenderMainMenuScene(const CGame& game)
{
    if (!RenderStarField(game.scene))
        return;
    CApplication& app = Application();

    // One full swing takes 2 seconds. At a time of 0.5 the sine is about 1, which turns the keeper
    // by 30 degrees and shifts it by 2.5 units in y.
    const float swing = std::sin(game.scene.menuSwingTime * 3.1415f);
    CQuaternion orientation;
    orientation.RotateY(30.0f * swing);

    IDrawcore* kernel = app.drawcore.Get();
    kernel->SetAmbient(0xFF000000u);
    const uint32_t lightCount = game.scene.menuLights.GetCount();
    for (uint32_t i = 0; i < lightCount; ++i)
        kernel->SetLight(i, game.scene.menuLights.At(i));

    if (CSceneObject* keeper = game.scene.keeperFigure.Get()) {
        const CVector3 position(-10.0f, 2.5f * swing, -450.0f);
        const CQuaternion identity;
        const CVector3 origin(0.0f, 0.0f, 0.0f);
        const CVector3 unit(1.0f, 1.0f, 1.0f);
        keeper->SetOrientation(&orientation);
        keeper->SetPosition(&position);
        // The figure stands in the world itself, under an identity parent, so it gets the swing
        // alone and not DrawKeeper's turn about x.
        keeper->Update(&identity, &origin, &unit);
        keeper->Render(kernel, app.camera.Get(), nullptr);
    }

    for (uint32_t i = 0; i < lightCount; ++i)
        kernel->SetLight(i, nullptr);
}

void StepLevelSelectScene(CGame& game)
{
    const float frameTime = Application().frameTime;
    AdvanceKeeperBob(game.keeper, frameTime);
    game.keeper.idleTimer += frameTime;
    // Keeps the timer below 11 seconds. The negated comparison is also true for a NaN, which is
    // thus reset to 0 instead of staying for good.
    if (!(game.keeper.idleTimer < 11.0f))
        game.keeper.idleTimer = 0.0f;
    game.keeper.idleYaw = 0.0f;
    game.keeper.idleRoll = 0.0f;
    if (!EnsureStarField(game.scene))
        return;
    LoadLevelShader(game);
    LoadMeshTextures(game);
    // At 15 degrees a second a full turn takes 24 seconds. The turn adds up in the game's view,
    // from which RenderLevel reads it.
    game.view.boardOrientation.RotateZ(frameTime * -15.0f);
}

void RenderLevelSelectScene(const CGame& game)
{
    DrawStarsAndLevel(game);
}

void StepPlayScene(CGame& game)
{
    if (!EnsureStarField(game.scene))
        return;
    LoadLevelShader(game);
    LoadMeshTextures(game);
    // Tests for a difference and not for growth, so a history that became shorter is shown too.
    if (game.screens.lastShownMoveCount != game.board.moveHistory.GetCount())
        ShowMoves(game);
}

void RenderPlayScene(const CGame& game)
{
    DrawStarsAndLevel(game);
}

void LoadKeeperFigure(SSceneState& scene)
{
    LoadFigure(scene.keeperFigure, KEEPER_FILE, -90.0f);
}

void LoadGoalBoxModel(SSceneState& scene)
{
    LoadFigure(scene.goalBoxModel, GOAL_BOX_FILE, 180.0f);
}

void LoadFigures(SSceneState& scene)
{
    LoadKeeperFigure(scene);
    LoadGoalBoxModel(scene);
}

void ReleaseKeeperFigure(SSceneState& scene)
{
    // The null left here is what lets LoadFigure load the figure again; it skips a field that is
    // set.
    scene.keeperFigure.Reset();
}

void ReleaseGoalBoxModel(SSceneState& scene)
{
    scene.goalBoxModel.Reset();
}

void ReleaseFigures(SSceneState& scene)
{
    ReleaseKeeperFigure(scene);
    ReleaseGoalBoxModel(scene);
}

} // namespace kv::game
