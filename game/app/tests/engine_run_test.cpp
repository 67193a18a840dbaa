// The engine started from a copy of the game folder in this process, as the
// program starts it: a run of frames gives every memory block back, and a
// restart writes the settings and brings the engine back with a new window
// and game object at the same memory level.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/state/application.h"
#include "game/app/main_loop.h"
#include "game/app/startup.h"
#include "game/app/tests/staged_game.h"
#include "game/state/game.h"
#include "game/widgets/widget_desktop.h"
#include "engine/services/engine_services.h"
#include "kv/IGui.h"
#include "kv/IImage.h"
#include "platform/gfx9/tests/golden.h"
#include "kv/IMemory.h"
#include "kv/ISystem.h"
#include "kv/InputEvent.h"
#include "platform/files/files.h"
#include "platform/os/os.h"
#include "platform/window/window.h"

namespace kv::game::test {
namespace {

std::vector<std::string> s_log;

void CaptureLog(const char* text, int32_t)
{
    s_log.emplace_back(text);
}

// The same lines from every system object the program makes, as the log
// file takes them: an engine restart makes a new one.
struct SCaptureListener final : ILogListener {
    void OnLog(const char* text) override { s_log.emplace_back(text); }
} s_listener;

constexpr int32_t FRAME_MS = 16;

class EngineRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        previousFolder = files::CurrentFolder();
        ASSERT_TRUE(files::SetCurrentFolder(game.Home().c_str()));
        app.programFolder = game.Home();
        // The fixed frame time of KV_FRAME_MS, so that every run takes the
        // same steps.
        app.frameStep = FRAME_MS;
        // The frame counter and rate go on across engine starts; each test
        // starts them afresh.
        app.frameCounter = 0;
        app.frameRate = 0;
        os::SetManualClock(100000);
        ASSERT_TRUE(window::InitVideo());
        ASSERT_EQ(InitEngine(app), 1);
        memory = app.memory.Get();
        ASSERT_NE(memory, nullptr);
    }
    void TearDown() override
    {
        EndProgram(app);
        window::ShutdownVideo();
        os::ClearManualClock();
        app.frameStep = 0;
        files::SetCurrentFolder(previousFolder.c_str());
    }

    // Passes of the loop; false when the loop ended early.
    bool RunPasses(int count)
    {
        bool restartFailed = false;
        for (int i = 0; i < count; ++i) {
            if (!RunPass(app, &restartFailed))
                return false;
        }
        return true;
    }

    CStagedGameCopy game;
    std::string previousFolder;
    CApplication& app = Application();
    IMemory* memory = nullptr;
};

TEST_F(EngineRunTest, RunOfFramesGivesEveryMemoryBlockBackAtShutdown)
{
    ASSERT_EQ(StartGame(app), 1);
    EXPECT_TRUE(app.running);
    EXPECT_FALSE(app.inactive);
    EXPECT_TRUE(RunPasses(10));
    StopGame(app);
    EndProgram(app);
    // The manager outlives the system object; nothing may still be in use.
    EXPECT_EQ(memory->GetUsedMemory(), 0u);
}

TEST_F(EngineRunTest, FrameRateSampleStartsAtTheStartTime)
{
    ASSERT_EQ(StartGame(app), 1);
    EXPECT_EQ(app.sampleTime, app.previousTime);
    EXPECT_EQ(app.currentTime, app.previousTime);
    EXPECT_EQ(app.frameTime, 1.0f);
    EXPECT_TRUE(RunPasses(100));
    // The hundredth pass took its sample before its own time was read: the
    // first sample spans the 99 frame times since the start.
    EXPECT_EQ(app.frameCounter, 0);
    EXPECT_FLOAT_EQ(app.frameRate, 100.0f / (99 * FRAME_MS * 0.001f));
    EXPECT_FLOAT_EQ(app.frameTime, 0.016f);
    StopGame(app);
}

