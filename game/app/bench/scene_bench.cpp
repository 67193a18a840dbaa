// The play scene of the largest shipped level (the hard collection's level
// with the most board triangles): frames per second at 800 x 600 headless
// through the staged render module, to be read beside the render module's
// own board frame (render_frame_bench, BM_BoardFrameOnOpenGl); and the
// engine's CPU time per frame with the
// render kernel on the recording device, with the device calls of a second
// identical frame.
// Then a whole play frame (the play update, the goal boxes' turn and the
// scene, as the main loop runs them) on square boards of 13, 64, 256 and
// 1,024 cells a side, up to the largest map the level tool takes, with the
// preset camera (F1) and the camera over the keeper (F5): frames per second
// and the memory the board took, which should follow what the camera shows
// and the board's cells respectively. Last a push and its slide on the same
// boards: the time of the push, of the frame after it and of the frame the
// slide ends in, and the vertex bytes they send to the device, all of which
// should follow what the push changes.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <malloc.h>

#include "core/module_memory.h"
#include "core/testing/fake_system.h"
#include "core/testing/staged_core.h"
#include "engine/scene/camera.h"
#include "engine/services/engine_services.h"
#include "game/rules/level.h"
#include "game/state/application.h"
#include "game/rules/board.h"
#include "game/rules/collection.h"
#include "game/rules/level_source.h"
#include "game/state/game.h"
#include "game/play/play.h"
#include "game/scene/level_scene.h"
#include "game/scene/star_field.h"
#include "game/app/testing/scene_engine.h"
#include "game/play/testing/pillar_hall.h"
#include "kv/IConfig.h"
#include "kv/IDrawcore.h"
#include "kv/IFileSystem.h"
#include "kv/IMemory.h"
#include "kv/ISystem.h"
#include "platform/files/files.h"
#include "platform/gfx9/recording/recording_device.h"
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

// A walled square room of side cells: a pillar every sixth cell each way
// and a box on a goal every sixth cell between them; goals counts them.
std::vector<std::string> HallRows(uint32_t side, uint32_t* goals)
{
    std::vector<std::string> rows = kv::game::test::PillarHallRows(side, side);
    *goals = 0;
    for (const std::string& row : rows)
        *goals += uint32_t(std::count(row.begin(), row.end(), '*'));
    return rows;
}

std::string HallText(const std::vector<std::string>& rows, uint32_t goals)
{
    return kv::game::test::PillarHallSource(rows, goals, "Board", "3.5 3.5");
}

// The hall with one box off its goal (so the level is not solved) and the
// keeper a quarter of the way in.
std::string BoardSource(uint32_t side, uint32_t* goals)
{
    std::vector<std::string> rows = HallRows(side, goals);
    ++*goals;
    const uint32_t keeper = side / 4 < 2 ? 2 : side / 4;
    rows[keeper][keeper] = '@';
    rows[keeper + 1][keeper + 1] = '$';
    rows[keeper + 2][keeper + 1] = '.';
    return HallText(rows, *goals);
}

// The bytes the process's heap holds in use, the driver's included.
double HeapBytes()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks) + double(info.hblkhd);
}

