#include "game/app/main_loop.h"

#include <cstdio>
#include <string>

#include "engine/draw2d/batch2d.h"
#include "engine/draw2d/font.h"
#include "engine/scene/camera.h"
#include "engine/services/engine_services.h"
#include "game/play/mode.h"
#include "game/state/application.h"
#include "game/scene/level_scene.h"
#include "game/screens/screens.h"
#include "game/app/main_window.h"
#include "game/app/startup.h"
#include "game/state/game.h"
#include "game/sound/sound_manager.h"
#include "game/widgets/widget_desktop.h"
#include "kv/IDrawcore.h"
#include "kv/IFileSystem.h"
#include "kv/IInput.h"
#include "kv/IStream.h"
#include "kv/ISystem.h"
#include "kv/Ref.h"
#include "platform/os/os.h"

namespace kv::game {
namespace {

constexpr const char* TEXT_BASE = "Gui/TextEnglish.xml";

// The largest input record file a replay reads: 16 MiB, about 1.4 million
// records of 12 bytes, a day of recording at 16 events every second without
// a pause, more than a player's keys and pointer give in a day. The input
// system reads the whole file before the first frame and holds each record
// in a block of its own, over ten times the record's size: a file at this
// bound takes some 200 MB and six seconds, where one of a gigabyte took
// gigabytes and minutes.
constexpr int32_t MAX_RECORD_FILE_BYTES = 16 << 20;

// The settings of this engine start, in a screen mode the display can show.
// Only the game's start tells of a settings file it cannot use: a restart
// keeps the values of this run, which the options' OK has told could not be
// saved.
void ReadSettings(CApplication& app, bool atStart)
{
    ReadConfig(app.settings, app.fileSystem.Get(), app.config.Get(), atStart ? app.system.Get() : nullptr);
    FitScreenMode(app.settings, app.displayModes.GetData(), app.displayModes.GetCount(), app.system.Get());
}

void CreateGameObject(CApplication& app)
{
    app.game.reset(new CGame(app.fileSystem.Get()));
}

// The input record of --replay, played from the first frame on: the input
// system has not been updated yet. A record that does not open or that the
// input system refuses ends the start: a run meant to be driven by it would
// otherwise wait for input forever.
bool LoadReplay(CApplication& app)
{
    if (app.replayPath.empty() || !app.input)
        return true;
    const CRef<IStream> stream(app.fileSystem->OpenFile(app.replayPath.c_str(), OPEN_READ, 0, CACHE_BYPASS));
    if (!stream) {
        fprintf(stderr, "Replay: %s does not open.\n", app.replayPath.c_str());
        return false;
    }
    // A size the 32-bit counts cannot hold reads as -1, never as its low bits.
    const int32_t size = stream->GetSize();
    if (size < 0 || size > MAX_RECORD_FILE_BYTES) {
        fprintf(stderr, "Replay: %s is larger than an input record file can be (%d bytes, a day of recording).\n",
                app.replayPath.c_str(), MAX_RECORD_FILE_BYTES);
        return false;
    }
    if (app.input->LoadRecording(stream.Get()) != RESULT_OK) {
        fprintf(stderr, "Replay: %s is not an input record file.\n", app.replayPath.c_str());
        return false;
    }
    return true;
}

// Every frame draws over a back buffer cleared after the previous frame's
// present. The first frame after a display mode is set has no previous
// frame, and a new back buffer holds undefined pixels (on Direct3D as on
// OpenGL), so it is cleared once before the first frame too.
void ClearBackBuffer(CApplication& app)
{
    app.drawcore->Clear(CLEAR_TARGET | CLEAR_DEPTH | CLEAR_STENCIL, 0xFF000000, 1.0f, 0);
}

// Steps 4 and 5 of a start: what the widgets and the GUI module are clipped
// to, matrices until the camera's replace them, and the clock.
void BeginRunning(CApplication& app)
{
    app.running = true;
    app.inactive = false;
    const float width = float(app.settings.width);
    const float height = float(app.settings.height);
    app.projection.SetPerspective(45.0f, width / height, 1.0f, 10000.0f);
    app.view.SetObjectFacing(CVector3(0.0f, -10.0f, 500.0f), CVector3(0.0f, 0.0f, 1.0f), CVector3(0.0f, 1.0f, 0.0f));
    app.clipRect[0] = 0.0f;
    app.clipRect[1] = 0.0f;
    app.clipRect[2] = width;
    app.clipRect[3] = height;
    // The frame-rate sample and the current time start at the start time
    // too, so the first sample measures from here.
    const uint32_t now = uint32_t(app.timerFunction());
    app.previousTime = now;
    app.sampleTime = now;
    app.currentTime = now;
    app.frameTime = 1.0f;
    ClearBackBuffer(app);
}

void DrawFrameRate(CApplication& app)
{
    char text[64];
    STextParams params{};
    params.topColor = 0xFFFFFFFF;
    params.bottomColor = 0xFFFFFFFF;
    snprintf(text, sizeof(text), "FPS : %5.2f", double(app.frameRate));
    app.font->DrawText(text, params, *app.batch);
    snprintf(text, sizeof(text), "Delta Time : %2.4f", double(app.frameTime));
    params.y = 12;
    app.font->DrawText(text, params, *app.batch);
}

void UpdateTiming(CApplication& app)
{
    if (++app.frameCounter == 100) {
        app.frameCounter = 0;
        if (app.currentTime != app.sampleTime)
            app.frameRate = 100.0f / (float(app.currentTime - app.sampleTime) * 0.001f);
        app.sampleTime = app.currentTime;
    }
    if (app.frameStep)
        os::AdvanceManualClock(app.frameStep);
    const uint32_t now = uint32_t(app.timerFunction());
    app.currentTime = now;
    app.frameTime = float(uint32_t(now - app.previousTime)) * 0.001f;
    app.previousTime = now;
}

// A main menu or in-game screen whose file did not load, or that lacks a
// control the game relies on, would hold the player in a window with stars
// and no menu, no word and no key that gets out (and a headless replay
// would never end): the run ends as a start that fails does, with the file
// and why in the box.
bool ShowsNeededScreen(CGame& game)
{
    const SScreenState& screens = game.screens;
    if (!IsScreenNeeded(screens.currentScreen) || (screens.dialog && screens.loadFailure.empty()))
        return true;
    // A file that did not load said so as it was read; one that lacks a
    // control says so here.
    if (CApplication& app = Application(); screens.dialog && app.system)
        app.system->Log("%s.", screens.loadFailure.c_str());
    ShowSeriousError((screens.loadFailure + "; the game cannot go on without it.").c_str());
    return false;
}

} // namespace

int32_t StartGame(CApplication& app)
{
    ReadSettings(app, true);
    if (!LoadScreenShader(app) ||
        !RecreateWindow(app, app.settings.width, app.settings.height, app.settings.fullscreen)) {
        StopGame(app);
        return 0;
    }
    CreateGameObject(app);
    if (!InitInputGuiSound(app)) {
        StopGame(app);
        return 0;
    }
    CreateCamera(app);
    app.engineServices->LoadTextBase(TEXT_BASE);
    if (!LoadReplay(app)) {
        StopGame(app);
        return 0;
    }
    BeginRunning(app);
    return 1;
}

void RunFrame(CApplication& app)
{
    app.desktop->Update(app.frameTime);
    UpdateGui(app);
    if (app.sound)
        app.sound->ReapChannels();

    if (app.drawcore->BeginFrame()) {
        app.view = *app.camera->GetView();
        app.projection = *app.camera->GetProjection();
        app.drawcore->SetTransform(TRANSFORM_VIEW, &app.view);
        app.drawcore->SetTransform(TRANSFORM_PROJECTION, &app.projection);
        RenderScene(*app.game);
        app.desktop->RenderAll(app.clipRect);
        app.batch->Flush(0);
        RenderGui(app);
        if ((app.settings.flags & APP_FLAG_SHOW_FRAME_RATE) && app.font)
            DrawFrameRate(app);
        app.batch->Flush(0);
        app.drawcore->EndFrame();
        app.drawcore->Present();
        ClearBackBuffer(app);
    }

    app.input->Update();
    app.running = GameTick(*app.game);
}

bool RunPass(CApplication& app, bool* failed)
{
    *failed = false;
    if (!PumpMessages(app) && !app.restartRequest)
        return false;
    if (app.restartRequest && !RestartEngine(app)) {
        *failed = true;
        return false;
    }
    if (!app.inactive) {
        RunFrame(app);
        if (!ShowsNeededScreen(*app.game)) {
            *failed = true;
            return false;
        }
    }
    UpdateTiming(app);
    return app.running;
}

int32_t RestartEngine(CApplication& app)
{
    WriteConfig(app.settings, app.fileSystem.Get(), app.config.Get(), app.system.Get());
    StopGame(app);
    app.displayModes.Clear();

    ShutdownEngine(app);
    if (!InitEngine(app))
        return 0;

    ReadSettings(app, false);
    if (!LoadScreenShader(app) ||
        !RecreateWindow(app, app.settings.width, app.settings.height, app.settings.fullscreen))
        return 0;
    CreateGameObject(app);
    if (!InitInputGuiSound(app))
        return 0;
    CreateCamera(app);
    app.engineServices->LoadTextBase(TEXT_BASE);

    app.restartRequest = false;
    // The old window's WM_DESTROY cleared these; the new window is shown
    // and active, and the new engine runs from its first pass on.
    app.running = true;
    app.inactive = false;
    ClearBackBuffer(app);
    return 1;
}

void StopGame(CApplication& app)
{
    if (app.engineServices)
        app.engineServices->ClearTextBase();
    ReleaseCamera(app);
    app.game.reset();
    ShutdownInputGuiSound(app);
    ReleaseScreenShader(app);
}

int32_t RunMainLoop(CApplication& app)
{
    if (!StartGame(app))
        return 0;
    bool failed = false;
    while (app.running) {
        if (!RunPass(app, &failed))
            break;
    }
    // After a failed restart this releases what the restart had made again.
    StopGame(app);
    return failed ? 0 : 1;
}

} // namespace kv::game
