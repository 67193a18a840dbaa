// The engine started from a copy of the game folder in this process, as the
// program starts it: a run of frames gives every memory block back, and a
// restart writes the settings and brings the engine back with a new window
// and game object at the same memory level.

#include <gtest/gtest.h>

#include <string>

#include "game/app/application.h"
#include "game/app/main_loop.h"
#include "game/app/startup.h"
#include "game/app/tests/staged_game.h"
#include "kv/IMemory.h"
#include "platform/files/files.h"
#include "platform/os/os.h"
#include "platform/window/window.h"

namespace kv::game::test {
namespace {

class EngineRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        previousFolder = files::CurrentFolder();
        ASSERT_TRUE(files::SetCurrentFolder(game.Home().c_str()));
        app.programFolder = game.Home();
        ASSERT_TRUE(window::InitVideo());
        ASSERT_EQ(InitEngine(app), 1);
        memory = app.memory;
        ASSERT_NE(memory, nullptr);
    }
    void TearDown() override
    {
        app.displayModes.Clear();
        ShutdownEngine(app);
        window::ShutdownVideo();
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
    // What the program's application object frees at exit.
    memory->FreeRef(reinterpret_cast<void**>(&app.settings.musicFolder));
    app.displayModes.Clear();
    ShutdownEngine(app);
    // The manager outlives the system object; nothing may still be in use.
    EXPECT_EQ(memory->GetUsedMemory(), 0u);
}

TEST_F(EngineRunTest, FrameRateSampleStartsAtTheStartTime)
{
    ASSERT_EQ(StartGame(app), 1);
    EXPECT_EQ(app.sampleTime, app.previousTime);
    EXPECT_EQ(app.currentTime, app.previousTime);
    EXPECT_EQ(app.frameTime, 1.0f);
    app.frameCounter = 0;
    EXPECT_TRUE(RunPasses(100));
    // The hundredth pass took a sample over a real stretch of time.
    EXPECT_EQ(app.frameCounter, 0);
    EXPECT_GT(app.frameRate, 0.0f);
    EXPECT_LT(app.frameRate, 1.0e6f);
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
    ASSERT_NE(app.drawcore, nullptr);
    memory = app.memory;
    // The settings were written before the engine went down and read again.
    EXPECT_NE(game.ReadText("Data/config.txt").find("<FXVolume value=\"77\""), std::string::npos);
    EXPECT_EQ(app.settings.effectVolume, 77);

    ASSERT_TRUE(RunPasses(4));
    EXPECT_EQ(memory->GetUsedMemory(), levelBefore);
    StopGame(app);
    os::ClearManualClock();
    app.frameStep = 0;
}

} // namespace
} // namespace kv::game::test