void BM_PlayFrameByBoardSide(benchmark::State& state)
{
    const uint32_t side = uint32_t(state.range(0));
    const int32_t camera = int32_t(state.range(1));
    test::CSceneEngine engine;
    if (!engine.IsRunning()) {
        state.SkipWithError("no staged engine");
        return;
    }
    CGame* game = engine.NewGame(ScreenId::InGame);
    CApplication& app = Application();
    uint32_t goals = 0;
    const double before = HeapBytes();
    levels::CollectionSource source;
    std::string error;
    if (!levels::ParseSource(BoardSource(side, &goals), &source, &error)) {
        state.SkipWithError(error.c_str());
        engine.DeleteGame(game);
        return;
    }
    game->board.collection = source.collection;
    game->board.levelIndex = 0;
    BuildLevel(*game);
    game->mode = GameMode::Play;
    game->view.cameraMode = CAMERA_START;
    SetCameraPreset(game->view, CAMERA_FREE);
    SetCameraPreset(game->view, camera);
    IDrawcore* kernel = app.drawcore.Get();
    // The main loop's frame without the widgets: the play update and the
    // goal boxes' turn, then the scene under the camera's matrices.
    auto frame = [&] {
        app.frameTime = FRAME_TIME;
        UpdatePlay(*game, FRAME_TIME);
        TurnGoalMarkers(game->board, FRAME_TIME);
        if (kernel->BeginFrame() != 1)
            return;
        kernel->Clear(CLEAR_TARGET | CLEAR_DEPTH, 0xFF000000u, 1.0f, 0);
        app.view = *app.camera->GetView();
        app.projection = *app.camera->GetProjection();
        kernel->SetTransform(TRANSFORM_VIEW, &app.view);
        kernel->SetTransform(TRANSFORM_PROJECTION, &app.projection);
        RenderScene(*game);
        kernel->EndFrame();
        kernel->Present();
    };
    const double built = HeapBytes();
    frame();
    const double drawn = HeapBytes();
    uint64_t frames = 0;
    for (auto _ : state) {
        frame();
        ++frames;
    }
    state.counters["frames_per_second"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
    // The level and its meshes as built, and what the first frame added
    // (the render module's and the driver's copies of the meshes).
    state.counters["built_MB"] = (built - before) / (1024.0 * 1024.0);
    state.counters["drawn_MB"] = (drawn - built) / (1024.0 * 1024.0);
    state.counters["bytes_per_cell"] = (drawn - before) / double(side * side);
    state.counters["goal_boxes"] = double(game->board.goalMarkers.GetCount());
    Counters(state, *game, side, side);
    state.SetLabel(camera == CAMERA_FOLLOW ? "F5" : "F1");
    engine.DeleteGame(game);
}
BENCHMARK(BM_PlayFrameByBoardSide)
    ->ArgsProduct({{13, 64, 256, 1024}, {CAMERA_FREE, CAMERA_FOLLOW}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The hall with the keeper in the column a quarter of the way in, facing
// toward y - 1 as every level starts, behind a box it pushes along the column
// (no pillar or goal box stands in a column of x % 6 == 1); the box's goal
// beside the keeper. The pushes the column gives room for before the level
// is built again, at most 40.
std::string PushSource(uint32_t side, uint32_t* pushes)
{
    uint32_t goals = 0;
    std::vector<std::string> rows = HallRows(side, &goals);
    uint32_t column = side / 4;
    while (column % 6 != 1)
        ++column;
    // The source's first row is the board's last: cell y stands in row
    // side - 1 - y.
    const uint32_t keeper = std::min(side - 2, side / 4 + 42);
    rows[side - 1 - keeper][column] = '@';
    rows[side - keeper][column] = '$';
    rows[side - 1 - keeper][column + 1] = '.';
    *pushes = std::min(40u, keeper - 2);
    return HallText(rows, goals + 1);
}

// One push and the slide to its end as the main loop plays them, with the
// camera over the keeper (F5): the push itself (the keeper's step forward),
// the frame that follows it, and the longest frame after that, in which the
// slide ends and the box is put back on the board.
class CPushRun {
public:
    CPushRun(CGame& game, uint32_t side) : m_game(game)
    {
        levels::CollectionSource source;
        std::string error;
        if (!levels::ParseSource(PushSource(side, &m_pushes), &source, &error)) {
            m_error = error;
            return;
        }
        game.board.collection = source.collection;
        game.board.levelIndex = 0;
        Restart();
    }
    const std::string& Error() const { return m_error; }
    // Builds the level again when the box has reached the column's end.
    bool NeedsRestart() const { return m_done == m_pushes; }
    void Restart()
    {
        BuildLevel(m_game);
        m_game.mode = GameMode::Play;
        m_game.view.cameraMode = CAMERA_START;
        SetCameraPreset(m_game.view, CAMERA_FREE);
        SetCameraPreset(m_game.view, CAMERA_FOLLOW);
        m_done = 0;
        // The first frame uploads the whole board.
        Frame();
        Frame();
    }
    void Frame()
    {
        CApplication& app = Application();
        IDrawcore* kernel = app.drawcore.Get();
        app.frameTime = FRAME_TIME;
        UpdatePlay(m_game, FRAME_TIME);
        TurnGoalMarkers(m_game.board, FRAME_TIME);
        if (kernel->BeginFrame() != 1)
            return;
        kernel->Clear(CLEAR_TARGET | CLEAR_DEPTH, 0xFF000000u, 1.0f, 0);
        app.view = *app.camera->GetView();
        app.projection = *app.camera->GetProjection();
        kernel->SetTransform(TRANSFORM_VIEW, &app.view);
        kernel->SetTransform(TRANSFORM_PROJECTION, &app.projection);
        RenderScene(m_game);
        kernel->EndFrame();
        kernel->Present();
    }
    // False when the push did not move the box.
    bool Push()
    {
        using Clock = std::chrono::steady_clock;
        const uint32_t slides = m_game.board.slideList.GetCount();
        Clock::time_point start = Clock::now();
        StepForward(m_game);
        pushSeconds += std::chrono::duration<double>(Clock::now() - start).count();
        if (m_game.board.slideList.GetCount() == slides)
            return false;
        start = Clock::now();
        Frame();
        frameSeconds += std::chrono::duration<double>(Clock::now() - start).count();
        double longest = 0;
        for (int i = 0; i < 600 && (m_game.keeper.busy || m_game.board.slideList.GetCount() != 0); ++i) {
            start = Clock::now();
            Frame();
            longest = std::max(longest, std::chrono::duration<double>(Clock::now() - start).count());
        }
        endSeconds += longest;
        ++m_done;
        return true;
    }

    double pushSeconds = 0, frameSeconds = 0, endSeconds = 0;

private:
    CGame& m_game;
    std::string m_error;
    uint32_t m_pushes = 0;
    uint32_t m_done = 0;
};

void PushCounters(benchmark::State& state, const CPushRun& run, uint32_t side)
{
    const double pushes = double(state.iterations());
    state.counters["push_ms"] = 1000 * run.pushSeconds / pushes;
    state.counters["next_frame_ms"] = 1000 * run.frameSeconds / pushes;
    state.counters["slide_end_frame_ms"] = 1000 * run.endSeconds / pushes;
    state.counters["board_cells"] = double(side) * side;
}

// A push and its slide to its end on square boards of 13, 64, 256 and 1,024
// cells a side through the staged render module: each should cost what the
// push changes, whatever the board's size.
void BM_PushByBoardSide(benchmark::State& state)
{
    const uint32_t side = uint32_t(state.range(0));
    test::CSceneEngine engine;
    if (!engine.IsRunning()) {
        state.SkipWithError("no staged engine");
        return;
    }
    CGame* game = engine.NewGame(ScreenId::InGame);
    CPushRun run(*game, side);
    if (!run.Error().empty()) {
        state.SkipWithError(run.Error().c_str());
        engine.DeleteGame(game);
        return;
    }
    for (auto _ : state) {
        if (run.NeedsRestart()) {
            state.PauseTiming();
            run.Restart();
            state.ResumeTiming();
        }
        if (!run.Push()) {
            state.SkipWithError("the push did not move the box");
            break;
        }
    }
    PushCounters(state, run, side);
    engine.DeleteGame(game);
}
BENCHMARK(BM_PushByBoardSide)->Arg(13)->Arg(64)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same push on the render kernel over the recording device: the bytes
// of vertices the push and its slide send to the device, and the engine's
// CPU time.
void BM_PushBytesByBoardSide(benchmark::State& state)
{
    const uint32_t side = uint32_t(state.range(0));
    CRecordedEngine engine;
    if (!engine.IsRunning()) {
        state.SkipWithError("no engine on the recording device");
        return;
    }
    CApplication& app = Application();
    auto* game = new CGame(app.fileSystem.Get());
    LoadFigures(game->scene);
    CPushRun run(*game, side);
    if (!run.Error().empty()) {
        state.SkipWithError(run.Error().c_str());
        delete game;
        return;
    }
    kv::gfx9::Recorder& recorder = engine.Recorder();
    double bytes = 0;
    for (auto _ : state) {
        if (run.NeedsRestart()) {
            state.PauseTiming();
            run.Restart();
            state.ResumeTiming();
        }
        recorder.keepText = true;
        recorder.Clear();
        if (!run.Push()) {
            state.SkipWithError("the push did not move the box");
            break;
        }
        bytes += double(kv::gfx9::StaticVertexBytesLocked(recorder.calls));
        recorder.keepText = false;
        recorder.Clear();
    }
    PushCounters(state, run, side);
    state.counters["vertex_bytes_per_push"] = bytes / double(state.iterations());
    delete game;
}
BENCHMARK(BM_PushBytesByBoardSide)->Arg(13)->Arg(64)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
