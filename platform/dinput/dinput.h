#pragma once
// A DirectInput-8-shaped input layer: the calls the input module makes, with
// DirectInput's result codes, device types, flags and state layouts, plus the
// few Win32 window services the module calls beside it. Windows are SDL
// window ids. Implementations: SDL2 (sdl/) and a scripted fake (fake/).

#include <cstdint>

namespace kv::dinput {

using Result = int32_t;

constexpr Result DI_OK = 0;
constexpr Result DI_NOEFFECT = 1;
constexpr Result DIERR_GENERIC = int32_t(0x80004005);
constexpr Result DIERR_INVALIDPARAM = int32_t(0x80070057);
constexpr Result DIERR_NOTACQUIRED = int32_t(0x8007000C);
constexpr Result DIERR_INPUTLOST = int32_t(0x8007001E);
constexpr Result DIERR_DEVICENOTREG = int32_t(0x80040154);
constexpr Result DIERR_NOTINITIALIZED = int32_t(0x80070015);

constexpr uint32_t DIRECTINPUT_VERSION = 0x0800;

constexpr uint32_t DI8DEVCLASS_ALL = 0;
constexpr uint32_t DIEDFL_ATTACHEDONLY = 1;

// Low byte of DeviceInstance::devType; the second byte is the subtype.
constexpr uint32_t DI8DEVTYPE_MOUSE = 0x12;
constexpr uint32_t DI8DEVTYPE_KEYBOARD = 0x13;
constexpr uint32_t DI8DEVTYPE_JOYSTICK = 0x14;
constexpr uint32_t DI8DEVTYPEJOYSTICK_GAMEPAD = 0x05; // subtype of a pad with a standard layout

constexpr uint32_t DISCL_EXCLUSIVE = 0x01;
constexpr uint32_t DISCL_NONEXCLUSIVE = 0x02;
constexpr uint32_t DISCL_FOREGROUND = 0x04;
constexpr uint32_t DISCL_BACKGROUND = 0x08;

constexpr int32_t DIENUM_STOP = 0;
constexpr int32_t DIENUM_CONTINUE = 1;

// The standard data formats: 256 key bytes, the extended mouse state with
// relative axes, the extended joystick state with absolute axes.
enum class DataFormat { Keyboard, Mouse2, Joystick2 };

constexpr uint32_t KEYBOARD_STATE_SIZE = 256;
constexpr uint8_t KEY_DOWN_BIT = 0x80;

struct DIMOUSESTATE2 {
    int32_t lX;
    int32_t lY;
    int32_t lZ; // wheel: +120 per notch away from the user
    uint8_t rgbButtons[8]; // left, right, middle, X1, X2
};
static_assert(sizeof(DIMOUSESTATE2) == 20);

constexpr uint32_t POV_CENTRED = 0xFFFFFFFF;

// Axes 0..65535; point-of-view values in hundredths of a degree.
struct DIJOYSTATE2 {
    int32_t lX, lY, lZ;
    int32_t lRx, lRy, lRz;
    int32_t rglSlider[2];
    uint32_t rgdwPOV[4];
    uint8_t rgbButtons[128];
    int32_t lVX, lVY, lVZ, lVRx, lVRy, lVRz;
    int32_t rglVSlider[2];
    int32_t lAX, lAY, lAZ, lARx, lARy, lARz;
    int32_t rglASlider[2];
    int32_t lFX, lFY, lFZ, lFRx, lFRy, lFRz;
    int32_t rglFSlider[2];
};
static_assert(sizeof(DIJOYSTATE2) == 272);

struct DeviceInstance {
    uint32_t guidInstance; // handed back to CreateDevice
    uint32_t devType;
    char instanceName[260];
};

using EnumDevicesCallback = int32_t (*)(const DeviceInstance* instance, void* context);

// WM_ACTIVATE as the input module saw it: active, and minimised.
using ActivationCallback = void (*)(void* context, bool active, bool minimised);

// Which modifier keys a character translation assumes held.
enum class ShiftState { None, Shift, AltGr };

struct IDirectInputDevice8 {
    virtual int32_t AddRef() = 0;
    virtual int32_t Release() = 0;
    virtual Result SetCooperativeLevel(uint32_t window, uint32_t flags) = 0;
    virtual Result SetDataFormat(DataFormat format) = 0;
    virtual Result Acquire() = 0;
    virtual Result Unacquire() = 0;
    virtual Result Poll() = 0;
    // size must equal the data format's state size.
    virtual Result GetDeviceState(uint32_t size, void* data) = 0;

protected:
    virtual ~IDirectInputDevice8() = default;
};

struct IDirectInput8 {
    virtual int32_t AddRef() = 0;
    virtual int32_t Release() = 0;
    virtual Result Initialize(uint32_t version) = 0;
    // Order: the system mouse, the keyboard, then joysticks and game controllers.
    virtual Result EnumDevices(uint32_t deviceClass, EnumDevicesCallback callback, void* context,
                               uint32_t flags) = 0;
    virtual Result CreateDevice(uint32_t guidInstance, IDirectInputDevice8** device) = 0;

    // Window services (IsWindow, window subclassing for WM_ACTIVATE,
    // GetCursorPos with ScreenToClient, ToAscii).
    virtual bool IsWindow(uint32_t window) = 0;
    virtual bool HookActivation(uint32_t window, ActivationCallback callback, void* context) = 0;
    virtual void UnhookActivation(uint32_t window) = 0;
    virtual bool GetCursorPosition(uint32_t window, int32_t* x, int32_t* y) = 0;
    // 1 with *character set, 0 when the key gives no character, -1 when the
    // platform does not know the layout's character.
    virtual int32_t TranslateScanCode(uint32_t scanCode, ShiftState shift, char16_t* character) = 0;

protected:
    virtual ~IDirectInput8() = default;
};

// The DirectInput object of the process (a new reference), or null when the
// input services cannot start. Tests may put a fake in place.
IDirectInput8* CreateDirectInput();
void SetDirectInputOverride(IDirectInput8* directInput);

} // namespace kv::dinput