TEST_F(EngineRunTest, RestartWritesTheSettingsAndBringsTheEngineBackAtTheSameMemoryLevel)
{
    // Frames of a fixed time: the star field's storage follows how many
    // stars pass the viewer in a frame, which a loaded machine would change.
    app.frameStep = 20;
    os::SetManualClock(0);
    app.timerFunction = &os::Milliseconds;
    ASSERT_EQ(StartGame(app), 1);
    ASSERT_TRUE(RunPasses(5));
    const uint32_t levelBefore = memory->GetUsedMemory();
    const uint32_t windowBefore = app.window;

    app.settings.effectVolume = 77;
    app.restartRequest = true;
    ASSERT_TRUE(RunPasses(1));
    EXPECT_FALSE(app.restartRequest);
    EXPECT_TRUE(app.running);
    EXPECT_NE(app.window, windowBefore);
    EXPECT_TRUE(window::IsWindow(app.window));
    EXPECT_FALSE(window::IsWindow(windowBefore));
    ASSERT_NE(app.game, nullptr);
    ASSERT_NE(app.drawcore.Get(), nullptr);
    memory = app.memory.Get();
    // The settings were written before the engine went down and read again.
    EXPECT_NE(game.ReadText("Data/config.txt").find("<FXVolume value=\"77\""), std::string::npos);
    EXPECT_EQ(app.settings.effectVolume, 77);

    ASSERT_TRUE(RunPasses(4));
    EXPECT_EQ(memory->GetUsedMemory(), levelBefore);
    StopGame(app);
    os::ClearManualClock();
    app.frameStep = 0;
}

// A first start finds no progress file, which is no fault: neither the
// start nor its first frames, which scan the collections, log a line that
// says something could not be done.
TEST_F(EngineRunTest, AFreshStartLogsNoFault)
{
    s_log.clear();
    app.system->AddLogCallback(CaptureLog, 0);
    ASSERT_EQ(StartGame(app), 1);
    ASSERT_TRUE(RunPasses(3));
    app.system->RemoveLogCallback(CaptureLog, 0);
    ASSERT_GT(app.game->board.collectionList.GetCount(), 0u);
    for (const std::string& line : s_log) {
        EXPECT_EQ(line.find("could not"), std::string::npos) << line;
        EXPECT_EQ(line.find("left out"), std::string::npos) << line;
    }
    StopGame(app);
}

// Without Data/config.txt the start says so once; a restart, which keeps the
// settings of the run, does not say it again.
TEST_F(EngineRunTest, AMissingSettingsFileIsSaidAtTheStartOnly)
{
    const auto linesWith = [](const std::string& part) {
        std::vector<std::string> found;
        for (const std::string& line : s_log)
            if (line.find(part) != std::string::npos)
                found.push_back(line);
        return found;
    };
    game.Remove("Data/config.txt");
    s_log.clear();
    app.logListener = &s_listener;
    app.system->AddLogListener(&s_listener);
    ASSERT_EQ(StartGame(app), 1);
    ASSERT_TRUE(RunPasses(1));
    const std::vector<std::string> told = {"The settings file \"" + game.At("Data/config.txt") +
                                           "\" is missing; the game runs with the default settings, and the next "
                                           "\"bash tools/play.sh\" puts the shipped file back."};
    EXPECT_EQ(linesWith("The settings file"), told);
    app.restartRequest = true;
    EXPECT_TRUE(RunPasses(2));
    EXPECT_FALSE(app.restartRequest);
    EXPECT_EQ(linesWith("The settings file"), told);
    EXPECT_EQ(linesWith("The settings could not be saved").size(), 1u);
    app.system->RemoveLogListener(&s_listener);
    app.logListener = nullptr;
    StopGame(app);
}

