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

// One pass of one tile mesh. Without a shader the mesh is drawn once in the
// kernel's present states with its texture on stage 0.
void DrawTileMesh(const TileMesh& mesh, IShader* shader, uint32_t pass)
{
    CApplication& app = Application();
    if (shader) {
        shader->SetTexture("tdiff", mesh.texture.Get());
        shader->ApplyPass(pass);
    } else {
        app.drawcore->SetTexture(0, mesh.texture.Get());
    }
    IVertexStream* stream = mesh.vertexBuffer.Get();
    app.drawcore->SetStreams(1, &stream);
    app.drawcore->Draw(PRIMITIVE_TRIANGLE_LIST, 0, 0, uint32_t(mesh.triangleCount), 0,
                       3 * uint32_t(mesh.triangleCount));
}

uint32_t PassCount(IShader* shader)
{
    return shader ? shader->GetPassCount() : 1;
}

void EndPass(IShader* shader)
{
    if (shader)
        shader->EndPass();
}

void DrawBoard(const SSceneState& scene, IShader* shader)
{
    const uint32_t passes = PassCount(shader);
    for (uint32_t i = 0; i < scene.tileMeshes.GetCount(); ++i) {
        TileMesh* mesh = scene.tileMeshes.At(i);
        for (uint32_t pass = 0; pass < passes; ++pass)
            DrawTileMesh(*mesh, shader, pass);
        EndPass(shader);
    }
}

void DrawKeeper(const CGame& game)
{
    CSceneObject* keeper = game.scene.keeperFigure.Get();
    if (!keeper)
        return;
    CQuaternion orientation;
    orientation.RotateX(-90.0f);
    if (game.keeper.idleTimer == 0.0f) {
        orientation.RotateY(game.keeper.heading);
    } else {
        orientation.RotateY(game.keeper.heading + game.keeper.idleYaw);
        orientation.RotateZ(game.keeper.idleRoll);
    }
    CVector3 position;
    KeeperWorldPosition(game, &position);
    const CVector3 unit(1.0f, 1.0f, 1.0f);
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

void DrawGoalBoxes(const CGame& game)
{
    CSceneObject* model = game.scene.goalBoxModel.Get();
    if (!model)
        return;
    CApplication& app = Application();
    const CVector3 unit(1.0f, 1.0f, 1.0f);
    for (uint32_t i = 0; i < game.board.goalMarkers.GetCount(); ++i) {
        const GoalMarker* marker = game.board.goalMarkers.At(i);
        CVector3 position;
        GoalMarkerPosition(game.board, &position, marker);
        const double angle = 360.0 * (double(marker->spin) * 0.01);
        position.z = float(position.z + 3.0 * std::cos(angle) * std::sin(angle));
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
    CMatrix4 turned(game.view.boardOrientation);
    for (uint32_t i = 0; i < game.board.slideList.GetCount(); ++i) {
        const SlideRecord* record = game.board.slideList.At(i);
        for (uint32_t pass = 0; pass < passes; ++pass) {
            CVector3 position;
            SlideWorldPosition(game.board, &position, record);
            turned.SetTranslation(board.TransformPoint(position));
            kernel->SetTransform(TRANSFORM_WORLD, &turned);
            DrawTileMesh(*record->mesh, shader, pass);
        }
        EndPass(shader);
    }
}

// The level select's preview and the play scene draw alike: the stars,
// then the level over them.
void DrawStarsAndLevel(const CGame& game)
{
    if (RenderStarField(game.scene))
        RenderLevel(game);
}

void LoadFigure(CRef<CSceneObject>& figure, const char* path, float turnX)
{
    if (figure)
        return;
    CEngineServices* services = Application().engineServices.Get();
    figure.Reset(services ? services->LoadObjectFile(path) : nullptr);
    if (!figure) {
        LogLine("Figure \"%s\" does not load; the scenes go on without it.", path);
        return;
    }
    CQuaternion orientation;
    orientation.RotateX(turnX);
    const CVector3 scaling(FIGURE_SCALE, FIGURE_SCALE, FIGURE_SCALE);
    figure->SetOrientation(&orientation);
    figure->SetScaling(&scaling);
}

} // namespace

SLight* CreateMainMenuLight()
{
    auto* light = static_cast<SLight*>(ModuleMemory()->Alloc(sizeof(SLight)));
    std::memset(light, 0, sizeof(SLight));
    light->type = LIGHT_POINT;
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

    CMatrix4 board(game.view.boardOrientation);
    board.SetTranslation(game.view.boardPosition);
    kernel->SetTransform(TRANSFORM_WORLD, &board);
    kernel->SetIndices(nullptr);
    kernel->SetStreamDeclaration(game.geometry->StreamDeclaration());
    kernel->SetAmbient(level->ambient);

    const uint32_t lightCount = level->lights.GetCount();
    for (uint32_t i = 0; i < lightCount; ++i) {
        SLight light = *level->lights.At(i);
        CVector3 position;
        LightWorldPosition(game.board, &position, &light);
        position = board.TransformPoint(position);
        light.position[0] = position.x;
        light.position[1] = position.y;
        light.position[2] = position.z;
        kernel->SetLight(i, &light);
    }

    DrawBoard(game.scene, shader);
    DrawKeeper(game);
    DrawGoalBoxes(game);

    // The figures' meshes bound declarations and indices of their own.
    kernel->SetIndices(nullptr);
    kernel->SetStreamDeclaration(game.geometry->StreamDeclaration());
    DrawSlidingBoxes(game, shader, board);

    for (uint32_t i = 0; i < lightCount; ++i)
        kernel->SetLight(i, nullptr);
}

void LoadLevelShader(CGame& game)
{
    Level* level = CurrentLevelOf(game.board);
    if (!level || level->shader || game.scene.shaderAskedFor == level)
        return;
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
    if (!(game.keeper.idleTimer < 11.0f))
        game.keeper.idleTimer = 0.0f;
    game.keeper.idleYaw = 0.0f;
    game.keeper.idleRoll = 0.0f;
    if (!EnsureStarField(game.scene))
        return;
    LoadLevelShader(game);
    LoadMeshTextures(game);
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
