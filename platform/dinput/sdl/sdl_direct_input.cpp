#include "platform/dinput/sdl/sdl_direct_input.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "kv/Ref.h"
#include "kv/RefCounted.h"

namespace kv::dinput::sdl {
namespace {

// Instance identifiers: the system mouse and the keyboard are fixed, a
// joystick carries its SDL instance id above JOYSTICK_BASE.
constexpr uint32_t MOUSE_INSTANCE = 0;
constexpr uint32_t KEYBOARD_INSTANCE = 1;
constexpr uint32_t JOYSTICK_BASE = 0x100;

constexpr int32_t WHEEL_DELTA = 120;

// Game-controller buttons in the order a DirectInput pad reported them; the
// triggers, which SDL reports as axes, are buttons 6 and 7.
constexpr SDL_GameControllerButton PAD_BUTTONS[] = {
    SDL_CONTROLLER_BUTTON_A,       SDL_CONTROLLER_BUTTON_B,         SDL_CONTROLLER_BUTTON_X,
    SDL_CONTROLLER_BUTTON_Y,       SDL_CONTROLLER_BUTTON_LEFTSHOULDER, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
    SDL_CONTROLLER_BUTTON_INVALID, SDL_CONTROLLER_BUTTON_INVALID,   SDL_CONTROLLER_BUTTON_BACK,
    SDL_CONTROLLER_BUTTON_START,
};
constexpr size_t PAD_LEFT_TRIGGER = 6;
constexpr size_t PAD_RIGHT_TRIGGER = 7;
constexpr int32_t PAD_TRIGGER_PRESSED = 0x4000;

// The pad button's place in the state, or -1 for one a pad state has no place for.
int32_t PadButtonIndex(Uint8 button)
{
    for (size_t i = 0; i < std::size(PAD_BUTTONS); ++i) {
        if (PAD_BUTTONS[i] == button)
            return int32_t(i);
    }
    return -1;
}

uint32_t PovFromHat(Uint8 hat)
{
    switch (hat) {
    case SDL_HAT_UP: return 0;
    case SDL_HAT_RIGHTUP: return 4500;
    case SDL_HAT_RIGHT: return 9000;
    case SDL_HAT_RIGHTDOWN: return 13500;
    case SDL_HAT_DOWN: return 18000;
    case SDL_HAT_LEFTDOWN: return 22500;
    case SDL_HAT_LEFT: return 27000;
    case SDL_HAT_LEFTUP: return 31500;
    default: return POV_CENTRED;
    }
}

int32_t FromSdlAxis(Sint16 value)
{
    return int32_t(value) + 32768;
}

uint32_t StateSize(DataFormat format)
{
    switch (format) {
    case DataFormat::Keyboard: return KEYBOARD_STATE_SIZE;
    case DataFormat::Mouse2: return sizeof(DIMOUSESTATE2);
    case DataFormat::Joystick2: return sizeof(DIJOYSTATE2);
    }
    return 0;
}

// Buttons or keys as reads of the device state see them. One that went down
// since the last read reads pressed even when it is up again by then, so a
// press and release that both come between two reads (a touchpad tap, a
// fast click, a key struck within a frame, a pad button tapped) read
// pressed once and released at the next read, as DirectInput's buffered
// data would have given them to a polling game; one held down reads pressed
// until it comes up.
template <size_t COUNT>
class CLatchedButtons {
public:
    void Change(size_t index, bool down)
    {
        // Only a press counts as one: a trigger moving while held reports
        // "down" again, and must not read pressed after its release.
        if (down && !m_held[index])
            m_unread[index] = true;
        m_held[index] = down;
    }
    // The states as KEY_DOWN_BIT or 0; the next read starts afresh.
    void Read(uint8_t* states)
    {
        for (size_t i = 0; i < COUNT; ++i) {
            states[i] = m_held[i] || m_unread[i] ? KEY_DOWN_BIT : 0;
            m_unread[i] = false;
        }
    }
    // A device acquired again reads what is held now, not what went down
    // and up while it was not read.
    void ForgetTaps() { std::fill(std::begin(m_unread), std::end(m_unread), false); }

private:
    bool m_held[COUNT] = {};
    bool m_unread[COUNT] = {};
};

class CSdlDirectInput;

// What every device shares: reference count, format, cooperative level and
// the acquired state that gates reading.
class CSdlDevice : public CCounted<IDirectInputDevice8> {
public:
    CSdlDevice(CSdlDirectInput* owner, DataFormat expected);

