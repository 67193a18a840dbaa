#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kv/IScriptEngine.h"
#include "kv/ScriptObject.h"
#include "kv/Types.h"
#include "plugins/input/key_table.h"
#include "plugins/input/tests/input_fixture.h"

using namespace kv::input::test;
using kv::dinput::ShiftState;
using kv::dinput::fake::FakeDevice;

namespace {

constexpr uint8_t SCAN_A = 0x1E;
constexpr uint8_t SCAN_Q = 0x10;
constexpr uint8_t SCAN_2 = 0x03;
constexpr uint8_t SCAN_F1 = 0x3B;
constexpr uint8_t SCAN_LSHIFT = 0x2A;
constexpr uint8_t SCAN_RALT = 0xB8;
constexpr uint8_t SCAN_LCONTROL = 0x1D;

class KeyboardTest : public InputFixture {
protected:
    void Start()
    {
        keyboard = fake.AddKeyboard();
        StartWithHandler();
    }
    // One poll with the given keys down; the events it gave.
    std::vector<SInputEvent> Poll(std::initializer_list<uint8_t> down)
    {
        std::fill(keyboard->state.begin(), keyboard->state.end(), 0);
        for (uint8_t scanCode : down)
            keyboard->SetKey(scanCode, true);
        return Frame();
    }

    FakeDevice* keyboard = nullptr;
};

SInputEvent EventOf(const std::vector<SInputEvent>& events, int32_t code)
{
    for (const SInputEvent& event : events) {
        if (event.value == code)
            return event;
    }
    ADD_FAILURE() << "no event of code " << code;
    return {};
}

// A layout of the platform that differs from the US one: Y and Z swapped,
// '"' over 2, '@' on AltGr+Q.
int32_t GermanLikeLayout(uint32_t scanCode, ShiftState shift, char16_t* character)
{
    struct SKey {
        uint32_t scanCode;
        char16_t plain, shift, altGr;
    };
    static const SKey keys[] = {{0x15, u'z', u'Z', 0}, {0x2C, u'y', u'Y', 0}, {0x03, u'2', u'"', 0},
                                {0x10, u'q', u'Q', u'@'}, {0x1E, u'a', u'A', 0}};
    for (const SKey& key : keys) {
        if (key.scanCode == scanCode) {
            *character = shift == ShiftState::None ? key.plain : shift == ShiftState::Shift ? key.shift : key.altGr;
            return *character ? 1 : 0;
        }
    }
    return 0;
}

} // namespace

TEST_F(KeyboardTest, HeldKeyIsPressedAtEveryPollAndReleasedOnce)
{
    Start();
    for (int32_t poll = 0; poll < 3; ++poll) {
        const auto events = Poll({SCAN_A});
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(+events[0].type, EVENT_PRESSED);
        EXPECT_EQ(+events[0].value, KEY_A);
        EXPECT_EQ(+events[0].character, u'a');
        EXPECT_EQ(+events[0].deviceIndex, 0u);
    }
    auto events = Poll({});
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(+events[0].type, EVENT_RELEASED);
    EXPECT_EQ(+events[0].character, u'a');
    EXPECT_TRUE(Poll({}).empty());
}

TEST_F(KeyboardTest, ModifiersChangeTheCharacterOfTheKeysAfterThem)
{
    fake.layout = GermanLikeLayout;
    Start();
    struct SStep {
        std::initializer_list<uint8_t> down;
        uint32_t type;
        int32_t value;
        char16_t character;
        uint8_t modifiers;
    };
    // The event of each step's key; held keys report again, walked by scan code.
    const SStep steps[] = {
        {{SCAN_LSHIFT}, EVENT_PRESSED, KEY_LSHIFT, 0, MOD_LSHIFT},
        {{SCAN_LSHIFT, SCAN_A}, EVENT_PRESSED, KEY_A, u'A', MOD_LSHIFT},
        {{SCAN_LSHIFT, SCAN_2}, EVENT_PRESSED, KEY_2, u'"', MOD_LSHIFT},
        {{}, EVENT_RELEASED, KEY_LSHIFT, 0, 0},
        {{0x15}, EVENT_PRESSED, KEY_Y, u'z', 0},
        {{SCAN_RALT}, EVENT_PRESSED, KEY_RALT, 0, MOD_RALT},
        {{SCAN_RALT, SCAN_Q}, EVENT_PRESSED, KEY_Q, u'@', MOD_RALT},
        {{SCAN_RALT, SCAN_A}, EVENT_PRESSED, KEY_A, 0, MOD_RALT},
        {{}, EVENT_RELEASED, KEY_RALT, 0, 0},
        {{SCAN_LCONTROL}, EVENT_PRESSED, KEY_LCONTROL, 0, MOD_LCONTROL},
        {{SCAN_LCONTROL, SCAN_A}, EVENT_PRESSED, KEY_A, 0, MOD_LCONTROL},
        {{}, EVENT_RELEASED, KEY_LCONTROL, 0, 0},
    };
    int32_t index = 0;
    for (const SStep& step : steps) {
        const SInputEvent last = EventOf(Poll(step.down), step.value);
        EXPECT_EQ(+last.type, step.type) << index;
        EXPECT_EQ(+last.value, step.value) << index;
        EXPECT_EQ(+last.character, step.character) << index;
        EXPECT_EQ(+last.modifiers, step.modifiers) << index;
        ++index;
    }
}

