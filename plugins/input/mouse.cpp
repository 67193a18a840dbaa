#include "plugins/input/mouse.h"

#include "platform/dinput/dinput.h"
#include "kv/ISystem.h"
#include "plugins/input/input_system.h"

namespace kv::input {
namespace {

dinput::DIMOUSESTATE2 s_previous{};

} // namespace

void ResetPreviousMouseReading()
{
    s_previous = {};
}

IInputDevice* CWin32Mouse::Create(CInputSystem* inputSystem, dinput::IDirectInput8* directInput, uint32_t guidInstance,
                                  uint32_t window, int32_t deviceIndex, bool exclusive)
{
    dinput::IDirectInputDevice8* device = CreateDevice(directInput, guidInstance);
    if (!device)
        return nullptr;
    auto* mouse = new CWin32Mouse(inputSystem, device, window, deviceIndex, exclusive);
    if (!mouse) {
        device->Release();
        return nullptr;
    }
    mouse->m_directInput = directInput;
    if (!exclusive)
        directInput->GetCursorPosition(window, &mouse->m_lastCursorX, &mouse->m_lastCursorY);
    return mouse;
}

CWin32Mouse::CWin32Mouse(CInputSystem* inputSystem, dinput::IDirectInputDevice8* device, uint32_t window,
                         int32_t deviceIndex, bool exclusive)
    : CSlotDevice(inputSystem, device, deviceIndex, m_bindings, LAST_CODE, BUTTON_0 - 6), m_window(window),
      m_exclusive(exclusive)
{
    const uint32_t level = exclusive ? dinput::DISCL_EXCLUSIVE | dinput::DISCL_FOREGROUND
                                     : dinput::DISCL_NONEXCLUSIVE | dinput::DISCL_BACKGROUND;
    dinput::Result result = m_device->SetCooperativeLevel(window, level);
    if (result < 0)
        Log("Mouse: Could not set cooperative level: 0x%08x", result);
    result = m_device->SetDataFormat(dinput::DataFormat::Mouse2);
    if (result < 0)
        Log("Mouse: Could not set data format: 0x%08x", result);
    m_inputSystem->System()->Log("Set mouse exclusive mode.");
}

bool CWin32Mouse::ReadCursorDelta(int32_t* x, int32_t* y)
{
    int32_t cursorX = 0;
    int32_t cursorY = 0;
    *x = 0;
    *y = 0;
    if (!m_directInput->GetCursorPosition(m_window, &cursorX, &cursorY))
        return false;
    if (cursorX >= 0 && cursorY >= 0) {
        *x = cursorX - m_lastCursorX;
        *y = cursorY - m_lastCursorY;
        m_lastCursorX = cursorX;
        m_lastCursorY = cursorY;
    }
    return true;
}

bool CWin32Mouse::Update(bool)
{
    if (!m_acquired)
        return true;
    dinput::DIMOUSESTATE2 state{};
    bool read = m_device->GetDeviceState(sizeof(state), &state) >= 0;
    if (read && !m_exclusive)
        read = ReadCursorDelta(&state.lX, &state.lY);
    if (!read) {
        if (m_acquired)
            m_device->Acquire();
        return true;
    }

    // The axes are relative: each non-zero reading is a movement of its own,
    // whatever the previous one was.
    const int32_t axes[] = {state.lX, state.lY, state.lZ};
    for (uint32_t axis = 0; axis < 3; ++axis) {
        if (axes[axis] != 0)
            DeliverAxis(axis, axes[axis] > 0, axes[axis]);
    }
    DeliverButtonChanges(state.rgbButtons, s_previous.rgbButtons, 8);
    s_previous = state;
    return true;
}

} // namespace kv::input