    int32_t Release() override;
    Result SetCooperativeLevel(uint32_t window, uint32_t flags) override;
    Result SetDataFormat(DataFormat format) override;
    Result Acquire() override;
    Result Unacquire() override;
    Result Poll() override { return m_acquired ? DI_NOEFFECT : DIERR_NOTACQUIRED; }
    Result GetDeviceState(uint32_t size, void* data) override;

protected:
    ~CSdlDevice() override;
    virtual void OnAcquired(bool) {}
    virtual void ReadState(void* data) = 0;
    bool Exclusive() const { return (m_cooperativeFlags & DISCL_EXCLUSIVE) != 0; }

    CRef<CSdlDirectInput> m_owner;

private:
    DataFormat m_expected;
    uint32_t m_cooperativeFlags = DISCL_NONEXCLUSIVE | DISCL_BACKGROUND;
    bool m_formatSet = false;
    bool m_acquired = false;
};

class CSdlDirectInput final : public CCounted<IDirectInput8> {
public:
    bool Start();

    Result Initialize(uint32_t version) override { return version >= DIRECTINPUT_VERSION ? DI_OK : DIERR_GENERIC; }
    Result EnumDevices(uint32_t deviceClass, EnumDevicesCallback callback, void* context, uint32_t flags) override;
    Result CreateDevice(uint32_t guidInstance, IDirectInputDevice8** device) override;
    bool IsWindow(uint32_t window) override { return SDL_WasInit(SDL_INIT_VIDEO) && SDL_GetWindowFromID(window); }
    bool HookActivation(uint32_t window, ActivationCallback callback, void* context) override;
    void UnhookActivation(uint32_t window) override;
    bool GetCursorPosition(uint32_t window, int32_t* x, int32_t* y) override;
    int32_t TranslateScanCode(uint32_t scanCode, ShiftState shift, char16_t* character) override;

    // Kept from the event stream, so that injected events count as input.
    CLatchedButtons<KEYBOARD_STATE_SIZE> keys;
    DIMOUSESTATE2 mouse{}; // the axes; the buttons are in mouseButtons
    CLatchedButtons<sizeof(DIMOUSESTATE2::rgbButtons)> mouseButtons;
    bool mouseCollecting = false;

private:
    ~CSdlDirectInput() override;
    static int EventWatch(void* user, SDL_Event* event);
    void OnEvent(const SDL_Event& event);

