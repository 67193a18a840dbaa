#include "plugins/input/keyboard.h"

#include <cstring>

#include "kv/IScriptEngine.h"
#include "kv/ISystem.h"
#include "kv/Types.h"
#include "platform/dinput/dinput.h"
#include "plugins/input/input_system.h"
#include "plugins/input/key_table.h"

namespace kv::input {
namespace {

int32_t s_scanMap[256] = {};
uint32_t s_scriptClass = 0;
uint8_t s_state[dinput::KEYBOARD_STATE_SIZE] = {};

char16_t Translate(dinput::IDirectInput8* directInput, const SKeyTableEntry& row, dinput::ShiftState shift)
{
    char16_t character = 0;
    const int32_t result = directInput->TranslateScanCode(row.scanCode, shift, &character);
    if (result > 0)
        return character;
    if (result == 0)
        return 0;
    // The platform does not know its layout's characters: the US layout's.
    return shift == dinput::ShiftState::AltGr ? 0
                                              : UsLayoutCharacter(int32_t(row.code), shift == dinput::ShiftState::Shift);
}

uint8_t ModifierOf(int32_t code)
{
    switch (code) {
    case KEY_LCONTROL: return MOD_LCONTROL;
    case KEY_RCONTROL: return MOD_RCONTROL;
    case KEY_LALT: return MOD_LALT;
    case KEY_RALT: return MOD_RALT;
    case KEY_LSHIFT: return MOD_LSHIFT;
    case KEY_RSHIFT: return MOD_RSHIFT;
    default: return 0;
    }
}

char16_t CharacterOf(int32_t code, uint8_t modifiers)
{
    const SKeyTableEntry& row = KeyTable()[code];
    if (modifiers & MOD_ALT)
        return row.altGr;
    if (modifiers & MOD_SHIFT)
        return row.shift;
    if (modifiers & MOD_CONTROL)
        return 0;
    return row.plain;
}

} // namespace

void TranslateKeyTable(dinput::IDirectInput8* directInput)
{
    memset(s_scanMap, 0, sizeof(s_scanMap));
    SKeyTableEntry* table = KeyTable();
    for (int32_t code = 1; code < KEY_COUNT; ++code) {
        SKeyTableEntry& row = table[code];
        row.plain = Translate(directInput, row, dinput::ShiftState::None);
        row.shift = Translate(directInput, row, dinput::ShiftState::Shift);
        row.altGr = Translate(directInput, row, dinput::ShiftState::AltGr);
        if (row.scanCode)
            s_scanMap[row.scanCode] = code;
    }
}

int32_t KeyCodeOfScanCode(uint8_t scanCode)
{
    return s_scanMap[scanCode];
}

IInputDevice* CWin32Keyboard::Create(CInputSystem* inputSystem, dinput::IDirectInput8* directInput,
                                     uint32_t guidInstance, uint32_t window, int32_t deviceIndex)
{
    dinput::IDirectInputDevice8* device = CreateDevice(directInput, guidInstance);
    if (!device)
        return nullptr;
    auto* keyboard = new CWin32Keyboard(inputSystem, device, deviceIndex);
    if (!keyboard) {
        device->Release();
        return nullptr;
    }
    keyboard->PublishToScript();
    TranslateKeyTable(directInput);
    device->SetDataFormat(dinput::DataFormat::Keyboard);
    device->SetCooperativeLevel(window, dinput::DISCL_NONEXCLUSIVE | dinput::DISCL_FOREGROUND);
    return static_cast<CInputDevice*>(keyboard);
}

CWin32Keyboard::CWin32Keyboard(CInputSystem* inputSystem, dinput::IDirectInputDevice8* device, int32_t deviceIndex)
    : CInputDevice(inputSystem, device, deviceIndex)
{
}

CWin32Keyboard::~CWin32Keyboard() = default;

void CWin32Keyboard::PublishToScript()
{
    m_scriptEngine.Reset(static_cast<IScriptEngine*>(m_inputSystem->System()->GetInterface(FourCC("ISCR"), 2)));
    if (!m_scriptEngine)
        return;
    m_scriptEngine->RegisterClass("CWin32Keyboard", nullptr, nullptr, nullptr, KeyScriptConstants(), &s_scriptClass);
    BindToScript(m_scriptEngine.Get(), "KEYBOARD", nullptr, "IKey");
}

void CWin32Keyboard::BindToScript(IScriptEngine* engine, const char* instanceName, CScriptObject* parent,
                                  const char* typeTag)
{
    scriptEngine = engine;
    engine->BindObject(this, "CWin32Keyboard", parent, typeTag, instanceName, &scriptHandle);
}

void CWin32Keyboard::ClearKeys()
{
    memset(m_keyDown, 0, sizeof(m_keyDown));
    m_current = {};
}

void CWin32Keyboard::SetAcquired(bool acquired)
{
    if (acquired == m_acquired)
        return;
    ChangeAcquisition(acquired, "keyboard");
    if (acquired)
        ClearKeys();
    m_acquired = acquired;
}

int32_t CWin32Keyboard::AddBinding(const SInputEvent* binding)
{
    for (SInputEvent& slot : m_bindings) {
        if (!slot.callback) {
            memcpy(&slot, binding, sizeof(SInputEvent));
            return RESULT_OK;
        }
    }
    return RESULT_OUT_OF_MEMORY;
}

bool CWin32Keyboard::Update(bool)
{
    if (!m_acquired)
        return true;
    memset(s_state, 0, sizeof(s_state));
    if (m_device->GetDeviceState(sizeof(s_state), s_state) < 0) {
        if (m_acquired)
            m_device->Acquire();
        // A lost device forgets its held keys and with them the modifiers.
        ClearKeys();
        return true;
    }
    m_current.deviceIndex = uint32_t(m_deviceIndex);
    for (int32_t scanCode = 1; scanCode < 256; ++scanCode) {
        const bool down = (s_state[scanCode] & dinput::KEY_DOWN_BIT) != 0;
        int32_t& wasDown = m_keyDown[scanCode];
        if (!wasDown && !down)
            continue;
        wasDown = down;
        m_current.type = down ? EVENT_PRESSED : EVENT_RELEASED;
        m_current.character = 0;
        m_current.value = s_scanMap[scanCode];
        DeliverKey();
    }
    return true;
}

void CWin32Keyboard::DeliverKey()
{
    const uint8_t modifier = ModifierOf(m_current.value);
    if (modifier) {
        if (m_current.type == EVENT_PRESSED)
            m_current.modifiers |= modifier;
        else
            m_current.modifiers &= uint8_t(~modifier);
    } else {
        m_current.character = CharacterOf(m_current.value, m_current.modifiers);
    }
    m_inputSystem->Dispatch(&m_current);
    if (m_callback && m_callback(&m_current))
        return;
    for (SInputEvent& binding : m_bindings) {
        if (binding.callback && binding.type == m_current.type && binding.value == m_current.value &&
            binding.modifiers == m_current.modifiers && binding.callback(&binding))
            break;
    }
}

} // namespace kv::input
