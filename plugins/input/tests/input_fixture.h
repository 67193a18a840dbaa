#pragma once
// Shared test setup of the input module: the real system object with a
// captured log, the scripted DirectInput layer, one window, event-collecting
// handlers and a byte-vector stream for record files.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kv/IInput.h"
#include "kv/IInputDevice.h"
#include "kv/IInputHandler.h"
#include "kv/IStream.h"
#include "kv/ISystem.h"
#include "kv/InputEvent.h"
#include "platform/dinput/fake/fake_direct_input.h"

struct IScriptEngine;

namespace kv::input::test {

constexpr uint32_t WINDOW = 7;

// Collects what reaches it; consumes when told to.
struct CollectingHandler : IInputHandler {
    explicit CollectingHandler(char name = '?', std::string* order = nullptr) : name(name), order(order) {}
    int32_t OnInputEvent(const SInputEvent* event) override
    {
        events.push_back(*event);
        if (order)
            order->push_back(name);
        return consume;
    }

    std::vector<SInputEvent> events;
    char name;
    std::string* order;
    int32_t consume = 0;
};

// A stream over a byte vector with the engine streams' string and integer
// encoding (32-bit little-endian length, then the bytes).
class CByteStream final : public IStream {
public:
    explicit CByteStream(std::vector<uint8_t> content = {}) : bytes(std::move(content)) {}

    int32_t AddRef() override { return 1; }
    int32_t Release() override { return 1; }
    void* QueryInterface(uint32_t) override { return nullptr; }
    const char* GetName() override { return "bytes"; }
    const char* GetPath() override { return ""; }
    int32_t GetSize() override { return int32_t(bytes.size()); }
    int32_t SetSize(int32_t) override { return -1; }
    int32_t CanSetSize() override { return 0; }
    int32_t Seek(int32_t offset, int32_t origin) override;
    int32_t Write(const void* source, int32_t count) override;
    int32_t Read(void* destination, int32_t count) override;
    int32_t CopyTo(IStream*, int32_t) override { return -1; }
    int32_t WriteString(const char* text) override;
    int32_t ReadString(char** out) override;
    int32_t WriteWString(const char16_t*) override { return -1; }
    int32_t ReadWString(char16_t**) override { return 0; }
    int32_t WriteInt(int32_t value) override;
    int32_t ReadInt(int32_t* out) override { return Read(out, 4); }
    int32_t WriteFloat(float) override { return -1; }
    int32_t ReadFloat(float*) override { return -1; }
    int32_t WriteDouble(double) override { return -1; }
    int32_t ReadDouble(double*) override { return -1; }
    int32_t WriteShort(int16_t) override { return -1; }
    int32_t ReadShort(int16_t*) override { return -1; }
    int32_t WriteByte(uint8_t) override { return -1; }
    int32_t ReadByte(uint8_t*) override { return -1; }
    const void* GetContent() override { return bytes.data(); }
    IStream* Clone() override { return nullptr; }

    std::vector<uint8_t> bytes;
    int32_t position = 0;
};

// Little-endian pieces of a record file.
void AppendInt(std::vector<uint8_t>& bytes, uint32_t value);
std::vector<uint8_t> RecordFile(const std::vector<std::vector<uint32_t>>& records);

class InputFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The input system on the fake layer; Init with the window when asked.
    IInput* CreateInput(bool init = true, int32_t exclusiveMouse = 1);
    // Created, initialised and acquired, with `handler` registered at the end.
    void StartWithHandler(int32_t exclusiveMouse = 1);
    // One frame; the events that reached `handler`.
    std::vector<SInputEvent> Frame();
    void DestroyInput();
    // A device of the input system made outside its enumeration, with index 0.
    IInputDevice* MakeDevice(kv::dinput::fake::FakeDevice* device, bool exclusiveMouse = true);
    // Offers a script engine through the system object.
    void OfferScriptEngine(IScriptEngine* engine) { m_scriptEngine = engine; }

    bool Logged(const std::string& line) const;
    int32_t CountLogged(const std::string& line) const;
    static std::string PointerText(const void* pointer);

    CollectingHandler handler;
    ISystem* system = nullptr; // what the input module is handed
    IInput* input = nullptr;
    kv::dinput::fake::FakeDirectInput fake;
    std::vector<std::string> log;

private:
    class CSystemWithScript;
    static void CaptureLog(const char* text, int32_t user);

    ISystem* m_realSystem = nullptr;
    CSystemWithScript* m_wrapper = nullptr;
    IScriptEngine* m_scriptEngine = nullptr;
    int32_t m_liveBlocks = 0;
};

} // namespace kv::input::test