    bool m_events = false;
    bool m_watching = false;
    bool m_controllers = false;
    uint32_t m_activationWindow = 0;
    ActivationCallback m_activation = nullptr;
    void* m_activationContext = nullptr;
};

CSdlDevice::CSdlDevice(CSdlDirectInput* owner, DataFormat expected)
    : m_owner(CRef<CSdlDirectInput>::Share(owner)), m_expected(expected)
{
}

CSdlDevice::~CSdlDevice() = default;

int32_t CSdlDevice::Release()
{
    // The last reference gives the input back while the device's own kind
    // still answers OnAcquired, which its destructor no longer would.
    if (GetRefCount() == 1)
        Unacquire();
    return CCounted::Release();
}

Result CSdlDevice::SetCooperativeLevel(uint32_t, uint32_t flags)
{
    const bool oneAccess = ((flags & DISCL_EXCLUSIVE) != 0) != ((flags & DISCL_NONEXCLUSIVE) != 0);
    const bool oneScope = ((flags & DISCL_FOREGROUND) != 0) != ((flags & DISCL_BACKGROUND) != 0);
    if (!oneAccess || !oneScope)
        return DIERR_INVALIDPARAM;
    m_cooperativeFlags = flags;
    return DI_OK;
}

Result CSdlDevice::SetDataFormat(DataFormat format)
{
    if (format != m_expected)
        return DIERR_INVALIDPARAM;
    m_formatSet = true;
    return DI_OK;
}

Result CSdlDevice::Acquire()
{
    if (!m_formatSet)
        return DIERR_INVALIDPARAM;
    if (m_acquired)
        return DI_NOEFFECT;
    m_acquired = true;
    OnAcquired(true);
    return DI_OK;
}

Result CSdlDevice::Unacquire()
{
    if (!m_acquired)
        return DI_NOEFFECT;
    m_acquired = false;
    OnAcquired(false);
    return DI_OK;
}

Result CSdlDevice::GetDeviceState(uint32_t size, void* data)
{
    if (!data || size != StateSize(m_expected))
        return DIERR_INVALIDPARAM;
    if (!m_acquired)
        return DIERR_NOTACQUIRED;
    ReadState(data);
    return DI_OK;
}

class CSdlKeyboard final : public CSdlDevice {
public:
    explicit CSdlKeyboard(CSdlDirectInput* owner) : CSdlDevice(owner, DataFormat::Keyboard) {}

private:
    void OnAcquired(bool acquired) override
    {
        if (acquired)
            m_owner->keys.ForgetTaps();
    }
    void ReadState(void* data) override { m_owner->keys.Read(static_cast<uint8_t*>(data)); }
};

class CSdlMouse final : public CSdlDevice {
public:
    explicit CSdlMouse(CSdlDirectInput* owner) : CSdlDevice(owner, DataFormat::Mouse2) {}

private:
    void OnAcquired(bool acquired) override
    {
        // Movement counts from the moment of acquisition, as DirectInput's does.
        m_owner->mouseCollecting = acquired;
        m_owner->mouse.lX = m_owner->mouse.lY = m_owner->mouse.lZ = 0;
        if (acquired)
            m_owner->mouseButtons.ForgetTaps();
        if (Exclusive() && SDL_WasInit(SDL_INIT_VIDEO))
            SDL_SetRelativeMouseMode(acquired ? SDL_TRUE : SDL_FALSE);
    }
    void ReadState(void* data) override
    {
        DIMOUSESTATE2 state = m_owner->mouse;
        m_owner->mouseButtons.Read(state.rgbButtons);
        memcpy(data, &state, sizeof(DIMOUSESTATE2));
        m_owner->mouse.lX = m_owner->mouse.lY = m_owner->mouse.lZ = 0;
    }
};

// Axes and hats read as SDL has them at the read; buttons are latched from
// SDL's button events, which SDL_JoystickUpdate sends for every change it
// takes from the device (in the message pump and in Poll).
class CSdlJoystick final : public CSdlDevice {
public:
    CSdlJoystick(CSdlDirectInput* owner, SDL_Joystick* joystick, SDL_GameController* controller)
        : CSdlDevice(owner, DataFormat::Joystick2), m_joystick(joystick), m_controller(controller),
          m_instance(SDL_JoystickInstanceID(joystick))
    {
        SDL_AddEventWatch(EventWatch, this);
    }

    Result Poll() override
    {
        const Result result = CSdlDevice::Poll();
        if (result >= 0)
            SDL_JoystickUpdate();
        return result;
    }

private:
    ~CSdlJoystick() override
    {
        SDL_DelEventWatch(EventWatch, this);
        if (m_controller)
            SDL_GameControllerClose(m_controller);
        else
            SDL_JoystickClose(m_joystick);
    }
    void OnAcquired(bool acquired) override
    {
        if (acquired)
            m_buttons.ForgetTaps();
    }
    void ReadState(void* data) override;
    void ReadController(DIJOYSTATE2& state);
    void ReadJoystick(DIJOYSTATE2& state);
    static int EventWatch(void* user, SDL_Event* event);
    void OnEvent(const SDL_Event& event);

