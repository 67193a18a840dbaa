#include "plugins/input/input_system.h"

#include <cstring>

#include "core/plugin_module.h"
#include "kv/IMemory.h"
#include "kv/IStream.h"
#include "kv/ISystem.h"
#include "kv/Types.h"
#include "platform/dinput/dinput.h"
#include "plugins/input/joystick.h"
#include "plugins/input/keyboard.h"
#include "plugins/input/mouse.h"
#include "plugins/input/record_file.h"

namespace kv::input {
namespace {

CInputSystem* s_inputSystem = nullptr;

SPlugInDescriptor s_descriptor = {
    FourCC("IINP"), FourCC("j3d "), PLUGIN_KIND_INTERFACE, PLUGIN_API_VERSION,
    "KV engine team", "input", "Input Module", "Input handling", 1,
};

SPlugInDescriptor* s_list[] = {&s_descriptor, nullptr};

} // namespace

CPlugInModule& Module()
{
    static CPlugInModule module(s_list, nullptr, EUnloadAnswer::Always);
    return module;
}

CInputSystem* CInputSystem::Create(ISystem* system)
{
    if (s_inputSystem) {
        s_inputSystem->AddRef();
        return s_inputSystem;
    }
    system->Log("Input initialize");
    system->Log("================");
    dinput::IDirectInput8* directInput = dinput::CreateDirectInput();
    if (!directInput) {
        system->Log("ERROR: DirectInput Version 8 or higher not installed.");
        return nullptr;
    }
    // The input system keeps a reference to the manager for its lifetime.
    IMemory* memory = Module().Bind(system);
    if (memory)
        memory->AddRef();
    // A reloaded module starts from the state of a fresh process.
    ResetPreviousMouseReading();
    ResetPreviousJoystickReading();
    CInputSystem* created = memory ? new CInputSystem(system, directInput) : nullptr;
    if (!created) {
        system->Log("Input: Out of memory when creating module");
        if (memory)
            memory->Release();
        SetModuleMemory(nullptr);
        directInput->Release();
    }
    system->Log("Input initialized");
    return created;
}

CInputSystem::CInputSystem(ISystem* system, dinput::IDirectInput8* directInput)
    : m_system(CRef<ISystem>::Share(system)), m_directInput(directInput)
{
    m_directInput->Initialize(dinput::DIRECTINPUT_VERSION);
    s_inputSystem = this;
    Module().Acquire();
}

CInputSystem::~CInputSystem()
{
    for (int32_t i = 0; i < m_nextDevice; ++i)
        m_devices[i]->SetAcquired(false);
    FreeList(m_recorded);
    FreeList(m_playback);
    m_cursor = nullptr;
    if (m_windowHooked)
        m_directInput->UnhookActivation(m_window);
    for (IInputHandler* handler : m_handlers) {
        if (handler)
            m_system->Log("Input: Warning: Handler %p was not unregistered!!!", static_cast<void*>(handler));
    }
    // The devices first, then DirectInput under them, then the system.
    for (CRef<IInputDevice>& device : m_devices)
        device.Reset();
    m_directInput.Reset();
    m_system.Reset();
    s_inputSystem = nullptr;
    Module().Drop();
    // The reference Create took on the manager; the manager never goes, so
    // the storage of this object is still freed through it afterwards.
    ModuleMemory()->Release();
}

void* CInputSystem::QueryInterface(uint32_t code)
{
    if (code != 0)
        return nullptr;
    AddRef();
    return static_cast<IInput*>(this);
}

void CInputSystem::SetAcquired(bool acquired)
{
    for (int32_t i = 0; i < m_nextDevice; ++i)
        m_devices[i]->SetAcquired(acquired);
}

bool CInputSystem::Update()
{
    ++m_frame;
    if (m_flags & FLAG_PLAYBACK) {
        Replay();
        return true;
    }
    for (int32_t i = 0; i < m_nextDevice; ++i)
        m_devices[i]->Update(true);
    return true;
}

int32_t CInputSystem::AddBindingToAll(const SInputEvent* binding)
{
    for (int32_t i = 0; i < m_nextDevice; ++i)
        m_devices[i]->AddBinding(binding);
    return RESULT_OK;
}

int32_t CInputSystem::RegisterHandler(IInputHandler* handler, bool atFront)
{
    int32_t firstFree = 0;
    while (firstFree < MAX_HANDLERS && m_handlers[firstFree])
        ++firstFree;
    if (firstFree == MAX_HANDLERS)
        return RESULT_OUT_OF_MEMORY;
    if (atFront) {
        memmove(&m_handlers[1], &m_handlers[0], sizeof(m_handlers[0]) * size_t(firstFree));
        m_handlers[0] = handler;
    } else {
        m_handlers[firstFree] = handler;
    }
    m_system->Log("Input: Registered event handler %p", static_cast<void*>(handler));
    return RESULT_OK;
}

int32_t CInputSystem::UnregisterHandler(IInputHandler* handler)
{
    for (IInputHandler*& entry : m_handlers) {
        if (entry == handler) {
            entry = nullptr;
            return RESULT_OK;
        }
    }
    return RESULT_CALL_FAILED;
}

void CInputSystem::Dispatch(const SInputEvent* event)
{
    if ((m_flags & FLAG_RECORDING) && m_recordHook)
        m_recordHook->OnInputEvent(event);
    for (IInputHandler* handler : m_handlers) {
        if (handler && handler->OnInputEvent(event))
            break;
    }
}

int32_t CInputSystem::Init(uint32_t window, int32_t exclusiveMouse)
{
    if (!m_directInput->IsWindow(window))
        return RESULT_CALL_FAILED;
    m_exclusiveMouse = exclusiveMouse;
    m_window = window;
    if (m_directInput->EnumDevices(dinput::DI8DEVCLASS_ALL, OnDeviceFound, this, dinput::DIEDFL_ATTACHEDONLY) < 0) {
        m_system->Log("ERROR: Could not enumerate devices");
        return RESULT_OK;
    }
    // Windows delivered WM_ACTIVATE through a replaced window procedure; the
    // layer watches the window's focus instead.
    m_windowHooked = m_directInput->HookActivation(window, OnActivation, this);
    return RESULT_OK;
}

int32_t CInputSystem::OnDeviceFound(const dinput::DeviceInstance* instance, void* context)
{
    return static_cast<CInputSystem*>(context)->AddDevice(instance);
}

int32_t CInputSystem::AddDevice(const dinput::DeviceInstance* instance)
{
    if (m_nextDevice == MAX_DEVICES)
        return dinput::DIENUM_STOP;
    m_system->Log("  Found %s", instance->instanceName);
    IInputDevice* device = nullptr;
    switch (instance->devType & 0xFF) {
    case dinput::DI8DEVTYPE_MOUSE:
        device = CWin32Mouse::Create(this, m_directInput.Get(), instance->guidInstance, m_window, m_deviceCount,
                                     m_exclusiveMouse != 0);
        break;
    case dinput::DI8DEVTYPE_KEYBOARD:
        device = CWin32Keyboard::Create(this, m_directInput.Get(), instance->guidInstance, m_window, m_deviceCount);
        break;
    case dinput::DI8DEVTYPE_JOYSTICK:
        device = CWin32Joystick::Create(this, m_directInput.Get(), instance->guidInstance, m_window, m_deviceCount);
        break;
    default:
        break;
    }
    if (!device)
        return dinput::DIENUM_CONTINUE;
    m_devices[m_nextDevice++].Reset(device);
    ++m_deviceCount;
    if (m_nextDevice == MAX_DEVICES) {
        m_system->Log("Warning: There are more input devices attached than I can handle.");
        return dinput::DIENUM_STOP;
    }
    return dinput::DIENUM_CONTINUE;
}

void CInputSystem::OnActivation(void* context, bool active, bool minimised)
{
    static_cast<CInputSystem*>(context)->SetAcquired(active && !minimised);
}

int32_t CInputSystem::StartRecording()
{
    m_flags = (m_flags | FLAG_RECORDING) & ~FLAG_PLAYBACK;
    m_recordHook = this;
    return RESULT_OK;
}

int32_t CInputSystem::RecordEvent(const SInputEvent* event)
{
    auto* node = static_cast<SRecordNode*>(ModuleMemory()->Alloc(sizeof(SRecordNode)));
    if (!node)
        return 0;
    node->event = *event;
    node->frame = m_frame;
    node->next = m_recorded;
    m_recorded = node;
    return 0;
}

int32_t CInputSystem::SaveRecording(IStream* stream)
{
    m_flags &= ~FLAG_RECORDING;
    m_recordHook = nullptr;
    if (!stream)
        return RESULT_OK;
    WriteRecordTag(stream);
    while (m_recorded) {
        SRecordNode* node = m_recorded;
        WriteRecord(stream, node->frame, node->event);
        m_recorded = node->next;
        ModuleMemory()->Free(node);
    }
    return RESULT_OK;
}

int32_t CInputSystem::LoadRecording(IStream* stream)
{
    if (!stream)
        return RESULT_INVALID_PARAMETER;
    // The tag's length is checked against the file before anything is taken
    // from it; its text is not compared.
    const int32_t size = stream->GetSize();
    int32_t tagLength = 0;
    if (stream->ReadInt(&tagLength) != 4 || tagLength < 0)
        return RESULT_INVALID_PARAMETER;
    const int32_t tagStart = stream->Seek(0, STREAM_SEEK_CURRENT);
    if (tagStart < 0 || tagLength > size - tagStart || stream->Seek(tagLength, STREAM_SEEK_CURRENT) < 0)
        return RESULT_INVALID_PARAMETER;

    // Records come newest first; putting each at the head leaves the oldest
    // there, linked toward the newer ones. An incomplete last record is dropped.
    // A playback reads no device until its newest event has been replayed,
    // so a record is refused whose frames go backwards (its recorder's
    // counter only grows) or pass the last frame a recording reaches: such a
    // record could hold the run at an event the counter takes years to
    // reach, or never reaches.
    SRecordNode* loaded = nullptr;
    bool damaged = false;
    for (;;) {
        const int32_t position = stream->Seek(0, STREAM_SEEK_CURRENT);
        if (position < 0 || position >= size)
            break;
        int32_t frame = 0;
        int32_t packed = 0;
        int32_t value = 0;
        if (stream->ReadInt(&frame) != 4 || stream->ReadInt(&packed) != 4 || stream->ReadInt(&value) != 4)
            break;
        if (uint32_t(frame) > MAX_RECORD_FRAME || (loaded && uint32_t(frame) > loaded->frame)) {
            damaged = true;
            break;
        }
        auto* node = static_cast<SRecordNode*>(ModuleMemory()->Alloc(sizeof(SRecordNode)));
        if (!node)
            break;
        memset(node, 0, sizeof(*node));
        node->frame = uint32_t(frame);
        node->event = RecordedEvent(uint32_t(packed), value);
        node->next = loaded;
        loaded = node;
    }
    // A file without a whole record would turn the devices off for good
    // while nothing is ever replayed. A refused file leaves the playback or
    // recording that was on.
    if (!loaded || damaged) {
        FreeList(loaded);
        return RESULT_INVALID_PARAMETER;
    }
    FreeList(m_playback);
    m_playback = loaded;
    m_cursor = m_playback;
    m_flags = (m_flags | FLAG_PLAYBACK) & ~FLAG_RECORDING;
    return RESULT_OK;
}

void CInputSystem::Replay()
{
    // Every event whose frame has come is replayed, also when the recording
    // was loaded after the frame of its first event.
    while (m_cursor && m_cursor->frame <= m_frame) {
        SRecordNode* node = m_cursor;
        m_cursor = node->next;
        Dispatch(&node->event);
    }
    if (!m_cursor) {
        m_system->Log("Input: Playback end");
        m_flags &= ~FLAG_PLAYBACK;
    }
}

void CInputSystem::FreeList(SRecordNode*& head)
{
    while (head) {
        SRecordNode* next = head->next;
        ModuleMemory()->Free(head);
        head = next;
    }
}

} // namespace kv::input
