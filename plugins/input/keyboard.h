#pragma once
#include <cstdint>

#include "kv/Ref.h"
#include "kv/ScriptObject.h"
#include "plugins/input/input_device.h"

namespace kv::input {

// A DirectInput keyboard: 256 key states compared poll by poll, the modifier
// state, the layout's characters and 64 bindings.
class CWin32Keyboard final : public CInputDevice, public CScriptObject {
public:
    static constexpr int32_t MAX_BINDINGS = 64;

    static IInputDevice* Create(CInputSystem* inputSystem, dinput::IDirectInput8* directInput, uint32_t guidInstance,
                                uint32_t window, int32_t deviceIndex);

    void SetAcquired(bool acquired) override;
    bool Update(bool unused) override;
    int32_t AddBinding(const SInputEvent* binding) override;

    void BindToScript(IScriptEngine* engine, const char* instanceName, CScriptObject* parent,
                      const char* typeTag) override;
    const char* GetTypeName() override { return "Win32Keyboard"; }

private:
    CWin32Keyboard(CInputSystem* inputSystem, dinput::IDirectInputDevice8* device, int32_t deviceIndex);
    ~CWin32Keyboard() override;

    void PublishToScript();
    void ClearKeys();
    void DeliverKey();

    SInputEvent m_bindings[MAX_BINDINGS] = {};
    int32_t m_keyDown[256] = {};
    SInputEvent m_current{}; // its modifiers hold the modifier state between polls
    CRef<IScriptEngine> m_scriptEngine;
};

// Fills the key table's characters and the scan-code map for the layout in force.
void TranslateKeyTable(dinput::IDirectInput8* directInput);

// The key code of a DirectInput scan code; 0 ("nokey") for a code no row holds.
int32_t KeyCodeOfScanCode(uint8_t scanCode);

} // namespace kv::input
