// The play scene of the largest shipped level (the hard collection's level
// with the most board triangles): frames per second at 800 x 600 headless
// through the staged render module, to be read beside the render module's
// own board frame (render_frame_bench, BM_BoardFrameOnOpenGl); and the
// engine's CPU time per frame with the
// render kernel on the recording device, with the device calls of a second
// identical frame.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "core/module_memory.h"
#include "core/testing/fake_system.h"
#include "core/testing/staged_core.h"
#include "engine/scene/camera.h"
#include "engine/services/engine_services.h"
#include "game/rules/level.h"
#include "game/state/application.h"
#include "game/rules/board.h"
#include "game/rules/collection.h"
#include "game/state/game.h"
#include "game/play/play.h"
#include "game/scene/level_scene.h"
#include "game/scene/star_field.h"
#include "game/app/testing/scene_engine.h"
#include "kv/IConfig.h"
#include "kv/IDrawcore.h"
#include "kv/IFileSystem.h"
#include "kv/IMemory.h"
#include "kv/ISystem.h"
#include "platform/files/files.h"
#include "plugins/render/tests/kernel_fixture.h"

namespace {

using namespace kv::game;

constexpr const char* COLLECTION = "3-hard.col";
constexpr float FRAME_TIME = 1.0f / 60.0f;

uint32_t BoardTriangles(CGame& game)
{
    uint32_t triangles = 0;
    for (uint32_t i = 0; i < game.scene.tileMeshes.GetCount(); ++i)
        triangles += uint32_t(game.scene.tileMeshes.At(i)->triangleCount);
    return triangles;
}

// Builds every level of the collection and keeps the one with the most
// board triangles built; its width and height.
bool PlayLargestLevel(CGame& game, uint32_t* width, uint32_t* height)
{
    const std::string path = std::string(kv::test::ShippedFolder()) + "/Data/Collections/" + COLLECTION;
    game.board.collection = LoadCollection(game.fileSystem, path.c_str());
    if (!game.board.collection)
        return false;
    uint32_t best = 0, bestTriangles = 0;
    for (uint32_t i = 0; i < game.board.collection->levels.GetCount(); ++i) {
        game.board.levelIndex = i;
        BuildLevel(game);
        if (BoardTriangles(game) > bestTriangles) {
            bestTriangles = BoardTriangles(game);
            best = i;
        }
    }
    game.board.levelIndex = best;
    BuildLevel(game);
    game.mode = GameMode::Play;
    game.screens.currentScreen = ScreenId::InGame;
    game.view.cameraMode = CAMERA_START;
    SetCameraPreset(game.view, CAMERA_FREE);
    const Level* level = CurrentLevel(game.board);
    *width = level->width;
    *height = level->height;
    return true;
}

void Counters(benchmark::State& state, CGame& game, uint32_t width, uint32_t height)
{
    state.counters["board_cells"] = double(width * height);
    state.counters["board_triangles"] = double(BoardTriangles(game));
    state.counters["tile_meshes"] = double(game.scene.tileMeshes.GetCount());
}

void BM_PlaySceneOnStagedModule(benchmark::State& state)
{
    test::CSceneEngine engine;
    if (!engine.IsRunning()) {
        state.SkipWithError("no staged engine");
        return;
    }
    CGame* game = engine.NewGame(ScreenId::InGame);
    uint32_t width = 0, height = 0;
    if (!PlayLargestLevel(*game, &width, &height)) {
        state.SkipWithError("no hard collection");
        engine.DeleteGame(game);
        return;
    }
    IDrawcore* kernel = Application().drawcore.Get();
    uint64_t frames = 0;
    for (auto _ : state) {
        Application().frameTime = FRAME_TIME;
        kernel->BeginFrame();
        kernel->Clear(CLEAR_TARGET | CLEAR_DEPTH, 0xFF000000u, 1.0f, 0);
        RenderScene(*game);
        kernel->EndFrame();
        kernel->Present();
        ++frames;
    }
    state.counters["frames_per_second"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
    Counters(state, *game, width, height);
    engine.DeleteGame(game);
}
BENCHMARK(BM_PlaySceneOnStagedModule)->Unit(benchmark::kMillisecond)->UseRealTime();

// The engine as the game starts it, but with the render kernel on the
// recording device: the staged core, its file system, configuration reader
// and loaders; the kernel built into this program.
class CRecordedEngine {
public:
    CRecordedEngine()
    {
        m_previousFolder = kv::files::CurrentFolder();
        kv::files::SetCurrentFolder(kv::test::GameFolder());
        CApplication& app = Application();
        app.system.Reset(m_core.Start());
        if (!app.system)
            return;
        app.memory.Reset(static_cast<IMemory*>(app.system->GetInterface(kv::FourCC("IMEM"), 1)));
        kv::SetModuleMemory(app.memory.Get());
        app.fileSystem.Reset(static_cast<IFileSystem*>(app.system->GetInterface(kv::FourCC("FSYS"), 1)));
        for (const char* root : {"Plugins", "Plugins/loader", "Data"}) {
            const std::string folder = std::string(kv::test::GameFolder()) + "/" + root;
            app.fileSystem->AddRootFolders(folder.c_str());
        }
        app.config.Reset(static_cast<IConfig*>(app.system->GetInterface(kv::FourCC("ICFG"), 3)));
        m_front = std::make_unique<kv::test::CFakeSystem>(app.system.Get());
        m_recorder->script.modes = kv::render::testing::StandardModes();
        m_recorder->keepText = false;
        kv::render::testing::CurrentRecorder() = m_recorder;
        SPlugInDescriptor descriptor = *kv::render::PlugInList()[0];
        app.drawcore.Reset(
            kv::render::CreateKernel(m_front.get(), &descriptor, kv::render::testing::CreateRecordedDirect3D));
        if (!app.drawcore || app.drawcore->Init() != 1 || app.drawcore->SetDisplayMode(800, 600, 32, 0, 0, 7) != 1)
            return;
        app.engineServices.Reset(new kv::CEngineServices(app.drawcore.Get(), app.system.Get()));
        app.camera.Reset(new kv::CCamera(nullptr));
        kv::SViewport viewport{0, 0, 800, 600, 0};
        app.camera->SetViewport(viewport);
        app.camera->SetFov(45.0f);
        app.camera->SetClip(1.0f, 1000.0f);
        m_running = app.config.Get() != nullptr;
    }
    ~CRecordedEngine()
    {
        CApplication& app = Application();
        app.camera.Reset();
        if (app.engineServices) {
            app.engineServices->ClearTextures();
            app.engineServices->ClearMeshes();
            app.engineServices.Reset();
        }
        if (IDrawcore* kernel = app.drawcore.Detach()) {
            kernel->Shutdown();
            while (kernel->Release() > 0) {
            }
        }
        app.config.Reset();
        app.fileSystem.Reset();
        app.memory.Reset();
        m_front.reset();
        app.system.Reset();
        kv::render::testing::CurrentRecorder().reset();
        kv::files::SetCurrentFolder(m_previousFolder.c_str());
    }
    bool IsRunning() const { return m_running; }
    kv::gfx9::Recorder& Recorder() { return *m_recorder; }

private:
    kv::test::CStagedCore m_core;
    std::unique_ptr<kv::test::CFakeSystem> m_front;
    std::shared_ptr<kv::gfx9::Recorder> m_recorder = std::make_shared<kv::gfx9::Recorder>();
    std::string m_previousFolder;
    bool m_running = false;
};

void BM_PlaySceneEngineTimeOnRecordingDevice(benchmark::State& state)
{
    CRecordedEngine engine;
    if (!engine.IsRunning()) {
        state.SkipWithError("no engine on the recording device");
        return;
    }
    CApplication& app = Application();
    auto* game = new CGame(app.fileSystem.Get());
    LoadFigures(game->scene);
    uint32_t width = 0, height = 0;
    if (!PlayLargestLevel(*game, &width, &height)) {
        state.SkipWithError("no hard collection");
        delete game;
        return;
    }
    // A star field at rest, so that two frames in a row are the same.
    auto frame = [&](float frameTime) {
        app.frameTime = frameTime;
        app.drawcore->BeginFrame();
        app.drawcore->SetTransform(TRANSFORM_VIEW, app.camera->GetView());
        app.drawcore->SetTransform(TRANSFORM_PROJECTION, app.camera->GetProjection());
        RenderScene(*game);
        app.drawcore->EndFrame();
        app.drawcore->Present();
    };
    engine.Recorder().Clear();
    frame(0.0f);
    const double firstFrameCalls = double(engine.Recorder().callCount);
    engine.Recorder().Clear();
    frame(0.0f);
    const double secondFrameCalls = double(engine.Recorder().callCount);
    engine.Recorder().Clear();
    uint64_t frames = 0;
    for (auto _ : state) {
        frame(FRAME_TIME);
        ++frames;
    }
    state.counters["device_calls_first_frame"] = firstFrameCalls;
    state.counters["device_calls_second_frame"] = secondFrameCalls;
    state.counters["device_calls_per_frame"] = double(engine.Recorder().callCount) / double(frames ? frames : 1);
    Counters(state, *game, width, height);
    delete game;
}
BENCHMARK(BM_PlaySceneEngineTimeOnRecordingDevice)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
