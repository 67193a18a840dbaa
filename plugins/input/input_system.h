#pragma once
#include <cstdint>

#include "core/module_memory.h"
#include "core/plugin_module.h"
#include "kv/IInput.h"
#include "kv/IInputDevice.h"
#include "kv/IInputHandler.h"
#include "kv/InputEvent.h"
#include "kv/Ref.h"
#include "kv/RefCounted.h"

struct ISystem;
struct IMemory;

namespace kv::dinput {
struct IDirectInput8;
struct DeviceInstance;
}

namespace kv::input {

// One recorded or loaded event and the frame it belongs to.
struct SRecordNode {
    SRecordNode* next;
    SInputEvent event;
    uint32_t frame;
};

// The module's entry state; the input system counts in it while it lives.
CPlugInModule& Module();

// The one input system of the process. Its IInputHandler face is the record
// hook that sees every dispatched event while recording.
class CInputSystem final : public CCounted<IInput>, public IInputHandler, public CAllocated {
public:
    static constexpr int32_t MAX_DEVICES = 12;
    static constexpr int32_t MAX_HANDLERS = 31;
    static constexpr uint32_t FLAG_RECORDING = 0x1;
    static constexpr uint32_t FLAG_PLAYBACK = 0x2;

    // CreatePlugIn's work: the shared input system with a reference added,
    // or a new one; null when the input services or the memory are missing.
    static CInputSystem* Create(ISystem* system);

    void* QueryInterface(uint32_t code) override;
    void SetAcquired(bool acquired) override;
    bool Update() override;
    int32_t ReservedA() override { return 0; }
    int32_t ReservedB(int32_t) override { return 0; }
    int32_t AddBindingToAll(const SInputEvent* binding) override;
    int32_t RegisterHandler(IInputHandler* handler, bool atFront) override;
    int32_t UnregisterHandler(IInputHandler* handler) override;
    int32_t StartRecording() override;
    int32_t LoadRecording(IStream* stream) override;
    int32_t SaveRecording(IStream* stream) override;
    int32_t Init(uint32_t window, int32_t exclusiveMouse) override;

    // The record hook.
    int32_t OnInputEvent(const SInputEvent* event) override { return RecordEvent(event); }
    int32_t RecordEvent(const SInputEvent* event);

    // Hands one event to the record hook and then to the handlers in table
    // order until one consumes it.
    void Dispatch(const SInputEvent* event);

    ISystem* System() const { return m_system.Get(); }
    uint32_t Frame() const { return m_frame; }

private:
    CInputSystem(ISystem* system, dinput::IDirectInput8* directInput);
    ~CInputSystem() override;

    static int32_t OnDeviceFound(const dinput::DeviceInstance* instance, void* context);
    static void OnActivation(void* context, bool active, bool minimised);
    int32_t AddDevice(const dinput::DeviceInstance* instance);
    void Replay();
    static void FreeList(SRecordNode*& head);

    CRef<ISystem> m_system;
    CRef<dinput::IDirectInput8> m_directInput;
    CRef<IInputDevice> m_devices[MAX_DEVICES];
    int32_t m_nextDevice = 0;
    uint32_t m_window = 0;
    int32_t m_deviceCount = 0;
    IInputHandler* m_handlers[MAX_HANDLERS] = {};
    IInputHandler* m_recordHook = nullptr;
    uint32_t m_frame = 0;
    uint32_t m_flags = 0;
    // Recording and playback keep their own lists, so that a save never
    // writes replayed events.
    SRecordNode* m_recorded = nullptr; // newest first
    SRecordNode* m_playback = nullptr; // oldest first
    SRecordNode* m_cursor = nullptr;
    int32_t m_exclusiveMouse = 1;
    bool m_windowHooked = false;
};


} // namespace kv::input
