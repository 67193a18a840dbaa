#include <gtest/gtest.h>

#include <SDL.h>

#include <vector>

#include "core/memory.h"
#include "core/system.h"
#include "kv/IInput.h"
#include "kv/ISystem.h"
#include "kv/InputEvent.h"
#include "platform/dinput/sdl/sdl_direct_input.h"
#include "plugins/input/input_system.h"
#include "plugins/input/key_table.h"
#include "plugins/input/tests/collecting_handler.h"

namespace {

// The input system on the SDL layer, with an offscreen window; events are
// injected into SDL's queue as a window system would deliver them.
class SdlInputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        liveBlocks = kv::core::StaticMemory().GetLiveBlocks();
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        window = SDL_CreateWindow("input", 0, 0, 64, 64, SDL_WINDOW_HIDDEN);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        windowId = SDL_GetWindowID(window);
        system = kv::core::CSystem::Create(2);
        input = kv::input::CInputSystem::Create(system);
        ASSERT_NE(input, nullptr);
        ASSERT_EQ(input->Init(windowId, 0), 0);
        input->SetAcquired(true);
        input->RegisterHandler(&collector, false);
    }
    void TearDown() override
    {
        if (input) {
            input->UnregisterHandler(&collector);
            EXPECT_EQ(input->Release(), 0);
        }
        if (system) {
            EXPECT_EQ(system->Release(), 0);
        }
        SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        EXPECT_EQ(kv::core::StaticMemory().GetLiveBlocks(), liveBlocks);
    }

    void Push(SDL_Event event)
    {
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }
    SDL_Event Key(SDL_Scancode scancode, bool down)
    {
        SDL_Event event{};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.windowID = windowId;
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.scancode = scancode;
        return event;
    }
    SDL_Event MouseButton(Uint8 button, bool down)
    {
        SDL_Event event{};
        event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        event.button.windowID = windowId;
        event.button.button = button;
        event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        return event;
    }
    SDL_Event Focus(Uint8 change)
    {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.windowID = windowId;
        event.window.event = change;
        return event;
    }
    std::vector<SInputEvent> Frame()
    {
        collector.events.clear();
        input->Update();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        return collector.events;
    }

    SDL_Window* window = nullptr;
    Uint32 windowId = 0;
    ISystem* system = nullptr;
    IInput* input = nullptr;
    kv::input::test::CollectingHandler collector;
    int32_t liveBlocks = 0;
};

} // namespace

TEST_F(SdlInputTest, InjectedKeysArriveAsKeyCodesWithCharacters)
{
    Push(Key(SDL_SCANCODE_LSHIFT, true));
    Push(Key(SDL_SCANCODE_A, true));
    auto events = Frame();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(+events[0].value, KEY_A); // walked by scan code: A (0x1E) before Shift (0x2A)
    EXPECT_EQ(+events[0].character, u'a');
    EXPECT_EQ(+events[0].deviceIndex, 1u);
    EXPECT_EQ(+events[1].value, KEY_LSHIFT);
    EXPECT_EQ(+events[1].modifiers, MOD_LSHIFT);
    events = Frame();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(+events[0].character, u'A');
    Push(Key(SDL_SCANCODE_A, false));
    Push(Key(SDL_SCANCODE_LSHIFT, false));
    events = Frame();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(+events[0].type, EVENT_RELEASED);
    EXPECT_EQ(+events[1].type, EVENT_RELEASED);
    EXPECT_EQ(+events[1].modifiers, 0);
}

TEST_F(SdlInputTest, MouseButtonAndWheelArriveOnDeviceZero)
{
    Push(MouseButton(SDL_BUTTON_RIGHT, true));
    SDL_Event event{};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.windowID = windowId;
    event.wheel.y = -1;
    Push(event);
    const auto events = Frame();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(+events[0].deviceIndex, 0u);
    EXPECT_EQ(+events[0].type, EVENT_AXIS_Z_DEC);
    EXPECT_EQ(+events[0].value, -120);
    EXPECT_EQ(+events[1].type, EVENT_PRESSED);
    EXPECT_EQ(+events[1].value, BUTTON_0 + 1);
}

TEST_F(SdlInputTest, AClickOrKeyStrokeWithinOneFrameIsPressedInItAndReleasedInTheNext)
{
    const struct {
        const char* name;
        SDL_Event down, up;
        uint32_t device;
        int32_t code;
    } cases[] = {
        {"click", MouseButton(SDL_BUTTON_LEFT, true), MouseButton(SDL_BUTTON_LEFT, false), 0, BUTTON_0},
        {"key stroke", Key(SDL_SCANCODE_P, true), Key(SDL_SCANCODE_P, false), 1, KEY_P},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Push(c.down);
        Push(c.up);
        auto events = Frame();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(+events[0].type, EVENT_PRESSED);
        EXPECT_EQ(+events[0].value, c.code);
        EXPECT_EQ(+events[0].deviceIndex, c.device);
        events = Frame();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(+events[0].type, EVENT_RELEASED);
        EXPECT_EQ(+events[0].value, c.code);
        EXPECT_TRUE(Frame().empty());
    }
}

TEST_F(SdlInputTest, LosingFocusUnacquiresUntilTheWindowIsActiveAgain)
{
    Push(Focus(SDL_WINDOWEVENT_FOCUS_LOST));
    Push(Key(SDL_SCANCODE_ESCAPE, true));
    EXPECT_TRUE(Frame().empty());
    Push(Focus(SDL_WINDOWEVENT_FOCUS_GAINED));
    const auto events = Frame();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(+events[0].value, KEY_ESCAPE);
    Push(Key(SDL_SCANCODE_ESCAPE, false));
    Frame();
}

// Every key the table gives a scan code must come from some SDL scancode, or
// that key could never be pressed on this platform.
TEST(SdlKeyTable, EveryKeyWithAScanCodeHasAnSdlScancode)
{
    const SKeyTableEntry* table = kv::input::KeyTable();
    for (int32_t code = 0; code < KEY_COUNT; ++code) {
        const uint32_t scanCode = table[code].scanCode;
        if (scanCode == 0)
            continue;
        const int32_t sdl = kv::dinput::sdl::SdlFromScanCode(uint8_t(scanCode));
        EXPECT_NE(sdl, SDL_SCANCODE_UNKNOWN) << table[code].name;
        EXPECT_EQ(kv::dinput::sdl::ScanCodeFromSdl(sdl), scanCode) << table[code].name;
    }
}
