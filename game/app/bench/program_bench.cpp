// The program's start-up to its first presented frame, and one pass of the
// main loop with an empty scene against a bare SDL2 + OpenGL loop that only
// clears and presents, in the same run and the same 800 x 600 window size.
//
// Run headless: SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy KV_HEADLESS=1

#include <benchmark/benchmark.h>

#include <cstdio>

#include "game/state/application.h"
#include "game/app/main_loop.h"
#include "game/app/startup.h"
#include "game/state/game.h"
#include "kv/IMemory.h"
#include "platform/files/files.h"
#include "platform/window/testing/plain_gl_loop.h"
#include "platform/window/window.h"

namespace {

using namespace kv::game;

bool EnterGameFolder(CApplication& app)
{
    app.programFolder = KV_GAME_DIR;
    return kv::files::SetCurrentFolder(KV_GAME_DIR) && kv::window::InitVideo();
}

void StopEverything(CApplication& app)
{
    StopGame(app);
    EndProgram(app);
    // The next start makes its own window; this one goes without a quit
    // message, as in a restart.
    app.restartRequest = true;
    kv::window::DestroyWindow(app.window);
    kv::window::FreeDestroyedWindows();
    app.window = 0;
    app.restartRequest = false;
}

void StartUpToFirstPresentedFrame(benchmark::State& state)
{
    CApplication& app = Application();
    if (!EnterGameFolder(app)) {
        state.SkipWithError("no game folder or no video");
        return;
    }
    bool restartFailed = false;
    for (auto _ : state) {
        if (!InitEngine(app) || !StartGame(app) || !RunPass(app, &restartFailed)) {
            state.SkipWithError("the game did not start");
            break;
        }
        state.PauseTiming();
        StopEverything(app);
        state.ResumeTiming();
    }
    kv::window::ShutdownVideo();
}
BENCHMARK(StartUpToFirstPresentedFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// Passes of the loop: with an empty scene (a menu mode with no screen, so
// neither the scene nor the widgets draw anything) or on the main menu.
void MainLoopPasses(benchmark::State& state, bool emptyScene)
{
    CApplication& app = Application();
    if (!EnterGameFolder(app) || !InitEngine(app) || !StartGame(app)) {
        state.SkipWithError("the game did not start");
        return;
    }
    if (emptyScene) {
        app.game->mode = GameMode::Menus;
        app.game->screens.currentScreen = ScreenId::None;
        app.game->screens.requestedScreen = ScreenId::Unset;
    }
    bool restartFailed = false;
    for (auto _ : state) {
        if (!RunPass(app, &restartFailed)) {
            state.SkipWithError("the loop ended");
            break;
        }
    }
    StopEverything(app);
    kv::window::ShutdownVideo();
}

void MainLoopPassWithEmptyScene(benchmark::State& state)
{
    MainLoopPasses(state, true);
}
BENCHMARK(MainLoopPassWithEmptyScene)->Unit(benchmark::kMicrosecond);

void MainLoopPassOnTheMainMenu(benchmark::State& state)
{
    MainLoopPasses(state, false);
}
BENCHMARK(MainLoopPassOnTheMainMenu)->Unit(benchmark::kMicrosecond);

void PlainSdlGlClearAndPresent(benchmark::State& state)
{
    kv::window::test::CPlainGlLoop loop;
    if (!loop.Open(800, 600)) {
        state.SkipWithError("no OpenGL window");
        return;
    }
    for (auto _ : state)
        loop.Frame();
}
BENCHMARK(PlainSdlGlClearAndPresent)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
