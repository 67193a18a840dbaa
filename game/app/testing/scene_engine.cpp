/*
 * Renders game scenes into pixels for tests. The constructor starts the engine in a copied game
 * folder, NewGame and PlayLevel set up what is to be seen, and Frame draws it and returns what was
 * presented. The engine objects live in the application object, so two of these engines at once
 * would share them. A game has to be deleted before its engine ends.
 */
#include "game/rules/level.h"
#include "game/app/testing/scene_engine.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>

#include "core/testing/staged_core.h"
#include "engine/scene/camera.h"
#include "game/state/application.h"
#include "game/app/startup.h"
#include "game/rules/board.h"
#include "game/rules/collection.h"
#include "game/rules/game_random.h"
#include "game/play/play.h"
#include "game/scene/level_scene.h"
#include "game/scene/star_field.h"
#include "kv/IDrawcore.h"
#include "platform/files/files.h"

namespace kv::game::test {

namespace {

// Every frame's stars come from this seed.
constexpr uint32_t STAR_SEED = 20261219;

} // namespace

// A failed step returns with m_running still false, after which frames come back empty. The
// destructor still runs and cleans up what was made.
CSceneEngine::CSceneEngine()
{
    CApplication& app = Application();
    m_previousFolder = files::CurrentFolder();
    // The game runs from its own folder: "Plugins/base.kv", the render
    // settings and the relative root folders resolve there.
    kv::test::CopyStagedGame(m_home.Path(), {"Plugins", "Data", "Drawcore.cfg"});
    if (!files::SetCurrentFolder(m_home.Path().c_str()))
        return;
    // Folder and size are set before the start: InitEngine builds the root folders from the one,
    // CreateCamera its viewport from the other.
    app.programFolder = m_home.Path();
    app.settings.width = int32_t(FRAME_WIDTH);
    app.settings.height = int32_t(FRAME_HEIGHT);
    app.settings.bitDepth = 32;
    app.settings.fullscreen = 0;
    if (!InitEngine(app))
        return;
    if (!app.drawcore->SetDisplayMode(FRAME_WIDTH, FRAME_HEIGHT, 32, 0, 0, 0))
        return;
    CreateCamera(app);
    m_running = app.camera.Get() != nullptr;
}

CSceneEngine::~CSceneEngine()
{
    CApplication& app = Application();
    // The mode list's storage comes from the core's memory manager.
    app.displayModes.Clear();
    ReleaseCamera(app);
    ShutdownEngine(app);
    app.programFolder.clear();
    // The scratch folders are destroyed after this body, so the process leaves m_home first.
    files::SetCurrentFolder(m_previousFolder.c_str());
}

// Needs a running engine, as the camera is used untested. The camera, the random numbers and the
// swing time are set for each game, so that nothing left by an earlier one shows in its frames.
// The caller hands the game back through DeleteGame.
CGame* CSceneEngine::NewGame(ScreenId screen)
{
    CApplication& app = Application();
    // The camera where the program puts it at start.
    const CVector3 start(0.0f, 10.0f, -500.0f);
    const CQuaternion identity;
    app.camera->SetPosition(&start);
    app.camera->SetOrientation(&identity);
    auto* game = new CGame(app.fileSystem.Get());
    game->mode = GameMode::Menus;
    game->screens.currentScreen = screen;
    LoadFigures(game->scene);
    EnsureStarField(game->scene);
    SeedGameRandom(STAR_SEED);
    game->scene.menuSwingTime = 0.0f;
    return game;
}

// False when the collection does not load, with the level index left as it was, or when building
// gives no board.
bool CSceneEngine::PlayLevel(CGame& game, const char* collectionFile, uint32_t levelIndex)
{
    const std::string path = m_home.At("Data/Collections/") + collectionFile;
    game.board.collection = LoadCollection(game.fileSystem, path.c_str());
    if (!game.board.collection)
        return false;
    game.board.levelIndex = levelIndex;
    BuildLevel(game);
    // The mode is set first so that the preset starts from the same state whatever an earlier
    // level left.
    game.view.cameraMode = CAMERA_START;
    SetCameraPreset(game.view, CAMERA_FREE);
    return HasBoard(game.board);
}

// The figures and the star field are released here by hand before the game object goes, while the
// engine is still up.
void CSceneEngine::DeleteGame(CGame* game)
{
    ReleaseFigures(game->scene);
    game->scene.starField.Reset();
    delete game;
}

// After false no EndFrame may follow; FrameOf then returns no pixels.
bool CSceneEngine::BeginFrame()
{
    CApplication& app = Application();
    if (!m_running || app.drawcore->BeginFrame() != 1)
        return false;
    // Opaque black, so that LitPixels counts only what was drawn on top.
    app.drawcore->Clear(CLEAR_TARGET | CLEAR_DEPTH | CLEAR_STENCIL, 0xFF000000u, 1.0f, 0);
    app.view = *app.camera->GetView();
    app.projection = *app.camera->GetProjection();
    const CMatrix4 identity;
    app.drawcore->SetTransform(TRANSFORM_WORLD, &identity);
    app.drawcore->SetTransform(TRANSFORM_VIEW, &app.view);
    app.drawcore->SetTransform(TRANSFORM_PROJECTION, &app.projection);
    return true;
}

std::vector<uint32_t> CSceneEngine::EndFrame()
{
    CApplication& app = Application();
    app.drawcore->EndFrame();
    // Set around this one present only, so that no other present writes a file.
    setenv("KV_CAPTURE", m_captures.Path().c_str(), 1);
    app.drawcore->Present();
    unsetenv("KV_CAPTURE");
    char name[32];
    // The first name is frame00000.png, the next frame00001.png. The counter goes up even when
    // reading fails, to keep step with the render layer's numbering.
    std::snprintf(name, sizeof name, "frame%05u.png", m_presented++);
    const std::string path = m_captures.At(name);

    std::vector<uint32_t> pixels;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return pixels;
    // Bytes in the order B, G, R, A read as 0xAARRGGBB on a little-endian machine: 00 80 FF FF
    // becomes 0xFFFF8000. At 800 x 600 the image takes 1,920,000 bytes, or 480,000 pixels.
    image.format = PNG_FORMAT_BGRA;
    pixels.resize(PNG_IMAGE_SIZE(image) / 4);
    // A failed read gives an empty result instead of a partly filled one.
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
        pixels.clear();
    std::remove(path.c_str());
    return pixels;
}

std::vector<uint32_t> CSceneEngine::Frame(CGame& game, float frameTime)
{
    Application().frameTime = frameTime;
    return FrameOf([&game] { RenderScene(game); });
}

// The comparison is strict and alpha is ignored: at threshold 8, 0xFF080808 is not lit and
// 0xFF090000 is.
size_t LitPixels(const std::vector<uint32_t>& pixels, int threshold)
{
    size_t lit = 0;
    for (uint32_t pixel : pixels) {
        const int r = int((pixel >> 16) & 0xFF), g = int((pixel >> 8) & 0xFF), b = int(pixel & 0xFF);
        if (r > threshold || g > threshold || b > threshold)
            ++lit;
    }
    return lit;
}

} // namespace kv::game::test
