#pragma once
#include <cstdint>

#include "platform/dinput/dinput.h"
#include "plugins/input/input_device.h"

namespace kv::input {

// A DirectInput joystick or pad: absolute axes X, Y, Z compared with the
// rest reading, four hats, 128 buttons.
class CWin32Joystick final : public CSlotDevice {
public:
    static constexpr int32_t BINDING_SLOTS = 144; // slot = code - 99 for codes 111 to 242
    static constexpr int32_t LAST_CODE = HAT_0 + 3;
    static constexpr int32_t REST_THRESHOLD = 1000;

    static IInputDevice* Create(CInputSystem* inputSystem, dinput::IDirectInput8* directInput, uint32_t guidInstance,
                                uint32_t window, int32_t deviceIndex);

    bool Update(bool unused) override;

private:
    CWin32Joystick(CInputSystem* inputSystem, dinput::IDirectInputDevice8* device, uint32_t window,
                   int32_t deviceIndex);
    ~CWin32Joystick() override = default;

    SInputEvent m_bindings[BINDING_SLOTS] = {};
    dinput::DIJOYSTATE2 m_rest{};
};

// The previous reading is one for the whole module, shared by every joystick.
void ResetPreviousJoystickReading();

} // namespace kv::input
