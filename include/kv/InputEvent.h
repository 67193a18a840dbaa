#pragma once
// The input record every input source delivers, its event types, modifier
// bits and codes. The game, the widget desktop and the GUI module are
// written against this vocabulary.

#include <cstdint>

struct SInputEvent;

// A device's filter callback and a binding's callback; true consumes the event.
using InputEventCallback = bool (*)(SInputEvent* event);

// Modules exchange the record in exactly this packed form. The callback is a
// native pointer, so the record is 23 bytes plus a pointer (27 where pointers
// are 32 bits); it is never written to a file as a whole.
#pragma pack(push, 1)
struct SInputEvent {
    uint32_t type;
    uint32_t deviceIndex;
    float hatValue;     // joystick hats: hundredths of a degree, -1.0 centred
    uint16_t character; // keyboard: character for the modifiers in force
    uint8_t modifiers;  // keyboard: MOD_ bits after this event
    int32_t value;      // code for EVENT_PRESSED/RELEASED, amount for axes
    uint32_t spare;
    InputEventCallback callback; // bindings only
};
#pragma pack(pop)
static_assert(sizeof(SInputEvent) == 23 + sizeof(void*), "SInputEvent is packed");

enum InputEventType : uint32_t {
    EVENT_AXIS_X_INC = 0,
    EVENT_AXIS_X_DEC = 1,
    EVENT_AXIS_Y_INC = 2,
    EVENT_AXIS_Y_DEC = 3,
    EVENT_AXIS_Z_INC = 4,
    EVENT_AXIS_Z_DEC = 5,
    EVENT_PRESSED = 6,
    EVENT_RELEASED = 7,
};

enum InputModifier : uint8_t {
    MOD_LSHIFT = 0x01,
    MOD_RSHIFT = 0x02,
    MOD_LALT = 0x04,
    MOD_RALT = 0x08,
    MOD_LCONTROL = 0x10,
    MOD_RCONTROL = 0x20,
};

constexpr uint8_t MOD_SHIFT = MOD_LSHIFT | MOD_RSHIFT;
constexpr uint8_t MOD_ALT = MOD_LALT | MOD_RALT;
constexpr uint8_t MOD_CONTROL = MOD_LCONTROL | MOD_RCONTROL;

// Button n is BUTTON_0 + n (mouse 0..7, joystick 0..127); hat n is HAT_0 + n.
constexpr int32_t BUTTON_0 = 111;
constexpr int32_t HAT_0 = 239;

// Key codes 0..110, the rows of the key table.
enum KeyCode : int32_t {
    KEY_NOKEY = 0,
    KEY_BACKSPACE,
    KEY_TAB,
    KEY_RETURN,
    KEY_PAUSE,
    KEY_CAPSLOCK,
    KEY_ESCAPE,
    KEY_SPACE,
    KEY_PAGE_DOWN,
    KEY_PAGE_UP,
    KEY_END,
    KEY_HOME,
    KEY_LEFT,
    KEY_UP,
    KEY_RIGHT,
    KEY_DOWN,
    KEY_PRINT,
    KEY_INSERT,
    KEY_DELETE,
    KEY_HELP,
    KEY_0,
    KEY_1,
    KEY_2,
    KEY_3,
    KEY_4,
    KEY_5,
    KEY_6,
    KEY_7,
    KEY_8,
    KEY_9,
    KEY_A,
    KEY_B,
    KEY_C,
    KEY_D,
    KEY_E,
    KEY_F,
    KEY_G,
    KEY_H,
    KEY_I,
    KEY_J,
    KEY_K,
    KEY_L,
    KEY_M,
    KEY_N,
    KEY_O,
    KEY_P,
    KEY_Q,
    KEY_R,
    KEY_S,
    KEY_T,
    KEY_U,
    KEY_V,
    KEY_W,
    KEY_X,
    KEY_Y,
    KEY_Z,
    KEY_TILDE,
    KEY_MINUS,
    KEY_EQUALS,
    KEY_LBRACKET,
    KEY_RBRACKET,
    KEY_BACKSLASH,
    KEY_SEMICOLON,
    KEY_APOSTROPHE,
    KEY_COMMA,
    KEY_PERIOD,
    KEY_SLASH,
    KEY_NUMPAD0,
    KEY_NUMPAD1,
    KEY_NUMPAD2,
    KEY_NUMPAD3,
    KEY_NUMPAD4,
    KEY_NUMPAD5,
    KEY_NUMPAD6,
    KEY_NUMPAD7,
    KEY_NUMPAD8,
    KEY_NUMPAD9,
    KEY_MULTIPLY,
    KEY_ADD,
    KEY_SEPARATOR,
    KEY_SUBTRACT,
    KEY_DECIMAL,
    KEY_DIVIDE,
    KEY_NUMPADENTER,
    KEY_F1,
    KEY_F2,
    KEY_F3,
    KEY_F4,
    KEY_F5,
    KEY_F6,
    KEY_F7,
    KEY_F8,
    KEY_F9,
    KEY_F10,
    KEY_F11,
    KEY_F12,
    KEY_F13,
    KEY_F14,
    KEY_F15,
    KEY_NUMLOCK,
    KEY_SCROLLLOCK,
    KEY_LCONTROL,
    KEY_RCONTROL,
    KEY_LALT,
    KEY_RALT,
    KEY_LSHIFT,
    KEY_RSHIFT,
    KEY_WIN_LWINDOW,
    KEY_WIN_RWINDOW,
    KEY_WIN_APPS,
    KEY_OEM,
    KEY_COUNT,
};
static_assert(KEY_COUNT == 111);
static_assert(KEY_COUNT == BUTTON_0);

// One row of the process-wide key table. The characters are filled for the
// keyboard layout in force when the last keyboard was created.
struct SKeyTableEntry {
    uint32_t code;
    uint32_t scanCode; // 0: the key is never reported
    const char* name;
    char16_t plain;
    char16_t shift;
    char16_t altGr;
};