    SDL_Joystick* m_joystick;
    SDL_GameController* m_controller;
    SDL_JoystickID m_instance;
    CLatchedButtons<sizeof(DIJOYSTATE2::rgbButtons)> m_buttons;
};

void CSdlJoystick::ReadState(void* data)
{
    DIJOYSTATE2 state{};
    for (uint32_t& pov : state.rgdwPOV)
        pov = POV_CENTRED;
    if (m_controller)
        ReadController(state);
    else
        ReadJoystick(state);
    // What SDL holds now counts as well: a button already down when the
    // device was opened has sent no event.
    uint8_t latched[sizeof(state.rgbButtons)];
    m_buttons.Read(latched);
    for (size_t i = 0; i < sizeof(latched); ++i)
        state.rgbButtons[i] |= latched[i];
    memcpy(data, &state, sizeof(state));
}

int CSdlJoystick::EventWatch(void* user, SDL_Event* event)
{
    static_cast<CSdlJoystick*>(user)->OnEvent(*event);
    return 0;
}

// A pad is read through its game-controller events, a joystick through its
// raw ones; SDL sends both kinds for a pad.
void CSdlJoystick::OnEvent(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
        if (!m_controller && event.jbutton.which == m_instance &&
            event.jbutton.button < sizeof(DIJOYSTATE2::rgbButtons))
            m_buttons.Change(event.jbutton.button, event.type == SDL_JOYBUTTONDOWN);
        break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        if (m_controller && event.cbutton.which == m_instance) {
            const int32_t index = PadButtonIndex(event.cbutton.button);
            if (index >= 0)
                m_buttons.Change(size_t(index), event.type == SDL_CONTROLLERBUTTONDOWN);
        }
        break;
    case SDL_CONTROLLERAXISMOTION:
        if (m_controller && event.caxis.which == m_instance) {
            const bool pressed = event.caxis.value > PAD_TRIGGER_PRESSED;
            if (event.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT)
                m_buttons.Change(PAD_LEFT_TRIGGER, pressed);
            else if (event.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT)
                m_buttons.Change(PAD_RIGHT_TRIGGER, pressed);
        }
        break;
    default:
        break;
    }
}

void CSdlJoystick::ReadController(DIJOYSTATE2& state)
{
    auto axis = [this](SDL_GameControllerAxis which) { return SDL_GameControllerGetAxis(m_controller, which); };
    state.lX = FromSdlAxis(axis(SDL_CONTROLLER_AXIS_LEFTX));
    state.lY = FromSdlAxis(axis(SDL_CONTROLLER_AXIS_LEFTY));
    state.lRx = FromSdlAxis(axis(SDL_CONTROLLER_AXIS_RIGHTX));
    state.lRy = FromSdlAxis(axis(SDL_CONTROLLER_AXIS_RIGHTY));
    // A DirectInput pad shares one Z axis between the triggers.
    const int32_t leftTrigger = axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT);
    const int32_t rightTrigger = axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
    state.lZ = std::clamp(32768 + leftTrigger - rightTrigger, 0, 65535);
    state.lRz = 32768;

    for (size_t i = 0; i < std::size(PAD_BUTTONS); ++i) {
        if (PAD_BUTTONS[i] != SDL_CONTROLLER_BUTTON_INVALID)
            state.rgbButtons[i] = SDL_GameControllerGetButton(m_controller, PAD_BUTTONS[i]) ? KEY_DOWN_BIT : 0;
    }
    state.rgbButtons[PAD_LEFT_TRIGGER] = leftTrigger > PAD_TRIGGER_PRESSED ? KEY_DOWN_BIT : 0;
    state.rgbButtons[PAD_RIGHT_TRIGGER] = rightTrigger > PAD_TRIGGER_PRESSED ? KEY_DOWN_BIT : 0;

    Uint8 hat = SDL_HAT_CENTERED;
    if (SDL_GameControllerGetButton(m_controller, SDL_CONTROLLER_BUTTON_DPAD_UP))
        hat |= SDL_HAT_UP;
    if (SDL_GameControllerGetButton(m_controller, SDL_CONTROLLER_BUTTON_DPAD_DOWN))
        hat |= SDL_HAT_DOWN;
    if (SDL_GameControllerGetButton(m_controller, SDL_CONTROLLER_BUTTON_DPAD_LEFT))
        hat |= SDL_HAT_LEFT;
    if (SDL_GameControllerGetButton(m_controller, SDL_CONTROLLER_BUTTON_DPAD_RIGHT))
        hat |= SDL_HAT_RIGHT;
    state.rgdwPOV[0] = PovFromHat(hat);
}

