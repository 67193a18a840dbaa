#pragma once
#include <cstdint>

struct SInputEvent;

// A receiver of input events in the input system's handler table.
struct IInputHandler {
    // Non-zero consumes the event: it goes to no further handler.
    virtual int32_t OnInputEvent(const SInputEvent* event) = 0;

protected:
    virtual ~IInputHandler() = default;
};