TEST_F(KeyboardTest, UsLayoutGivesTheCharactersWhenThePlatformKnowsNone)
{
    Start();
    struct SCase {
        uint8_t scanCode;
        bool shift;
        int32_t code;
        char16_t character;
    };
    const SCase cases[] = {
        {0x15, false, KEY_Y, u'y'},     {0x15, true, KEY_Y, u'Y'},          {0x03, true, KEY_2, u'@'},
        {0x29, false, KEY_TILDE, u'`'}, {0x28, true, KEY_APOSTROPHE, u'"'}, {0x39, false, KEY_SPACE, u' '},
        {0x56, true, KEY_OEM, u'|'},    {0xC8, false, KEY_UP, 0},           {0x70, false, KEY_NOKEY, 0},
    };
    for (const SCase& c : cases) {
        if (c.shift)
            Poll({SCAN_LSHIFT});
        const SInputEvent key = EventOf(c.shift ? Poll({SCAN_LSHIFT, c.scanCode}) : Poll({c.scanCode}), c.code);
        EXPECT_EQ(+key.value, c.code) << int(c.scanCode);
        EXPECT_EQ(+key.character, c.character) << int(c.scanCode);
        Poll({});
    }
}

TEST_F(KeyboardTest, KeyTableRowsAndScriptConstantsFollowTheCodes)
{
    const SKeyTableEntry* table = kv::input::KeyTable();
    struct SCase {
        int32_t code;
        const char* name;
        uint32_t scanCode;
    };
    const SCase cases[] = {{KEY_NOKEY, "nokey", 0x00},        {KEY_DOWN, "Down Arrorw", 0xD0},
                           {KEY_HELP, "Help", 0x00},          {KEY_SEPARATOR, "Seperator", 0x00},
                           {KEY_NUMPADENTER, "Numpad Enter", 0x9C}, {KEY_OEM, "OEM Key", 0x56}};
    for (const SCase& c : cases) {
        EXPECT_EQ(table[c.code].code, uint32_t(c.code));
        EXPECT_STREQ(table[c.code].name, c.name);
        EXPECT_EQ(table[c.code].scanCode, c.scanCode);
    }
    const SScriptConstant* constants = kv::input::KeyScriptConstants();
    int32_t count = 0;
    for (; constants[count].name; ++count) {
        EXPECT_EQ(+constants[count].value, count + 1);
        EXPECT_EQ(constants[count].kind, 3);
    }
    EXPECT_EQ(count, 109);
    EXPECT_STREQ(constants[0].name, "KEY_BACKSPACE");
    EXPECT_STREQ(constants[108].name, "KEY_WIN_APPS");
    EXPECT_EQ(+constants[109].value, 0);
}

namespace {

std::vector<std::string> g_fired;

bool FireF1(SInputEvent* binding)
{
    g_fired.push_back("F1:" + std::to_string(binding->modifiers));
    return false;
}

bool FireShiftF1(SInputEvent*)
{
    g_fired.push_back("Shift+F1");
    return true;
}

bool Never(SInputEvent*)
{
    g_fired.push_back("never");
    return false;
}

bool ConsumeEverything(SInputEvent*)
{
    return true;
}

} // namespace

TEST_F(KeyboardTest, BindingsMatchTypeCodeAndModifiersAndFireWhileHeld)
{
    Start();
    g_fired.clear();
    SInputEvent binding{};
    binding.type = EVENT_PRESSED;
    binding.value = KEY_F1;
    binding.callback = FireF1;
    ASSERT_EQ(input->AddBindingToAll(&binding), 0);
    binding.modifiers = MOD_LSHIFT;
    binding.callback = FireShiftF1;
    ASSERT_EQ(input->AddBindingToAll(&binding), 0);
    // Behind a consuming binding of the same key: never reached.
    binding.callback = Never;
    ASSERT_EQ(input->AddBindingToAll(&binding), 0);

    Poll({SCAN_F1});
    Poll({SCAN_F1});
    Poll({});
    Poll({SCAN_LSHIFT, SCAN_F1});
    EXPECT_EQ(g_fired, (std::vector<std::string>{"F1:0", "F1:0", "Shift+F1"}));
}

TEST_F(KeyboardTest, SixtyFourBindingsAtMost)
{
    keyboard = fake.AddKeyboard();
    ASSERT_NE(CreateInput(false), nullptr);
    IInputDevice* device = MakeDevice(keyboard);
    ASSERT_NE(device, nullptr);
    SInputEvent binding{};
    binding.type = EVENT_PRESSED;
    binding.callback = Never;
    for (int32_t i = 0; i < 64; ++i) {
        binding.value = KEY_A + (i % 26);
        EXPECT_EQ(device->AddBinding(&binding), 0) << i;
    }
    binding.value = KEY_B;
    EXPECT_EQ(device->AddBinding(&binding), RESULT_OUT_OF_MEMORY);
    device->Release();
}