void CSdlJoystick::ReadJoystick(DIJOYSTATE2& state)
{
    int32_t* axes[] = {&state.lX, &state.lY, &state.lZ, &state.lRx, &state.lRy, &state.lRz,
                       &state.rglSlider[0], &state.rglSlider[1]};
    const int32_t axisCount = std::min(SDL_JoystickNumAxes(m_joystick), int32_t(std::size(axes)));
    for (int32_t i = 0; i < axisCount; ++i)
        *axes[i] = FromSdlAxis(SDL_JoystickGetAxis(m_joystick, i));
    const int32_t hatCount = std::min(SDL_JoystickNumHats(m_joystick), 4);
    for (int32_t i = 0; i < hatCount; ++i)
        state.rgdwPOV[i] = PovFromHat(SDL_JoystickGetHat(m_joystick, i));
    const int32_t buttonCount = std::min(SDL_JoystickNumButtons(m_joystick), 128);
    for (int32_t i = 0; i < buttonCount; ++i)
        state.rgbButtons[i] = SDL_JoystickGetButton(m_joystick, i) ? KEY_DOWN_BIT : 0;
}

bool CSdlDirectInput::Start()
{
    if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0)
        return false;
    m_events = true;
    // Acquisition already follows the window's activation; SDL must not drop
    // joystick input of its own when the window has no keyboard focus.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    // Without joystick support the keyboard and mouse still work.
    m_controllers = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    SDL_AddEventWatch(EventWatch, this);
    m_watching = true;
    return true;
}

CSdlDirectInput::~CSdlDirectInput()
{
    if (m_watching)
        SDL_DelEventWatch(EventWatch, this);
    if (m_controllers)
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    if (m_events)
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

int CSdlDirectInput::EventWatch(void* user, SDL_Event* event)
{
    static_cast<CSdlDirectInput*>(user)->OnEvent(*event);
    return 0;
}

void CSdlDirectInput::OnEvent(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        if (event.key.repeat)
            break;
        const uint8_t scanCode = ScanCodeFromSdl(event.key.keysym.scancode);
        if (scanCode)
            keys.Change(scanCode, event.type == SDL_KEYDOWN);
        break;
    }
    case SDL_MOUSEMOTION:
        if (mouseCollecting) {
            mouse.lX += event.motion.xrel;
            mouse.lY += event.motion.yrel;
        }
        break;
    case SDL_MOUSEWHEEL:
        if (mouseCollecting) {
            const int32_t notches = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
            mouse.lZ += notches * WHEEL_DELTA;
        }
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        int32_t button = -1;
        switch (event.button.button) {
        case SDL_BUTTON_LEFT: button = 0; break;
        case SDL_BUTTON_RIGHT: button = 1; break;
        case SDL_BUTTON_MIDDLE: button = 2; break;
        case SDL_BUTTON_X1: button = 3; break;
        case SDL_BUTTON_X2: button = 4; break;
        default: break;
        }
        if (button >= 0)
            mouseButtons.Change(size_t(button), event.type == SDL_MOUSEBUTTONDOWN);
        break;
    }
    case SDL_WINDOWEVENT:
        if (!m_activation || event.window.windowID != m_activationWindow)
            break;
        switch (event.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED: m_activation(m_activationContext, true, false); break;
        case SDL_WINDOWEVENT_FOCUS_LOST: m_activation(m_activationContext, false, false); break;
        case SDL_WINDOWEVENT_MINIMIZED: m_activation(m_activationContext, false, true); break;
        default: break;
        }
        break;
    default:
        break;
    }
}

Result CSdlDirectInput::EnumDevices(uint32_t, EnumDevicesCallback callback, void* context, uint32_t)
{
    if (!callback)
        return DIERR_INVALIDPARAM;
    DeviceInstance instance{};
    instance.guidInstance = MOUSE_INSTANCE;
    instance.devType = DI8DEVTYPE_MOUSE;
    snprintf(instance.instanceName, sizeof(instance.instanceName), "Mouse");
    if (callback(&instance, context) == DIENUM_STOP)
        return DI_OK;
    instance.guidInstance = KEYBOARD_INSTANCE;
    instance.devType = DI8DEVTYPE_KEYBOARD;
    snprintf(instance.instanceName, sizeof(instance.instanceName), "Keyboard");
    if (callback(&instance, context) == DIENUM_STOP)
        return DI_OK;
    if (!m_controllers)
        return DI_OK;
    const int32_t count = SDL_NumJoysticks();
    for (int32_t i = 0; i < count; ++i) {
        const bool pad = SDL_IsGameController(i);
        const char* name = pad ? SDL_GameControllerNameForIndex(i) : SDL_JoystickNameForIndex(i);
        instance.guidInstance = JOYSTICK_BASE + uint32_t(SDL_JoystickGetDeviceInstanceID(i));
        // Game controllers are joysticks with a known layout, so callers that
        // look at the type alone take both.
        instance.devType = DI8DEVTYPE_JOYSTICK | (pad ? DI8DEVTYPEJOYSTICK_GAMEPAD << 8 : 0);
        snprintf(instance.instanceName, sizeof(instance.instanceName), "%s", name ? name : "Joystick");
        if (callback(&instance, context) == DIENUM_STOP)
            break;
    }
    return DI_OK;
}

