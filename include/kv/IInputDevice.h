#pragma once
#include <cstdint>

#include "kv/InputEvent.h"

// One keyboard, mouse or joystick of the input system.
struct IInputDevice {
    // Adds a reference; returns the new count.
    virtual int32_t AddRef() = 0;
    // Drops a reference; at 0 the device is destroyed and 0 is returned.
    virtual int32_t Release() = 0;
    // Code 0: this device with a reference added.
    virtual void* QueryInterface(uint32_t code) = 0; // only 0 answers
    // Starts or stops reading the device; a device that is not acquired reports nothing.
    virtual void SetAcquired(bool acquired) = 0;
    virtual bool Update(bool unused) = 0; // one poll; dispatches its events
    // Sets the function that receives the device's events; returns the one before.
    virtual InputEventCallback SetCallback(InputEventCallback callback) = 0;
    // 0, RESULT_INVALID_PARAMETER for a binding the device cannot hold,
    // RESULT_OUT_OF_MEMORY when its binding slots are full.
    virtual int32_t AddBinding(const SInputEvent* binding) = 0;

protected:
    virtual ~IInputDevice() = default;
};
