#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/dinput/dinput.h"
#include "platform/dinput/sdl/sdl_direct_input.h"

using namespace kv::dinput;

namespace {

struct SEnumerated {
    uint32_t guidInstance;
    uint32_t devType;
};

int32_t Collect(const DeviceInstance* instance, void* context)
{
    static_cast<std::vector<SEnumerated>*>(context)->push_back({instance->guidInstance, instance->devType});
    return DIENUM_CONTINUE;
}

// The SDL layer on the offscreen video driver with one window; events are
// injected with SDL_PushEvent and read back as DirectInput state.
class SdlDirectInputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        window = SDL_CreateWindow("input", 0, 0, 64, 64, SDL_WINDOW_HIDDEN);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        input = CreateDirectInput();
        ASSERT_NE(input, nullptr);
        ASSERT_EQ(input->EnumDevices(DI8DEVCLASS_ALL, Collect, &devices, DIEDFL_ATTACHEDONLY), DI_OK);
        ASSERT_GE(devices.size(), 2u);
    }
    void TearDown() override
    {
        for (IDirectInputDevice8* device : opened)
            device->Release();
        if (input)
            input->Release();
        if (window)
            SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    IDirectInputDevice8* Open(uint32_t guidInstance, DataFormat format, uint32_t cooperative)
    {
        IDirectInputDevice8* device = nullptr;
        EXPECT_EQ(input->CreateDevice(guidInstance, &device), DI_OK);
        if (!device)
            return nullptr;
        opened.push_back(device);
        EXPECT_EQ(device->SetCooperativeLevel(SDL_GetWindowID(window), cooperative), DI_OK);
        EXPECT_EQ(device->SetDataFormat(format), DI_OK);
        EXPECT_GE(device->Acquire(), 0);
        return device;
    }

    void PushKey(SDL_Scancode scancode, bool down, bool repeat = false)
    {
        SDL_Event event{};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.windowID = SDL_GetWindowID(window);
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.repeat = repeat;
        event.key.keysym.scancode = scancode;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }

    SDL_Window* window = nullptr;
    IDirectInput8* input = nullptr;
    std::vector<SEnumerated> devices;
    std::vector<IDirectInputDevice8*> opened;
};

} // namespace

TEST_F(SdlDirectInputTest, MouseComesFirstThenTheKeyboard)
{
    EXPECT_EQ(devices[0].devType & 0xFF, DI8DEVTYPE_MOUSE);
    EXPECT_EQ(devices[1].devType & 0xFF, DI8DEVTYPE_KEYBOARD);
    EXPECT_TRUE(input->IsWindow(SDL_GetWindowID(window)));
    EXPECT_FALSE(input->IsWindow(SDL_GetWindowID(window) + 100));
}

TEST_F(SdlDirectInputTest, InjectedKeysSetTheirScanCodeBits)
{
    IDirectInputDevice8* keyboard = Open(devices[1].guidInstance, DataFormat::Keyboard,
                                         DISCL_NONEXCLUSIVE | DISCL_FOREGROUND);
    ASSERT_NE(keyboard, nullptr);
    struct SCase {
        SDL_Scancode sdl;
        uint8_t scanCode;
    };
    const SCase cases[] = {
        {SDL_SCANCODE_A, 0x1E},      {SDL_SCANCODE_ESCAPE, 0x01}, {SDL_SCANCODE_UP, 0xC8},
        {SDL_SCANCODE_RALT, 0xB8},   {SDL_SCANCODE_KP_ENTER, 0x9C}, {SDL_SCANCODE_NONUSBACKSLASH, 0x56},
        {SDL_SCANCODE_LSHIFT, 0x2A}, {SDL_SCANCODE_F12, 0x58},
    };
    uint8_t state[KEYBOARD_STATE_SIZE];
    for (const SCase& c : cases) {
        PushKey(c.sdl, true);
        ASSERT_EQ(keyboard->GetDeviceState(sizeof(state), state), DI_OK);
        EXPECT_EQ(state[c.scanCode], KEY_DOWN_BIT) << int(c.scanCode);
        EXPECT_EQ(std::count(state, state + KEYBOARD_STATE_SIZE, KEY_DOWN_BIT), 1);
        // A repeat neither presses nor releases.
        PushKey(c.sdl, true, true);
        PushKey(c.sdl, false);
        ASSERT_EQ(keyboard->GetDeviceState(sizeof(state), state), DI_OK);
        EXPECT_EQ(state[c.scanCode], 0);
    }
}

