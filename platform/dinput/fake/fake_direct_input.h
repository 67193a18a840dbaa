#pragma once
// A scripted DirectInput object for tests: devices whose states, results and
// failures the test sets, windows that exist by id, an activation the test
// triggers, a cursor position and an optional keyboard layout.

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "platform/dinput/dinput.h"

namespace kv::dinput::fake {

class FakeDevice final : public IDirectInputDevice8 {
public:
    FakeDevice(uint32_t guidInstance, uint32_t devType, const char* name);
    ~FakeDevice() override = default;

    int32_t AddRef() override { return ++refCount; }
    int32_t Release() override { return --refCount; }
    Result SetCooperativeLevel(uint32_t window, uint32_t flags) override;
    Result SetDataFormat(DataFormat format) override;
    Result Acquire() override;
    Result Unacquire() override;
    Result Poll() override;
    Result GetDeviceState(uint32_t size, void* data) override;

    void SetKey(uint8_t scanCode, bool down) { state[scanCode] = down ? KEY_DOWN_BIT : 0; }
    DIMOUSESTATE2& Mouse() { return *reinterpret_cast<DIMOUSESTATE2*>(state.data()); }
    DIJOYSTATE2& Joystick() { return *reinterpret_cast<DIJOYSTATE2*>(state.data()); }

    DeviceInstance instance{};
    DataFormat expectedFormat;
    // What the next read returns. A mouse's axes are relative: a read clears them.
    std::vector<uint8_t> state;

    Result createResult = DI_OK;
    Result acquireResult = DI_OK;
    Result unacquireResult = DI_OK;
    Result cooperativeResult = DI_OK;
    Result formatResult = DI_OK;
    int32_t failedReads = 0; // the next reads fail with DIERR_INPUTLOST
    int32_t failedPolls = 0;

    int32_t refCount = 0; // references the input module holds
    int32_t acquireCalls = 0;
    int32_t unacquireCalls = 0;
    int32_t reads = 0;
    uint32_t cooperativeFlags = 0;
    bool formatSet = false;
    bool acquired = false;
};

class FakeDirectInput final : public IDirectInput8 {
public:
    FakeDirectInput() = default;
    ~FakeDirectInput() override = default;

    FakeDevice* AddDevice(uint32_t devType, const char* name);
    FakeDevice* AddMouse() { return AddDevice(DI8DEVTYPE_MOUSE, "Fake mouse"); }
    FakeDevice* AddKeyboard() { return AddDevice(DI8DEVTYPE_KEYBOARD, "Fake keyboard"); }
    FakeDevice* AddJoystick() { return AddDevice(DI8DEVTYPE_JOYSTICK, "Fake joystick"); }
    FakeDevice* Device(size_t index) { return m_devices[index].get(); }
    size_t DeviceCount() const { return m_devices.size(); }

    // Delivers WM_ACTIVATE to the hooked window; false when none is hooked.
    bool Activate(bool active, bool minimised);

    int32_t AddRef() override { return ++refCount; }
    int32_t Release() override { return --refCount; }
    Result Initialize(uint32_t version) override;
    Result EnumDevices(uint32_t deviceClass, EnumDevicesCallback callback, void* context, uint32_t flags) override;
    Result CreateDevice(uint32_t guidInstance, IDirectInputDevice8** device) override;
    bool IsWindow(uint32_t window) override { return windows.count(window) != 0; }
    bool HookActivation(uint32_t window, ActivationCallback callback, void* context) override;
    void UnhookActivation(uint32_t window) override;
    bool GetCursorPosition(uint32_t window, int32_t* x, int32_t* y) override;
    int32_t TranslateScanCode(uint32_t scanCode, ShiftState shift, char16_t* character) override;

    std::set<uint32_t> windows;
    Result enumResult = DI_OK;
    int32_t cursorX = 0;
    int32_t cursorY = 0;
    bool cursorReadable = true;
    // The layout; without one the platform knows no characters.
    std::function<int32_t(uint32_t, ShiftState, char16_t*)> layout;

    int32_t refCount = 0;
    uint32_t initializedVersion = 0;
    uint32_t hookedWindow = 0;
    int32_t unhookCalls = 0;

private:
    std::vector<std::unique_ptr<FakeDevice>> m_devices;
    ActivationCallback m_activation = nullptr;
    void* m_activationContext = nullptr;
};

} // namespace kv::dinput::fake
