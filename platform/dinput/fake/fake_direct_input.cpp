#include "platform/dinput/fake/fake_direct_input.h"

#include <cstdio>
#include <cstring>

namespace kv::dinput::fake {
namespace {

DataFormat FormatOf(uint32_t devType)
{
    switch (devType & 0xFF) {
    case DI8DEVTYPE_MOUSE: return DataFormat::Mouse2;
    case DI8DEVTYPE_KEYBOARD: return DataFormat::Keyboard;
    default: return DataFormat::Joystick2;
    }
}

uint32_t SizeOf(DataFormat format)
{
    switch (format) {
    case DataFormat::Keyboard: return KEYBOARD_STATE_SIZE;
    case DataFormat::Mouse2: return sizeof(DIMOUSESTATE2);
    case DataFormat::Joystick2: return sizeof(DIJOYSTATE2);
    }
    return 0;
}

} // namespace

FakeDevice::FakeDevice(uint32_t guidInstance, uint32_t devType, const char* name)
    : expectedFormat(FormatOf(devType)), state(SizeOf(expectedFormat))
{
    instance.guidInstance = guidInstance;
    instance.devType = devType;
    snprintf(instance.instanceName, sizeof(instance.instanceName), "%s", name);
}

Result FakeDevice::SetCooperativeLevel(uint32_t, uint32_t flags)
{
    cooperativeFlags = flags;
    return cooperativeResult;
}

Result FakeDevice::SetDataFormat(DataFormat format)
{
    if (format != expectedFormat)
        return DIERR_INVALIDPARAM;
    formatSet = formatResult >= 0;
    return formatResult;
}

Result FakeDevice::Acquire()
{
    ++acquireCalls;
    if (acquireResult < 0)
        return acquireResult;
    acquired = true;
    return DI_OK;
}

Result FakeDevice::Unacquire()
{
    ++unacquireCalls;
    if (unacquireResult < 0)
        return unacquireResult;
    acquired = false;
    return DI_OK;
}

Result FakeDevice::Poll()
{
    if (failedPolls > 0) {
        --failedPolls;
        return DIERR_INPUTLOST;
    }
    return acquired ? DI_NOEFFECT : DIERR_NOTACQUIRED;
}

Result FakeDevice::GetDeviceState(uint32_t size, void* data)
{
    ++reads;
    if (size != state.size())
        return DIERR_INVALIDPARAM;
    if (failedReads > 0) {
        --failedReads;
        return DIERR_INPUTLOST;
    }
    if (!acquired)
        return DIERR_NOTACQUIRED;
    memcpy(data, state.data(), size);
    if (expectedFormat == DataFormat::Mouse2)
        Mouse().lX = Mouse().lY = Mouse().lZ = 0;
    return DI_OK;
}

FakeDevice* FakeDirectInput::AddDevice(uint32_t devType, const char* name)
{
    m_devices.push_back(std::make_unique<FakeDevice>(uint32_t(m_devices.size()) + 1, devType, name));
    return m_devices.back().get();
}

bool FakeDirectInput::Activate(bool active, bool minimised)
{
    if (!m_activation)
        return false;
    m_activation(m_activationContext, active, minimised);
    return true;
}

Result FakeDirectInput::Initialize(uint32_t version)
{
    initializedVersion = version;
    return DI_OK;
}

Result FakeDirectInput::EnumDevices(uint32_t, EnumDevicesCallback callback, void* context, uint32_t)
{
    if (enumResult < 0)
        return enumResult;
    for (const auto& device : m_devices) {
        if (callback(&device->instance, context) == DIENUM_STOP)
            break;
    }
    return DI_OK;
}

Result FakeDirectInput::CreateDevice(uint32_t guidInstance, IDirectInputDevice8** device)
{
    *device = nullptr;
    for (const auto& candidate : m_devices) {
        if (candidate->instance.guidInstance != guidInstance)
            continue;
        if (candidate->createResult < 0)
            return candidate->createResult;
        candidate->AddRef();
        *device = candidate.get();
        return DI_OK;
    }
    return DIERR_DEVICENOTREG;
}

bool FakeDirectInput::HookActivation(uint32_t window, ActivationCallback callback, void* context)
{
    if (!IsWindow(window))
        return false;
    hookedWindow = window;
    m_activation = callback;
    m_activationContext = context;
    return true;
}

void FakeDirectInput::UnhookActivation(uint32_t window)
{
    if (window != hookedWindow)
        return;
    ++unhookCalls;
    hookedWindow = 0;
    m_activation = nullptr;
    m_activationContext = nullptr;
}

bool FakeDirectInput::GetCursorPosition(uint32_t, int32_t* x, int32_t* y)
{
    if (!cursorReadable)
        return false;
    *x = cursorX;
    *y = cursorY;
    return true;
}

int32_t FakeDirectInput::TranslateScanCode(uint32_t scanCode, ShiftState shift, char16_t* character)
{
    return layout ? layout(scanCode, shift, character) : -1;
}

} // namespace kv::dinput::fake
