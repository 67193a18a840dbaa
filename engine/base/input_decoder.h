#pragma once
// How a control toolkit reads the input module's events: the widget desktop
// of the game and the GUI module's system read them alike, so that a press,
// a key or a move means the same to both. Each keeps its own key-repeat
// gate and its own pointer and hover state.

#include <cstdint>

#include "kv/InputEvent.h"

namespace kv {

// What an input event asks of the controls.
enum class EInputAction : int32_t {
    None,        // another device's event, a hat or a joystick axis
    ButtonDown,  // a mouse button went down: code is its input code
    ButtonUp,    // a mouse button came up
    KeyDown,     // a key without a character went down: code is its key code
    KeyUp,       // a key without a character came up
    CharDown,    // a key with a character went down (code and character)
    CharUp,      // a key with a character came up
    MoveX,       // the pointer moved across by code pixels
    MoveY,       // the pointer moved down by code pixels
    Wheel,       // the wheel turned by code (above 0: away from the user)
};

struct SInputAction {
    EInputAction action = EInputAction::None;
    int32_t code = 0;       // the button or key code, or the amount of a move or turn
    int32_t character = 0;  // the key's character, 0 for none
    uint32_t modifiers = 0; // MOD_ bits after the event
};

// The first 32 buttons of the first device: the mouse's, as the input
// module numbers them. Higher codes (the joystick's) are keys to the controls.
constexpr bool IsPointerButton(int32_t code)
{
    return code >= BUTTON_0 && code <= BUTTON_0 + 31;
}

// Only device 0 (the system mouse and keyboard) speaks to the controls.
inline SInputAction DecodeInputEvent(const SInputEvent& event)
{
    SInputAction decoded;
    if (event.deviceIndex != 0)
        return decoded;
    decoded.code = event.value;
    decoded.character = event.character;
    decoded.modifiers = event.modifiers;
    switch (event.type) {
    case EVENT_PRESSED:
    case EVENT_RELEASED: {
        const bool pressed = event.type == EVENT_PRESSED;
        if (IsPointerButton(event.value))
            decoded.action = pressed ? EInputAction::ButtonDown : EInputAction::ButtonUp;
        else if (event.character == 0)
            decoded.action = pressed ? EInputAction::KeyDown : EInputAction::KeyUp;
        else
            decoded.action = pressed ? EInputAction::CharDown : EInputAction::CharUp;
        break;
    }
    case EVENT_AXIS_X_INC:
    case EVENT_AXIS_X_DEC:
        decoded.action = EInputAction::MoveX;
        break;
    case EVENT_AXIS_Y_INC:
    case EVENT_AXIS_Y_DEC:
        decoded.action = EInputAction::MoveY;
        break;
    case EVENT_AXIS_Z_INC:
    case EVENT_AXIS_Z_DEC:
        decoded.action = EInputAction::Wheel;
        break;
    default:
        break;
    }
    return decoded;
}

// Moves a pointer coordinate by amount and holds it on a screen extent
// pixels long, so that a mouse that overshoots an edge comes back as soon
// as it turns. An extent below 1 holds it at 0 and above only.
inline void MovePointer(float& coordinate, int32_t amount, float extent)
{
    coordinate += float(amount);
    if (coordinate < 0.0f)
        coordinate = 0.0f;
    const float limit = extent - 1.0f;
    if (limit >= 0.0f && coordinate > limit)
        coordinate = limit;
}

} // namespace kv
