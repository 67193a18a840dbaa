#include "plugins/input/key_table.h"

namespace kv::input {
namespace {
// Rows by key code: scan code of the DirectInput keyboard format, display
// name (as the game shows it, spelling included), script constant, and the
// US layout's plain and shifted characters.
struct SKeyRow {
    uint32_t scanCode;
    const char* name;
    const char* constant;
    char16_t usPlain;
    char16_t usShift;
};

constexpr SKeyRow KEY_ROWS[KEY_COUNT] = {
    {0x00, "nokey", nullptr, 0, 0},
    {0x0E, "Backspace", "KEY_BACKSPACE", u'\b', u'\b'},
    {0x0F, "Tabulator", "KEY_TAB", u'\t', u'\t'},
    {0x1C, "Return", "KEY_RETURN", u'\r', u'\r'},
    {0xC5, "Pause", "KEY_PAUSE", 0, 0},
    {0x3A, "Caps Lock", "KEY_CAPSLOCK", 0, 0},
    {0x01, "Escape", "KEY_ESCAPE", u'\x1b', u'\x1b'},
    {0x39, "Space", "KEY_SPACE", u' ', u' '},
    {0xD1, "Page Down", "KEY_PAGE_DOWN", 0, 0},
    {0xC9, "Page Up", "KEY_PAGE_UP", 0, 0},
    {0xCF, "End", "KEY_END", 0, 0},
    {0xC7, "Home", "KEY_HOME", 0, 0},
    {0xCB, "Left Arrow", "KEY_LEFT", 0, 0},
    {0xC8, "Up Arrow", "KEY_UP", 0, 0},
    {0xCD, "Right Arrow", "KEY_RIGHT", 0, 0},
    {0xD0, "Down Arrorw", "KEY_DOWN", 0, 0},
    {0xB7, "Print", "KEY_PRINT", 0, 0},
    {0xD2, "Insert", "KEY_INSERT", 0, 0},
    {0xD3, "Delete", "KEY_DELETE", 0, 0},
    {0x00, "Help", "KEY_HELP", 0, 0},
    {0x0B, "0", "KEY_0", u'0', u')'},
    {0x02, "1", "KEY_1", u'1', u'!'},
    {0x03, "2", "KEY_2", u'2', u'@'},
    {0x04, "3", "KEY_3", u'3', u'#'},
    {0x05, "4", "KEY_4", u'4', u'$'},
    {0x06, "5", "KEY_5", u'5', u'%'},
    {0x07, "6", "KEY_6", u'6', u'^'},
    {0x08, "7", "KEY_7", u'7', u'&'},
    {0x09, "8", "KEY_8", u'8', u'*'},
    {0x0A, "9", "KEY_9", u'9', u'('},
    {0x1E, "A", "KEY_A", u'a', u'A'},
    {0x30, "B", "KEY_B", u'b', u'B'},
    {0x2E, "C", "KEY_C", u'c', u'C'},
    {0x20, "D", "KEY_D", u'd', u'D'},
    {0x12, "E", "KEY_E", u'e', u'E'},
    {0x21, "F", "KEY_F", u'f', u'F'},
    {0x22, "G", "KEY_G", u'g', u'G'},
    {0x23, "H", "KEY_H", u'h', u'H'},
    {0x17, "I", "KEY_I", u'i', u'I'},
    {0x24, "J", "KEY_J", u'j', u'J'},
    {0x25, "K", "KEY_K", u'k', u'K'},
    {0x26, "L", "KEY_L", u'l', u'L'},
    {0x32, "M", "KEY_M", u'm', u'M'},
    {0x31, "N", "KEY_N", u'n', u'N'},
    {0x18, "O", "KEY_O", u'o', u'O'},
    {0x19, "P", "KEY_P", u'p', u'P'},
    {0x10, "Q", "KEY_Q", u'q', u'Q'},
    {0x13, "R", "KEY_R", u'r', u'R'},
    {0x1F, "S", "KEY_S", u's', u'S'},
    {0x14, "T", "KEY_T", u't', u'T'},
    {0x16, "U", "KEY_U", u'u', u'U'},
    {0x2F, "V", "KEY_V", u'v', u'V'},
    {0x11, "W", "KEY_W", u'w', u'W'},
    {0x2D, "X", "KEY_X", u'x', u'X'},
    {0x15, "Y", "KEY_Y", u'y', u'Y'},
    {0x2C, "Z", "KEY_Z", u'z', u'Z'},
    {0x29, "Tilde", "KEY_TILDE", u'`', u'~'},
    {0x0C, "Minus", "KEY_MINUS", u'-', u'_'},
    {0x0D, "Equals", "KEY_EQUALS", u'=', u'+'},
    {0x1A, "Left Bracket", "KEY_LBRACKET", u'[', u'{'},
    {0x1B, "Right Bracket", "KEY_RBRACKET", u']', u'}'},
    {0x2B, "Backslash", "KEY_BACKSLASH", u'\\', u'|'},
    {0x27, "Semilcolon", "KEY_SEMICOLON", u';', u':'},
    {0x28, "Apostrophe", "KEY_APOSTROPHE", u'\'', u'"'},
    {0x33, "Comma", "KEY_COMMA", u',', u'<'},
    {0x34, "Period", "KEY_PERIOD", u'.', u'>'},
    {0x35, "Slash", "KEY_SLASH", u'/', u'?'},
    {0x52, "Numpad 0", "KEY_NUMPAD0", 0, 0},
    {0x4F, "Numpad 1", "KEY_NUMPAD1", 0, 0},
    {0x50, "Numpad 2", "KEY_NUMPAD2", 0, 0},
    {0x51, "Numpad 3", "KEY_NUMPAD3", 0, 0},
    {0x4B, "Numpad 4", "KEY_NUMPAD4", 0, 0},
    {0x4C, "Numpad 5", "KEY_NUMPAD5", 0, 0},
    {0x4D, "Numpad 6", "KEY_NUMPAD6", 0, 0},
    {0x47, "Numpad 7", "KEY_NUMPAD7", 0, 0},
    {0x48, "Numpad 8", "KEY_NUMPAD8", 0, 0},
    {0x49, "Numpad 9", "KEY_NUMPAD9", 0, 0},
    {0x37, "Multiply", "KEY_MULTIPLY", u'*', u'*'},
    {0x4E, "Add", "KEY_ADD", u'+', u'+'},
    {0x00, "Seperator", "KEY_SEPARATOR", 0, 0},
    {0x4A, "Subtract", "KEY_SUBTRACT", u'-', u'-'},
    {0x53, "Decimal", "KEY_DECIMAL", 0, 0},
    {0xB5, "Divide", "KEY_DIVIDE", 0, 0},
    {0x9C, "Numpad Enter", "KEY_NUMPADENTER", 0, 0},
    {0x3B, "F1", "KEY_F1", 0, 0},
    {0x3C, "F2", "KEY_F2", 0, 0},
    {0x3D, "F3", "KEY_F3", 0, 0},
    {0x3E, "F4", "KEY_F4", 0, 0},
    {0x3F, "F5", "KEY_F5", 0, 0},
    {0x40, "F6", "KEY_F6", 0, 0},
    {0x41, "F7", "KEY_F7", 0, 0},
    {0x42, "F8", "KEY_F8", 0, 0},
    {0x43, "F9", "KEY_F9", 0, 0},
    {0x44, "F10", "KEY_F10", 0, 0},
    {0x57, "F11", "KEY_F11", 0, 0},
    {0x58, "F12", "KEY_F12", 0, 0},
    {0x64, "F13", "KEY_F13", 0, 0},
    {0x65, "F14", "KEY_F14", 0, 0},
    {0x66, "F15", "KEY_F15", 0, 0},
    {0x45, "Num Lock", "KEY_NUMLOCK", 0, 0},
    {0x46, "Scroll Lock", "KEY_SCROLLLOCK", 0, 0},
    {0x1D, "Left Control", "KEY_LCONTROL", 0, 0},
    {0x9D, "Right Control", "KEY_RCONTROL", 0, 0},
    {0x38, "Left Alt", "KEY_LALT", 0, 0},
    {0xB8, "Right Alt", "KEY_RALT", 0, 0},
    {0x2A, "Left Shift", "KEY_LSHIFT", 0, 0},
    {0x36, "Right Shift", "KEY_RSHIFT", 0, 0},
    {0xDB, "Left Win", "KEY_WIN_LWINDOW", 0, 0},
    {0xDC, "Right Win", "KEY_WIN_RWINDOW", 0, 0},
    {0xDD, "Apps", "KEY_WIN_APPS", 0, 0},
    {0x56, "OEM Key", nullptr, u'\\', u'|'},
};

SKeyTableEntry s_keyTable[KEY_COUNT];
SScriptConstant s_constants[KEY_COUNT];

bool Build()
{
    int32_t constantCount = 0;
    for (int32_t code = 0; code < KEY_COUNT; ++code) {
        const SKeyRow& row = KEY_ROWS[code];
        s_keyTable[code] = {uint32_t(code), row.scanCode, row.name, 0, 0, 0};
        if (row.constant)
            s_constants[constantCount++] = {row.constant, code, SCRIPT_CONSTANT_INTEGER};
    }
    s_constants[constantCount] = {};
    return true;
}

const bool s_built = Build();

} // namespace

SKeyTableEntry* KeyTable()
{
    return s_keyTable;
}

char16_t UsLayoutCharacter(int32_t code, bool shift)
{
    if (code < 0 || code >= KEY_COUNT)
        return 0;
    return shift ? KEY_ROWS[code].usShift : KEY_ROWS[code].usPlain;
}

const SScriptConstant* KeyScriptConstants()
{
    return s_constants;
}

} // namespace kv::input
