#pragma once
#include <cstdint>

#include "kv/InputEvent.h"

// One keyboard, mouse or joystick of the input system.
struct IInputDevice {
    virtual int32_t AddRef() = 0;
    virtual int32_t Release() = 0;
    virtual void* QueryInterface(uint32_t code) = 0; // only 0 answers
    virtual void SetAcquired(bool acquired) = 0;
    virtual bool Update(bool unused) = 0; // one poll; dispatches its events
    virtual InputEventCallback SetCallback(InputEventCallback callback) = 0;
    // 0, RESULT_INVALID_PARAMETER for a binding the device cannot hold,
    // RESULT_OUT_OF_MEMORY when its binding slots are full.
    virtual int32_t AddBinding(const SInputEvent* binding) = 0;

protected:
    virtual ~IInputDevice() = default;
};