Result CSdlDirectInput::CreateDevice(uint32_t guidInstance, IDirectInputDevice8** device)
{
    if (!device)
        return DIERR_INVALIDPARAM;
    *device = nullptr;
    if (guidInstance == MOUSE_INSTANCE) {
        *device = new CSdlMouse(this);
        return DI_OK;
    }
    if (guidInstance == KEYBOARD_INSTANCE) {
        *device = new CSdlKeyboard(this);
        return DI_OK;
    }
    if (!m_controllers || guidInstance < JOYSTICK_BASE)
        return DIERR_DEVICENOTREG;
    const int32_t count = SDL_NumJoysticks();
    for (int32_t i = 0; i < count; ++i) {
        if (JOYSTICK_BASE + uint32_t(SDL_JoystickGetDeviceInstanceID(i)) != guidInstance)
            continue;
        SDL_GameController* controller = SDL_IsGameController(i) ? SDL_GameControllerOpen(i) : nullptr;
        SDL_Joystick* joystick = controller ? SDL_GameControllerGetJoystick(controller) : SDL_JoystickOpen(i);
        if (!joystick)
            return DIERR_DEVICENOTREG;
        *device = new CSdlJoystick(this, joystick, controller);
        return DI_OK;
    }
    return DIERR_DEVICENOTREG;
}

bool CSdlDirectInput::HookActivation(uint32_t window, ActivationCallback callback, void* context)
{
    if (!IsWindow(window))
        return false;
    m_activationWindow = window;
    m_activation = callback;
    m_activationContext = context;
    return true;
}

void CSdlDirectInput::UnhookActivation(uint32_t window)
{
    if (window != m_activationWindow)
        return;
    m_activation = nullptr;
    m_activationContext = nullptr;
    m_activationWindow = 0;
}

bool CSdlDirectInput::GetCursorPosition(uint32_t window, int32_t* x, int32_t* y)
{
    SDL_Window* handle = IsWindow(window) ? SDL_GetWindowFromID(window) : nullptr;
    if (!handle)
        return false;
    int globalX = 0;
    int globalY = 0;
    int left = 0;
    int top = 0;
    SDL_GetGlobalMouseState(&globalX, &globalY);
    SDL_GetWindowPosition(handle, &left, &top);
    *x = globalX - left;
    *y = globalY - top;
    return true;
}

int32_t CSdlDirectInput::TranslateScanCode(uint32_t scanCode, ShiftState shift, char16_t* character)
{
    // SDL gives the layout's unshifted key; shifted and AltGr characters only
    // where they follow from it.
    if (scanCode > 0xFF || shift == ShiftState::AltGr)
        return -1;
    const int32_t sdlScancode = SdlFromScanCode(uint8_t(scanCode));
    if (sdlScancode == SDL_SCANCODE_UNKNOWN)
        return -1;
    const SDL_Keycode key = SDL_GetKeyFromScancode(SDL_Scancode(sdlScancode));
    if (key < 0x20 || key > 0x7E)
        return -1;
    if (shift == ShiftState::None) {
        *character = char16_t(key);
        return 1;
    }
    if (key >= 'a' && key <= 'z') {
        *character = char16_t(key - 'a' + 'A');
        return 1;
    }
    return -1;
}

} // namespace

IDirectInput8* CreateSdlDirectInput()
{
    CRef<CSdlDirectInput> directInput(new CSdlDirectInput());
    return directInput->Start() ? directInput.Detach() : nullptr;
}

} // namespace kv::dinput::sdl