TEST_F(SdlDirectInputTest, UnacquiredDevicesRefuseReads)
{
    IDirectInputDevice8* keyboard = Open(devices[1].guidInstance, DataFormat::Keyboard,
                                         DISCL_NONEXCLUSIVE | DISCL_FOREGROUND);
    ASSERT_NE(keyboard, nullptr);
    uint8_t state[KEYBOARD_STATE_SIZE];
    EXPECT_EQ(keyboard->GetDeviceState(sizeof(state) - 1, state), DIERR_INVALIDPARAM);
    EXPECT_EQ(keyboard->Unacquire(), DI_OK);
    EXPECT_EQ(keyboard->GetDeviceState(sizeof(state), state), DIERR_NOTACQUIRED);
    EXPECT_EQ(keyboard->SetDataFormat(DataFormat::Mouse2), DIERR_INVALIDPARAM);
}

TEST_F(SdlDirectInputTest, MouseSumsMotionAndWheelSinceTheLastRead)
{
    IDirectInputDevice8* mouse = Open(devices[0].guidInstance, DataFormat::Mouse2,
                                      DISCL_NONEXCLUSIVE | DISCL_BACKGROUND);
    ASSERT_NE(mouse, nullptr);
    const Uint32 windowId = SDL_GetWindowID(window);
    SDL_Event event{};
    for (int32_t dx : {3, 4}) {
        event = {};
        event.type = SDL_MOUSEMOTION;
        event.motion.windowID = windowId;
        event.motion.xrel = dx;
        event.motion.yrel = -2;
        SDL_PushEvent(&event);
    }
    event = {};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.windowID = windowId;
    event.wheel.y = 1;
    event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    SDL_PushEvent(&event);
    struct SButton {
        Uint8 sdl;
        int32_t index;
    };
    const SButton buttons[] = {{SDL_BUTTON_LEFT, 0}, {SDL_BUTTON_RIGHT, 1}, {SDL_BUTTON_MIDDLE, 2},
                               {SDL_BUTTON_X1, 3}, {SDL_BUTTON_X2, 4}};
    for (const SButton& button : buttons) {
        event = {};
        event.type = SDL_MOUSEBUTTONDOWN;
        event.button.windowID = windowId;
        event.button.button = button.sdl;
        event.button.state = SDL_PRESSED;
        SDL_PushEvent(&event);
        DIMOUSESTATE2 state{};
        ASSERT_EQ(mouse->GetDeviceState(sizeof(state), &state), DI_OK);
        EXPECT_EQ(state.rgbButtons[button.index], KEY_DOWN_BIT);
        if (button.index == 0) {
            EXPECT_EQ(state.lX, 7);
            EXPECT_EQ(state.lY, -4);
            EXPECT_EQ(state.lZ, 120);
        } else {
            EXPECT_EQ(state.lX, 0);
            EXPECT_EQ(state.lZ, 0);
        }
        event.type = SDL_MOUSEBUTTONUP;
        event.button.state = SDL_RELEASED;
        SDL_PushEvent(&event);
        ASSERT_EQ(mouse->GetDeviceState(sizeof(state), &state), DI_OK);
        EXPECT_EQ(state.rgbButtons[button.index], 0);
    }
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

namespace {

// One button of a device, pressed and released by pushing the SDL events
// its device sends, and read through the device's state.
struct STappedButton {
    const char* name;
    IDirectInputDevice8* device;
    std::function<void(bool down)> push;
    std::function<bool()> read;
};

// 'v' goes down, '^' comes up, 'P' a read that sees it pressed, '-' one that
// sees it released, 'a' the device acquired again.
void ExpectTapsLatched(const STappedButton& button)
{
    const struct {
        const char* name;
        const char* steps;
    } cases[] = {
        {"a tap between two reads", "v^P-"},
        {"held over reads", "vPPP^-"},
        {"two taps between two reads", "v^v^P-"},
        {"a tap, then held", "v^PvPP^-"},
        {"released between reads after a read", "vP^-"},
        {"a press reported again while held, then released", "vPv^-"},
        {"a tap before the device is acquired again", "v^a-"},
        {"held while the device is acquired again", "vaP^-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(button.name) + ": " + c.name);
        for (const char* step = c.steps; *step; ++step) {
            switch (*step) {
            case 'v':
            case '^': button.push(*step == 'v'); break;
            case 'a':
                EXPECT_EQ(button.device->Unacquire(), DI_OK);
                EXPECT_EQ(button.device->Acquire(), DI_OK);
                break;
            default: EXPECT_EQ(button.read(), *step == 'P') << "step " << step - c.steps; break;
            }
        }
    }
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

void DetachVirtual(SDL_JoystickID id)
{
    for (int32_t i = 0; i < SDL_NumJoysticks(); ++i) {
        if (SDL_JoystickGetDeviceInstanceID(i) == id)
            SDL_JoystickDetachVirtual(i);
    }
}

} // namespace

TEST_F(SdlDirectInputTest, APressAndReleaseBetweenTwoReadsReadPressedOnceAndReleasedAtTheNext)
{
    IDirectInputDevice8* keyboard = Open(devices[1].guidInstance, DataFormat::Keyboard,
                                         DISCL_NONEXCLUSIVE | DISCL_FOREGROUND);
    IDirectInputDevice8* mouse = Open(devices[0].guidInstance, DataFormat::Mouse2,
                                      DISCL_NONEXCLUSIVE | DISCL_BACKGROUND);
    ASSERT_NE(keyboard, nullptr);
    ASSERT_NE(mouse, nullptr);
    const Uint32 windowId = SDL_GetWindowID(window);
    // The key A (scan code 0x1E) and the left mouse button, each read on
    // its own device.
    ExpectTapsLatched({"keyboard", keyboard, [this](bool down) { PushKey(SDL_SCANCODE_A, down); },
                       [keyboard] {
                           uint8_t state[KEYBOARD_STATE_SIZE] = {};
                           EXPECT_EQ(keyboard->GetDeviceState(sizeof(state), state), DI_OK);
                           return state[0x1E] == KEY_DOWN_BIT;
                       }});
    ExpectTapsLatched({"mouse", mouse,
                       [windowId](bool down) {
                           SDL_Event event{};
                           event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
                           event.button.windowID = windowId;
                           event.button.button = SDL_BUTTON_LEFT;
                           event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
                           SDL_PushEvent(&event);
                       },
                       [mouse] {
                           DIMOUSESTATE2 state{};
                           EXPECT_EQ(mouse->GetDeviceState(sizeof(state), &state), DI_OK);
                           return state.rgbButtons[0] == KEY_DOWN_BIT;
                       }});
}

// A pad (a virtual game controller) and a joystick (a virtual one without a
// controller's layout): the events SDL_JoystickUpdate would send for a
// press and a release are pushed, and the pad's state is read after a poll
// as the input module reads it.
TEST_F(SdlDirectInputTest, PadAndJoystickButtonsTappedBetweenTwoReadsReadPressedOnce)
{
    const int32_t padIndex = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                       SDL_CONTROLLER_BUTTON_MAX, 0);
    if (padIndex < 0)
        GTEST_SKIP() << "no virtual joysticks: " << SDL_GetError();
    const SDL_JoystickID padId = SDL_JoystickGetDeviceInstanceID(padIndex);
    const int32_t stickIndex = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_UNKNOWN, 2, 12, 1);
    ASSERT_GE(stickIndex, 0) << SDL_GetError();
    const SDL_JoystickID stickId = SDL_JoystickGetDeviceInstanceID(stickIndex);
    ASSERT_FALSE(SDL_IsGameController(stickIndex));
    devices.clear();
    ASSERT_EQ(input->EnumDevices(DI8DEVCLASS_ALL, Collect, &devices, DIEDFL_ATTACHEDONLY), DI_OK);
    ASSERT_EQ(devices.size(), 4u);
    const auto openJoystick = [&](SDL_JoystickID id) {
        const auto found = std::find_if(devices.begin(), devices.end(), [id](const SEnumerated& device) {
            return device.guidInstance == 0x100 + uint32_t(id);
        });
        EXPECT_NE(found, devices.end());
        return found == devices.end()
                   ? nullptr
                   : Open(found->guidInstance, DataFormat::Joystick2, DISCL_EXCLUSIVE | DISCL_FOREGROUND);
    };
    IDirectInputDevice8* pad = openJoystick(padId);
    IDirectInputDevice8* stick = openJoystick(stickId);
    ASSERT_NE(pad, nullptr);
    ASSERT_NE(stick, nullptr);
    const auto reader = [](IDirectInputDevice8* device, size_t button) {
        return [device, button] {
            DIJOYSTATE2 state{};
            EXPECT_GE(device->Poll(), 0);
            EXPECT_EQ(device->GetDeviceState(sizeof(state), &state), DI_OK);
            return state.rgbButtons[button] == KEY_DOWN_BIT;
        };
    };
    const auto padButton = [padId](SDL_GameControllerButton button) {
        return [padId, button](bool down) {
            SDL_Event event{};
            event.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
            event.cbutton.which = padId;
            event.cbutton.button = Uint8(button);
            event.cbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
            SDL_PushEvent(&event);
        };
    };
    // A trigger is a button of the pad state; pressed again is pulled further.
    auto triggerPulls = std::make_shared<int>(0);
    const auto leftTrigger = [padId, triggerPulls](bool down) {
        SDL_Event event{};
        event.type = SDL_CONTROLLERAXISMOTION;
        event.caxis.which = padId;
        event.caxis.axis = SDL_CONTROLLER_AXIS_TRIGGERLEFT;
        event.caxis.value = Sint16(down ? 20000 + 1000 * (*triggerPulls)++ : 100);
        SDL_PushEvent(&event);
    };
    const auto stickButton = [stickId](bool down) {
        SDL_Event event{};
        event.type = down ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP;
        event.jbutton.which = stickId;
        event.jbutton.button = 11;
        event.jbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
        SDL_PushEvent(&event);
    };
    ExpectTapsLatched({"pad A", pad, padButton(SDL_CONTROLLER_BUTTON_A), reader(pad, 0)});
    ExpectTapsLatched({"pad Start", pad, padButton(SDL_CONTROLLER_BUTTON_START), reader(pad, 9)});
    ExpectTapsLatched({"pad left trigger", pad, leftTrigger, reader(pad, 6)});
    ExpectTapsLatched({"joystick button 11", stick, stickButton, reader(stick, 11)});

    // A button already down when its device opens reads pressed, though it sent no event before.
    SDL_Joystick* padJoystick = SDL_JoystickFromInstanceID(padId);
    ASSERT_NE(padJoystick, nullptr);
    SDL_JoystickSetVirtualButton(padJoystick, SDL_CONTROLLER_BUTTON_B, 1);
    SDL_JoystickUpdate();
    IDirectInputDevice8* padAgain = openJoystick(padId);
    ASSERT_NE(padAgain, nullptr);
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    EXPECT_TRUE(reader(padAgain, 1)());

    for (IDirectInputDevice8* device : opened)
        device->Release();
    opened.clear();
    DetachVirtual(stickId);
    DetachVirtual(padId);
}

TEST_F(SdlDirectInputTest, VirtualGameControllerReportsAxesButtonsAndHat)
{
    const int32_t deviceIndex = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                          SDL_CONTROLLER_BUTTON_MAX, 0);
    if (deviceIndex < 0)
        GTEST_SKIP() << "no virtual joysticks: " << SDL_GetError();
    devices.clear();
    ASSERT_EQ(input->EnumDevices(DI8DEVCLASS_ALL, Collect, &devices, DIEDFL_ATTACHEDONLY), DI_OK);
    ASSERT_EQ(devices.size(), 3u);
    EXPECT_EQ(devices[2].devType, DI8DEVTYPE_JOYSTICK | DI8DEVTYPEJOYSTICK_GAMEPAD << 8);
    IDirectInputDevice8* pad = Open(devices[2].guidInstance, DataFormat::Joystick2,
                                    DISCL_EXCLUSIVE | DISCL_FOREGROUND);
    ASSERT_NE(pad, nullptr);
    SDL_Joystick* joystick = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(deviceIndex));
    ASSERT_NE(joystick, nullptr);
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTX, 1000);
    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_B, 1);
    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 1);
    ASSERT_GE(pad->Poll(), 0);
    DIJOYSTATE2 state{};
    ASSERT_EQ(pad->GetDeviceState(sizeof(state), &state), DI_OK);
    EXPECT_EQ(state.lX, 33768);
    EXPECT_EQ(state.lY, 32768);
    EXPECT_EQ(state.rgbButtons[0], 0);
    EXPECT_EQ(state.rgbButtons[1], KEY_DOWN_BIT);
    EXPECT_EQ(state.rgdwPOV[0], 9000u);
    EXPECT_EQ(state.rgdwPOV[1], POV_CENTRED);
    pad->Release();
    opened.pop_back();
    SDL_JoystickDetachVirtual(deviceIndex);
}

TEST(SdlScanCodeMap, EveryMappedScanCodeMapsBack)
{
    for (int32_t sdl = 0; sdl < SDL_NUM_SCANCODES; ++sdl) {
        const uint8_t scanCode = sdl::ScanCodeFromSdl(sdl);
        if (scanCode == 0 || sdl == SDL_SCANCODE_NONUSHASH)
            continue;
        EXPECT_EQ(sdl::SdlFromScanCode(scanCode), sdl) << sdl;
    }
}