TEST_F(EngineRunTest, FrameRateTextIsDrawnAtTheTopLeftOverAnEmptyScene)
{
    ASSERT_EQ(StartGame(app), 1);
    // A menu mode without a screen: neither the scene nor the widgets draw.
    app.game->mode = GameMode::Menus;
    app.game->screens.currentScreen = ScreenId::None;
    app.game->screens.requestedScreen = ScreenId::Unset;
    app.settings.flags |= APP_FLAG_SHOW_FRAME_RATE;
    // The GUI module's cursor would cover the text's corner.
    if (app.gui)
        app.gui->SetCursorVisible(0);
    const std::string capture = game.At("capture");
    std::filesystem::create_directories(capture);
    setenv("KV_CAPTURE", capture.c_str(), 1);
    // The first frame shows the frame rate before any sample (0) and the
    // frame time before the first pass (1 second).
    const bool ran = RunPasses(1);
    unsetenv("KV_CAPTURE");
    ASSERT_TRUE(ran);
    IImage* frame = app.engineServices->LoadImage((capture + "/frame00000.png").c_str());
    ASSERT_NE(frame, nullptr);
    const uint32_t width = frame->GetWidth(), height = frame->GetHeight();
    const auto* first = static_cast<const uint32_t*>(frame->GetMip(0));
    const std::vector<uint32_t> pixels(first, first + size_t(width) * height);
    frame->Release();
    // The text's corner of the 800 x 600 frame.
    std::vector<uint32_t> corner;
    for (uint32_t y = 0; y < 32; ++y)
        corner.insert(corner.end(), pixels.begin() + y * width, pixels.begin() + y * width + 160);
    EXPECT_TRUE(gfx9::testing::MatchesGolden(KV_APP_GOLDEN_DIR "/frame_rate_text.png", corner, 160, 32));
    uint32_t lit = 0;
    for (size_t i = 32 * width; i < pixels.size(); ++i)
        lit += (pixels[i] & 0xFFFFFF) != 0;
    EXPECT_EQ(lit, 0u) << "nothing but the text is drawn";
    app.settings.flags &= ~APP_FLAG_SHOW_FRAME_RATE;
    StopGame(app);
}

TEST_F(EngineRunTest, ReplayPlaysFromTheFirstFrameInsteadOfTheDevices)
{
    const std::string replay = game.At("keys.rec");
    const std::vector<uint8_t> bytes =
        InputRecordFile({{2, EVENT_PRESSED, KEY_SPACE}, {4, EVENT_RELEASED, KEY_SPACE}});
    std::ofstream(replay, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                  std::streamsize(bytes.size()));
    app.replayPath = replay;
    s_log.clear();
    app.system->AddLogCallback(CaptureLog, 0);
    ASSERT_EQ(StartGame(app), 1);
    auto playbackEnded = [] {
        for (const std::string& line : s_log) {
            if (line == "Input: Playback end")
                return true;
        }
        return false;
    };
    // The last recorded event is in the input system's fourth update.
    ASSERT_TRUE(RunPasses(3));
    EXPECT_FALSE(playbackEnded());
    ASSERT_TRUE(RunPasses(1));
    EXPECT_TRUE(playbackEnded());
    app.system->RemoveLogCallback(CaptureLog, 0);
    app.replayPath.clear();
    StopGame(app);
}

TEST_F(EngineRunTest, TheWidgetPointerIsTheCursorTheGuiDraws)
{
    // Moves past every edge of the 800 x 600 screen and back, one per frame,
    // through the input system to both of its pointer handlers.
    const struct {
        uint32_t type;
        int32_t amount;
    } moves[] = {
        {EVENT_AXIS_X_INC, 3000}, {EVENT_AXIS_Y_INC, 2500}, {EVENT_AXIS_X_DEC, -205}, {EVENT_AXIS_Y_DEC, -372},
        {EVENT_AXIS_X_DEC, -5000}, {EVENT_AXIS_Y_DEC, -5000}, {EVENT_AXIS_X_INC, 17}, {EVENT_AXIS_Y_INC, 9},
    };
    std::vector<SRecordedKey> events;
    for (uint32_t i = 0; i < std::size(moves); ++i)
        events.push_back({i + 2, moves[i].type, moves[i].amount});
    const std::string replay = game.At("moves.rec");
    const std::vector<uint8_t> bytes = InputRecordFile(events);
    std::ofstream(replay, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                  std::streamsize(bytes.size()));
    app.replayPath = replay;
    ASSERT_EQ(StartGame(app), 1);
    ASSERT_NE(app.gui.Get(), nullptr);
    ASSERT_TRUE(RunPasses(1));
    for (const auto& move : moves) {
        ASSERT_TRUE(RunPasses(1));
        int32_t x = -1, y = -1;
        app.gui->GetMousePos(&x, &y);
        EXPECT_EQ(int32_t(app.desktop->GetCursorX()), x) << move.amount;
        EXPECT_EQ(int32_t(app.desktop->GetCursorY()), y) << move.amount;
    }
    int32_t x = -1, y = -1;
    app.gui->GetMousePos(&x, &y);
    EXPECT_EQ(x, 17);
    EXPECT_EQ(y, 9);
    app.replayPath.clear();
    StopGame(app);
}

} // namespace
} // namespace kv::game::test
