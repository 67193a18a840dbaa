#include "plugins/input/tests/input_fixture.h"

#include <algorithm>
#include <cstring>

#include "core/memory.h"
#include "core/system.h"
#include "kv/IMemory.h"
#include "kv/IScriptEngine.h"
#include "kv/Types.h"
#include "platform/dinput/dinput.h"
#include "plugins/input/input_system.h"
#include "plugins/input/joystick.h"
#include "plugins/input/keyboard.h"
#include "plugins/input/mouse.h"

namespace kv::input::test {

void AppendInt(std::vector<uint8_t>& bytes, uint32_t value)
{
    for (int32_t shift = 0; shift < 32; shift += 8)
        bytes.push_back(uint8_t(value >> shift));
}

std::vector<uint8_t> RecordFile(const std::vector<std::vector<uint32_t>>& records)
{
    std::vector<uint8_t> bytes;
    AppendInt(bytes, 17);
    for (char c : std::string("Event record file"))
        bytes.push_back(uint8_t(c));
    for (const auto& record : records) {
        for (uint32_t word : record)
            AppendInt(bytes, word);
    }
    return bytes;
}

namespace {

InputFixture* s_current = nullptr;

} // namespace

void InputFixture::CaptureLog(const char* text, int32_t)
{
    if (s_current)
        s_current->log.push_back(text);
}

void InputFixture::SetUp()
{
    m_liveBlocks = core::StaticMemory().GetLiveBlocks();
    m_realSystem = core::CSystem::Create(2);
    ASSERT_NE(m_realSystem, nullptr);
    s_current = this;
    m_realSystem->AddLogCallback(CaptureLog, 0);
    // The real system object, except that it offers the test's script engine.
    m_wrapper = new kv::test::CFakeSystem(m_realSystem);
    m_wrapper->Offer(FourCC("ISCR"), 2, [this] {
        if (m_scriptEngine)
            m_scriptEngine->AddRef();
        return static_cast<void*>(m_scriptEngine);
    });
    system = m_wrapper;
    fake.windows.insert(WINDOW);
    dinput::SetDirectInputOverride(&fake);
}

void InputFixture::TearDown()
{
    DestroyInput();
    for (IStream* stream : m_streams)
        stream->Release();
    dinput::SetDirectInputOverride(nullptr);
    EXPECT_EQ(fake.refCount, 0);
    // Every device the module made was released.
    for (size_t i = 0; i < fake.DeviceCount(); ++i)
        EXPECT_EQ(fake.Device(i)->refCount, 0) << i;
    m_realSystem->RemoveLogCallback(CaptureLog, 0);
    s_current = nullptr;
    delete m_wrapper;
    EXPECT_EQ(m_realSystem->Release(), 0);
    EXPECT_EQ(core::StaticMemory().GetLiveBlocks(), m_liveBlocks);
}

IInput* InputFixture::CreateInput(bool init, int32_t exclusiveMouse)
{
    input = CInputSystem::Create(system);
    if (input && init) {
        EXPECT_EQ(input->Init(WINDOW, exclusiveMouse), RESULT_OK);
    }
    return input;
}

void InputFixture::StartWithHandler(int32_t exclusiveMouse)
{
    ASSERT_NE(CreateInput(true, exclusiveMouse), nullptr);
    input->SetAcquired(true);
    input->RegisterHandler(&handler, false);
}

std::vector<SInputEvent> InputFixture::Frame()
{
    handler.events.clear();
    input->Update();
    return handler.events;
}

void InputFixture::DestroyInput()
{
    if (input) {
        input->UnregisterHandler(&handler);
        EXPECT_EQ(input->Release(), 0);
    }
    input = nullptr;
}

IInputDevice* InputFixture::MakeDevice(kv::dinput::fake::FakeDevice* device, bool exclusiveMouse)
{
    auto* inputSystem = static_cast<CInputSystem*>(input);
    const uint32_t guid = device->instance.guidInstance;
    switch (device->instance.devType & 0xFF) {
    case dinput::DI8DEVTYPE_MOUSE: return CWin32Mouse::Create(inputSystem, &fake, guid, WINDOW, 0, exclusiveMouse);
    case dinput::DI8DEVTYPE_KEYBOARD: return CWin32Keyboard::Create(inputSystem, &fake, guid, WINDOW, 0);
    default: return CWin32Joystick::Create(inputSystem, &fake, guid, WINDOW, 0);
    }
}

IStream* InputFixture::Stream(const std::vector<uint8_t>& bytes)
{
    IStream* stream = ModuleMemory()->CreateMemoryStream(0, 256, "record");
    EXPECT_NE(stream, nullptr);
    if (!bytes.empty())
        stream->Write(bytes.data(), int32_t(bytes.size()));
    stream->Seek(0, STREAM_SEEK_BEGIN);
    m_streams.push_back(stream);
    return stream;
}

std::vector<uint8_t> InputFixture::Content(IStream* stream)
{
    const auto* bytes = static_cast<const uint8_t*>(stream->GetContent());
    return std::vector<uint8_t>(bytes, bytes + stream->GetSize());
}

bool InputFixture::Logged(const std::string& line) const
{
    return CountLogged(line) > 0;
}

int32_t InputFixture::CountLogged(const std::string& line) const
{
    return int32_t(std::count(log.begin(), log.end(), line));
}

std::string InputFixture::PointerText(const void* pointer)
{
    char text[64];
    snprintf(text, sizeof(text), "%p", pointer);
    return text;
}

} // namespace kv::input::test
