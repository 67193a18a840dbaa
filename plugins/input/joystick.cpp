#include "plugins/input/joystick.h"

#include <cstdlib>

#include "plugins/input/input_system.h"

namespace kv::input {
namespace {

dinput::DIJOYSTATE2 s_previous{};

constexpr uint32_t POV_CENTRED_LOW = 0xFFFF;

} // namespace

void ResetPreviousJoystickReading()
{
    s_previous = {};
}

IInputDevice* CWin32Joystick::Create(CInputSystem* inputSystem, dinput::IDirectInput8* directInput,
                                     uint32_t guidInstance, uint32_t window, int32_t deviceIndex)
{
    dinput::IDirectInputDevice8* device = CreateDevice(directInput, guidInstance);
    if (!device)
        return nullptr;
    auto* joystick = new CWin32Joystick(inputSystem, device, window, deviceIndex);
    if (!joystick)
        device->Release();
    return joystick;
}

CWin32Joystick::CWin32Joystick(CInputSystem* inputSystem, dinput::IDirectInputDevice8* device, uint32_t window,
                               int32_t deviceIndex)
    : CSlotDevice(inputSystem, device, deviceIndex, m_bindings, LAST_CODE, BUTTON_0 - 12)
{
    dinput::Result result = m_device->SetCooperativeLevel(window, dinput::DISCL_EXCLUSIVE | dinput::DISCL_FOREGROUND);
    if (result < 0)
        Log("Mouse: Could not set cooperative level: 0x%08x", result);
    result = m_device->SetDataFormat(dinput::DataFormat::Joystick2);
    if (result < 0)
        Log("Mouse: Could not set data format: 0x%08x", result);
    if (m_device->Poll() < 0)
        m_device->Acquire();
    m_device->GetDeviceState(sizeof(m_rest), &m_rest);
}

bool CWin32Joystick::Update(bool)
{
    if (!m_acquired)
        return true;
    if (m_device->Poll() < 0) {
        m_device->Acquire();
        return true;
    }
    dinput::DIJOYSTATE2 state{};
    if (m_device->GetDeviceState(sizeof(state), &state) < 0) {
        if (m_acquired)
            m_device->Acquire();
        return true;
    }

    const int32_t axes[] = {state.lX, state.lY, state.lZ};
    const int32_t rest[] = {m_rest.lX, m_rest.lY, m_rest.lZ};
    for (uint32_t axis = 0; axis < 3; ++axis) {
        const int64_t offset = int64_t(axes[axis]) - rest[axis];
        if (std::llabs(offset) > REST_THRESHOLD)
            DeliverAxis(axis, offset > 0, int32_t(offset));
    }
    for (int32_t hat = 0; hat < 4; ++hat) {
        const uint32_t now = state.rgdwPOV[hat];
        if (now == s_previous.rgdwPOV[hat])
            continue;
        if ((now & 0xFFFF) == POV_CENTRED_LOW)
            DeliverButton(false, HAT_0 + hat, -1.0f);
        else
            DeliverButton(true, HAT_0 + hat, float(now));
    }
    DeliverButtonChanges(state.rgbButtons, s_previous.rgbButtons, 128);
    s_previous = state;
    return true;
}

} // namespace kv::input
