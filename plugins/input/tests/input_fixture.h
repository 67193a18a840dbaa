#pragma once
// Shared test setup of the input module: the real system object with a
// captured log, the scripted DirectInput layer, one window, event-collecting
// handlers and memory streams for record files.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/testing/fake_system.h"
#include "kv/IInput.h"
#include "kv/IInputDevice.h"
#include "kv/IStream.h"
#include "kv/ISystem.h"
#include "kv/InputEvent.h"
#include "platform/dinput/fake/fake_direct_input.h"
#include "plugins/input/tests/collecting_handler.h"

struct IScriptEngine;

namespace kv::input::test {

constexpr uint32_t WINDOW = 7;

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

    // An engine memory stream holding bytes, at its start; released at the end.
    IStream* Stream(const std::vector<uint8_t>& bytes = {});
    static std::vector<uint8_t> Content(IStream* stream);

    bool Logged(const std::string& line) const;
    int32_t CountLogged(const std::string& line) const;
    static std::string PointerText(const void* pointer);

    CollectingHandler handler;
    ISystem* system = nullptr; // what the input module is handed
    IInput* input = nullptr;
    kv::dinput::fake::FakeDirectInput fake;
    std::vector<std::string> log;

private:
    static void CaptureLog(const char* text, int32_t user);

    ISystem* m_realSystem = nullptr;
    kv::test::CFakeSystem* m_wrapper = nullptr;
    std::vector<IStream*> m_streams;
    IScriptEngine* m_scriptEngine = nullptr;
    int32_t m_liveBlocks = 0;
};

} // namespace kv::input::test