TEST_F(KeyboardTest, FilterCallbackThatConsumesSkipsTheBindingsButNotTheHandlers)
{
    keyboard = fake.AddKeyboard();
    ASSERT_NE(CreateInput(false), nullptr);
    input->RegisterHandler(&handler, false);
    IInputDevice* device = MakeDevice(keyboard);
    ASSERT_NE(device, nullptr);
    device->SetAcquired(true);
    g_fired.clear();
    SInputEvent binding{};
    binding.type = EVENT_PRESSED;
    binding.value = KEY_A;
    binding.callback = Never;
    device->AddBinding(&binding);
    EXPECT_EQ(device->SetCallback(ConsumeEverything), nullptr);
    keyboard->SetKey(SCAN_A, true);
    device->Update(true);
    EXPECT_TRUE(g_fired.empty());
    EXPECT_EQ(handler.events.size(), 1u);
    EXPECT_EQ(device->SetCallback(nullptr), ConsumeEverything);
    device->Update(true);
    EXPECT_EQ(g_fired.size(), 1u);
    device->Release();
}

TEST_F(KeyboardTest, LostDeviceForgetsHeldKeysAndModifiers)
{
    Start();
    Poll({SCAN_LSHIFT});
    keyboard->failedReads = 1;
    const int32_t acquires = keyboard->acquireCalls;
    EXPECT_TRUE(Poll({SCAN_LSHIFT}).empty());
    EXPECT_EQ(keyboard->acquireCalls, acquires + 1);
    const auto events = Poll({SCAN_A});
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(+events[0].type, EVENT_PRESSED);
    EXPECT_EQ(+events[0].character, u'a');
    EXPECT_EQ(+events[0].modifiers, 0);
}

TEST_F(KeyboardTest, AcquireFailureIsLoggedAndTheFlagStillFollows)
{
    keyboard = fake.AddKeyboard();
    keyboard->acquireResult = kv::dinput::DIERR_GENERIC;
    ASSERT_NE(CreateInput(), nullptr);
    input->SetAcquired(true);
    EXPECT_TRUE(Logged("!!! Could not acquire keyboard: 0x80004005"));
    // Acquired as far as the keyboard knows: it reads, and the read fails.
    input->Update();
    EXPECT_EQ(keyboard->reads, 1);
    EXPECT_EQ(keyboard->cooperativeFlags, kv::dinput::DISCL_NONEXCLUSIVE | kv::dinput::DISCL_FOREGROUND);
}

namespace {

// Records the two calls the keyboard makes of a script engine.
struct FakeScriptEngine : IScriptEngine {
    int32_t AddRef() override { return ++refCount; }
    int32_t Release() override { return --refCount; }
    void* QueryInterface(uint32_t) override { return nullptr; }
    int32_t RegisterClass(const char* className, const char*, const SScriptMethod*, const SScriptProperty*,
                          const SScriptConstant* table, uint32_t* classHandle) override
    {
        registered = className;
        constants = table;
        *classHandle = 77;
        return 0;
    }
    int32_t BindObject(CScriptObject* object, const char* className, CScriptObject* parent, const char* typeTag,
                       const char* instanceName, int32_t* scriptHandle) override
    {
        bound = object;
        boundClass = className;
        boundParent = parent;
        boundTag = typeTag;
        boundName = instanceName;
        *scriptHandle = 42;
        return 0;
    }
    int32_t Execute(const char*, int32_t) override { return 0; }
    int32_t CallFunction(const char*, const char*, int32_t) override { return 0; }

    int32_t refCount = 1;
    std::string registered, boundClass, boundTag, boundName;
    const SScriptConstant* constants = nullptr;
    CScriptObject* bound = nullptr;
    CScriptObject* boundParent = nullptr;
};

} // namespace

TEST_F(KeyboardTest, OfferedScriptEngineGetsTheKeyConstantsAndTheKeyboard)
{
    FakeScriptEngine engine;
    OfferScriptEngine(&engine);
    Start();
    EXPECT_EQ(engine.registered, "CWin32Keyboard");
    EXPECT_EQ(engine.constants, kv::input::KeyScriptConstants());
    ASSERT_NE(engine.bound, nullptr);
    EXPECT_EQ(engine.boundClass, "CWin32Keyboard");
    EXPECT_EQ(engine.boundTag, "IKey");
    EXPECT_EQ(engine.boundName, "KEYBOARD");
    EXPECT_EQ(engine.boundParent, nullptr);
    EXPECT_EQ(engine.bound->scriptHandle, 42);
    EXPECT_STREQ(engine.bound->GetTypeName(), "Win32Keyboard");
    EXPECT_EQ(engine.refCount, 2);
    DestroyInput();
    EXPECT_EQ(engine.refCount, 1);
}
