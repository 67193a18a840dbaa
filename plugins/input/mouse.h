#pragma once
#include <cstdint>

#include "plugins/input/input_device.h"

namespace kv::input {

// A DirectInput mouse: relative axes X, Y and the wheel, eight buttons.
class CWin32Mouse final : public CSlotDevice {
public:
    static constexpr int32_t BINDING_SLOTS = 37; // 6 axis types, codes 111 to 141
    static constexpr int32_t LAST_CODE = 141;

    static IInputDevice* Create(CInputSystem* inputSystem, dinput::IDirectInput8* directInput, uint32_t guidInstance,
                                uint32_t window, int32_t deviceIndex, bool exclusive);

    bool Update(bool unused) override;

private:
    CWin32Mouse(CInputSystem* inputSystem, dinput::IDirectInputDevice8* device, uint32_t window, int32_t deviceIndex,
                bool exclusive);
    ~CWin32Mouse() override = default;

    bool ReadCursorDelta(int32_t* x, int32_t* y);

    CBorrowed<dinput::IDirectInput8> m_directInput; // the input system keeps it
    uint32_t m_window;
    SInputEvent m_bindings[BINDING_SLOTS] = {};
    bool m_exclusive;
    int32_t m_lastCursorX = 0; // client coordinates, non-exclusive mode
    int32_t m_lastCursorY = 0;
};

// The previous reading is one for the whole module, shared by every mouse.
void ResetPreviousMouseReading();

} // namespace kv::input
