#pragma once
#include <cstdint>

#include "core/module_memory.h"
#include "kv/IInputDevice.h"
#include "kv/InputEvent.h"
#include "kv/Ref.h"
#include "kv/RefCounted.h"

namespace kv::dinput {
struct IDirectInputDevice8;
struct IDirectInput8;
}

namespace kv::input {

class CInputSystem;

// What the keyboard, mouse and joystick share: the reference count, the
// DirectInput device, the filter callback and the acquired flag.
class CInputDevice : public CCounted<IInputDevice>, public CAllocated {
public:
    void* QueryInterface(uint32_t code) override;
    InputEventCallback SetCallback(InputEventCallback callback) override;

protected:
    CInputDevice(CInputSystem* inputSystem, dinput::IDirectInputDevice8* device, int32_t deviceIndex);
    ~CInputDevice() override;

    // Acquire or Unacquire; a failure is logged as "!!! Could not <verb> <kind>".
    void ChangeAcquisition(bool acquired, const char* kind);
    void Log(const char* format, int32_t result);

    // The device of the instance, or null when it cannot be made.
    static dinput::IDirectInputDevice8* CreateDevice(dinput::IDirectInput8* directInput, uint32_t guidInstance);

    CBorrowed<CInputSystem> m_inputSystem; // it keeps the device
    CRef<dinput::IDirectInputDevice8> m_device;
    InputEventCallback m_callback = nullptr;
    int32_t m_deviceIndex;
    bool m_acquired = false;
};

// A mouse or joystick: one binding slot per axis event type and per code.
class CSlotDevice : public CInputDevice {
public:
    void SetAcquired(bool acquired) override;
    int32_t AddBinding(const SInputEvent* binding) override;

protected:
    // Codes BUTTON_0..lastCode bind to slot code - codeToSlot.
    CSlotDevice(CInputSystem* inputSystem, dinput::IDirectInputDevice8* device, int32_t deviceIndex,
                SInputEvent* slots, int32_t lastCode, int32_t codeToSlot);

    // Dispatch, then the filter, then the binding of the event's slot.
    void Deliver(SInputEvent& event);
    void DeliverAxis(uint32_t axis, bool above, int32_t value);
    void DeliverButton(bool pressed, int32_t code, float hatValue = 0.0f);
    // One event per button byte that differs from the previous reading.
    void DeliverButtonChanges(const uint8_t* buttons, const uint8_t* previous, int32_t count);

private:
    SInputEvent* m_slots;
    int32_t m_lastCode;
    int32_t m_codeToSlot;
};

} // namespace kv::input
