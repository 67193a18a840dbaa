#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/testing/staged_core.h"
#include "kv/IFileSystem.h"
#include "kv/IInput.h"
#include "kv/ISystem.h"
#include "kv/InputEvent.h"
#include "kv/PlugIn.h"
#include "kv/Types.h"
#include "platform/files/files.h"
#include "plugins/input/tests/collecting_handler.h"

namespace {

std::vector<std::string> g_log;

void CaptureLog(const char* text, int32_t)
{
    g_log.push_back(text);
}

} // namespace

// The staged game folder as the game uses it: the core library by path, the
// input module found through the root folder that holds it.
TEST(InputModule, LoadsThroughTheCoreAndDeliversInjectedKeys)
{
    const std::string gameDir = KV_GAME_DIR;
    kv::test::CStagedCore core;
    ISystem* system = core.Start();
    ASSERT_NE(system, nullptr);
    system->AddLogCallback(CaptureLog, 0);

    auto* fileSystem = static_cast<IFileSystem*>(system->GetInterface(kv::FourCC("FSYS"), 1));
    ASSERT_NE(fileSystem, nullptr);
    EXPECT_EQ(fileSystem->AddRootFolders((gameDir + "/Plugins").c_str()), 0);
    EXPECT_NE(std::find(g_log.begin(), g_log.end(), "Successfully loaded: input, Version: 1"), g_log.end());

    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Window* window = SDL_CreateWindow("input", 0, 0, 64, 64, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();

    auto* input = static_cast<IInput*>(system->GetInterface(kv::FourCC("IINP"), 1));
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(system->GetInterface(kv::FourCC("IINP"), 1), input); // one shared object
    EXPECT_EQ(input->Release(), 1);
    EXPECT_EQ(input->Init(SDL_GetWindowID(window), 1), 0);
    input->SetAcquired(true);
    kv::input::test::CollectingHandler collector;
    EXPECT_EQ(input->RegisterHandler(&collector, true), 0);

    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.windowID = SDL_GetWindowID(window);
    event.key.state = SDL_PRESSED;
    event.key.keysym.scancode = SDL_SCANCODE_UP;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
    input->Update();
    ASSERT_EQ(collector.events.size(), 1u);
    EXPECT_EQ(+collector.events[0].type, EVENT_PRESSED);
    EXPECT_EQ(+collector.events[0].value, KEY_UP);
    EXPECT_EQ(+collector.events[0].deviceIndex, 1u);

    event.type = SDL_KEYUP;
    event.key.state = SDL_RELEASED;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
    input->Update();
    ASSERT_EQ(collector.events.size(), 2u);
    EXPECT_EQ(+collector.events[1].type, EVENT_RELEASED);
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);

    EXPECT_EQ(input->UnregisterHandler(&collector), 0);
    EXPECT_EQ(input->Release(), 0);
    fileSystem->Release();
    system->RemoveLogCallback(CaptureLog, 0);
    EXPECT_EQ(system->Release(), 0);
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    core.Close();
}

// The input module's CanBeUnloaded answers true whatever is alive: the core
// never asks, it unloads every module at its own end.
TEST(InputModule, AnswersUnloadableWhileTheInputSystemLives)
{
    const std::string gameDir = KV_GAME_DIR;
    kv::test::CStagedCore core;
    ISystem* system = core.Start();
    ASSERT_NE(system, nullptr);
    auto* fileSystem = static_cast<IFileSystem*>(system->GetInterface(kv::FourCC("FSYS"), 1));
    ASSERT_NE(fileSystem, nullptr);
    EXPECT_EQ(fileSystem->AddRootFolders((gameDir + "/Plugins").c_str()), 0);
    // The module the plug-in manager loaded, by its file: the same copy.
    kv::files::LibraryHandle library = kv::files::LoadLibrary((gameDir + "/Plugins/input.kvx").c_str());
    ASSERT_NE(library, nullptr);
    auto canBeUnloaded = reinterpret_cast<CanBeUnloadedFunction>(kv::files::GetLibraryProc(library, "CanBeUnloaded"));
    ASSERT_NE(canBeUnloaded, nullptr);
    EXPECT_EQ(canBeUnloaded(), 1);

    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    auto* input = static_cast<IInput*>(system->GetInterface(kv::FourCC("IINP"), 1));
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(canBeUnloaded(), 1);
    EXPECT_EQ(input->Release(), 0);

    kv::files::FreeLibrary(library);
    fileSystem->Release();
    EXPECT_EQ(system->Release(), 0);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    core.Close();
}
