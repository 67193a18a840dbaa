#include "plugins/input/input_device.h"

#include <cstring>

#include "kv/ISystem.h"
#include "kv/Types.h"
#include "platform/dinput/dinput.h"
#include "plugins/input/input_system.h"

namespace kv::input {

CInputDevice::CInputDevice(CInputSystem* inputSystem, dinput::IDirectInputDevice8* device, int32_t deviceIndex)
    : m_inputSystem(inputSystem), m_device(device), m_deviceIndex(deviceIndex)
{
}

CInputDevice::~CInputDevice()
{
    m_device->Unacquire();
}

void* CInputDevice::QueryInterface(uint32_t code)
{
    if (code != 0)
        return nullptr;
    AddRef();
    return static_cast<IInputDevice*>(this);
}

InputEventCallback CInputDevice::SetCallback(InputEventCallback callback)
{
    const InputEventCallback previous = m_callback;
    m_callback = callback;
    return previous;
}

void CInputDevice::ChangeAcquisition(bool acquired, const char* kind)
{
    const dinput::Result result = acquired ? m_device->Acquire() : m_device->Unacquire();
    if (result < 0) {
        m_inputSystem->System()->Log("!!! Could not %s %s: 0x%08x", acquired ? "acquire" : "unacquire", kind,
                                     uint32_t(result));
    }
}

void CInputDevice::Log(const char* format, int32_t result)
{
    m_inputSystem->System()->Log(format, uint32_t(result));
}

dinput::IDirectInputDevice8* CInputDevice::CreateDevice(dinput::IDirectInput8* directInput, uint32_t guidInstance)
{
    dinput::IDirectInputDevice8* device = nullptr;
    if (directInput->CreateDevice(guidInstance, &device) < 0)
        return nullptr;
    return device;
}

CSlotDevice::CSlotDevice(CInputSystem* inputSystem, dinput::IDirectInputDevice8* device, int32_t deviceIndex,
                         SInputEvent* slots, int32_t lastCode, int32_t codeToSlot)
    : CInputDevice(inputSystem, device, deviceIndex), m_slots(slots), m_lastCode(lastCode), m_codeToSlot(codeToSlot)
{
}

void CSlotDevice::SetAcquired(bool acquired)
{
    if (acquired == m_acquired)
        return;
    // The joystick reports its failures with the mouse's text, as it always did.
    ChangeAcquisition(acquired, "mouse");
    m_acquired = acquired;
}

int32_t CSlotDevice::AddBinding(const SInputEvent* binding)
{
    if (int32_t(binding->type) < 0)
        return RESULT_INVALID_PARAMETER;
    int32_t slot = 0;
    if (binding->type <= EVENT_AXIS_Z_DEC) {
        slot = int32_t(binding->type);
    } else if (binding->type == EVENT_PRESSED) {
        if (binding->value < BUTTON_0 || binding->value > m_lastCode)
            return RESULT_INVALID_PARAMETER;
        slot = binding->value - m_codeToSlot;
    } else {
        return RESULT_INVALID_PARAMETER;
    }
    memcpy(&m_slots[slot], binding, sizeof(SInputEvent));
    return RESULT_OK;
}

void CSlotDevice::Deliver(SInputEvent& event)
{
    m_inputSystem->Dispatch(&event);
    if (m_callback && m_callback(&event))
        return;
    int32_t slot = -1;
    if (event.type <= EVENT_AXIS_Z_DEC)
        slot = int32_t(event.type);
    else if (event.value >= BUTTON_0 && event.value <= m_lastCode)
        slot = event.value - m_codeToSlot;
    if (slot >= 0 && m_slots[slot].callback)
        m_slots[slot].callback(&event);
}

void CSlotDevice::DeliverAxis(uint32_t axis, bool above, int32_t value)
{
    SInputEvent event{};
    event.type = 2 * axis + (above ? 0 : 1);
    event.deviceIndex = uint32_t(m_deviceIndex);
    event.value = value;
    Deliver(event);
}

void CSlotDevice::DeliverButton(bool pressed, int32_t code, float hatValue)
{
    SInputEvent event{};
    event.type = pressed ? EVENT_PRESSED : EVENT_RELEASED;
    event.deviceIndex = uint32_t(m_deviceIndex);
    event.hatValue = hatValue;
    event.value = code;
    Deliver(event);
}

void CSlotDevice::DeliverButtonChanges(const uint8_t* buttons, const uint8_t* previous, int32_t count)
{
    for (int32_t button = 0; button < count; ++button) {
        if (buttons[button] != previous[button])
            DeliverButton((buttons[button] & dinput::KEY_DOWN_BIT) != 0, BUTTON_0 + button);
    }
}

} // namespace kv::input
