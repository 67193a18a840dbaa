#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kv/Types.h"
#include "plugins/input/input_system.h"
#include "plugins/input/tests/input_fixture.h"

using namespace kv::input::test;
using kv::dinput::fake::FakeDevice;

namespace {

constexpr uint8_t SCAN_A = 0x1E;

class InputSystemTest : public InputFixture {
protected:
    // One poll with A pressed: one event through the handler table.
    void PressA()
    {
        keyboard->SetKey(SCAN_A, true);
        input->Update();
        keyboard->SetKey(SCAN_A, false);
    }

    FakeDevice* keyboard = nullptr;
};

} // namespace

TEST_F(InputSystemTest, HandlersRunInTableOrderAndReuseTheGapOfARemovedOne)
{
    keyboard = fake.AddKeyboard();
    ASSERT_NE(CreateInput(), nullptr);
    input->SetAcquired(true);
    std::string order;
    CollectingHandler a('A', &order), b('B', &order), c('C', &order), d('D', &order);

    EXPECT_EQ(input->RegisterHandler(&a, false), 0);
    EXPECT_EQ(input->RegisterHandler(&b, false), 0);
    EXPECT_EQ(input->RegisterHandler(&c, true), 0);
    PressA();
    EXPECT_EQ(order, "CAB");

    EXPECT_EQ(input->UnregisterHandler(&a), 0);
    EXPECT_EQ(input->UnregisterHandler(&a), RESULT_CALL_FAILED);
    order.clear();
    PressA();
    EXPECT_EQ(order, "CB");

    EXPECT_EQ(input->RegisterHandler(&d, false), 0);
    order.clear();
    PressA();
    EXPECT_EQ(order, "CDB");
    EXPECT_TRUE(Logged("Input: Registered event handler " + PointerText(&d)));

    for (CollectingHandler* handler : {&b, &c, &d})
        input->UnregisterHandler(handler);
}

TEST_F(InputSystemTest, TableHoldsThirtyOneHandlers)
{
    ASSERT_NE(CreateInput(), nullptr);
    std::vector<CollectingHandler> handlers(32);
    for (int32_t i = 0; i < 31; ++i)
        EXPECT_EQ(input->RegisterHandler(&handlers[size_t(i)], i % 2 == 0), 0) << i;
    EXPECT_EQ(input->RegisterHandler(&handlers[31], false), RESULT_OUT_OF_MEMORY);
    EXPECT_EQ(input->RegisterHandler(&handlers[31], true), RESULT_OUT_OF_MEMORY);
    for (CollectingHandler& handler : handlers)
        input->UnregisterHandler(&handler);
}

TEST_F(InputSystemTest, ConsumingHandlerStopsTheWalkAfterTheRecordHookSawTheEvent)
{
    keyboard = fake.AddKeyboard();
    ASSERT_NE(CreateInput(), nullptr);
    input->SetAcquired(true);
    CollectingHandler front, behind;
    front.consume = 1;
    input->RegisterHandler(&front, true);
    input->RegisterHandler(&behind, false);
    input->StartRecording();
    PressA();
    EXPECT_EQ(front.events.size(), 1u);
    EXPECT_TRUE(behind.events.empty());

    IStream* file = Stream();
    input->SaveRecording(file);
    EXPECT_EQ(Content(file), RecordFile({{1, EVENT_PRESSED | u'a' << 16, KEY_A}}));
    input->UnregisterHandler(&front);
    input->UnregisterHandler(&behind);
}

TEST_F(InputSystemTest, OneSharedObjectAnsweringOnlyCodeZero)
{
    ASSERT_NE(CreateInput(false), nullptr);
    EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + 3),
              (std::vector<std::string>{"Input initialize", "================", "Input initialized"}));
    IInput* again = kv::input::CInputSystem::Create(system);
    EXPECT_EQ(again, input);
    EXPECT_EQ(input->QueryInterface(0), input);
    EXPECT_EQ(input->QueryInterface(kv::FourCC("IINP")), nullptr);
    EXPECT_EQ(input->Release(), 2);
    EXPECT_EQ(input->Release(), 1);
    EXPECT_EQ(input->ReservedA(), 0);
    EXPECT_EQ(input->ReservedB(0), 0);
    EXPECT_EQ(fake.initializedVersion, 0x0800u);
}

TEST_F(InputSystemTest, InitRefusesAHandleThatIsNotAWindow)
{
    fake.AddKeyboard();
    ASSERT_NE(CreateInput(false), nullptr);
    EXPECT_EQ(input->Init(WINDOW + 1, 1), RESULT_CALL_FAILED);
    EXPECT_EQ(fake.Device(0)->refCount, 0);
    EXPECT_EQ(fake.hookedWindow, 0u);
}

TEST_F(InputSystemTest, FailedEnumerationLeavesNoDevicesAndNoWindowHook)
{
    keyboard = fake.AddKeyboard();
    fake.enumResult = kv::dinput::DIERR_GENERIC;
    ASSERT_NE(CreateInput(false), nullptr);
    EXPECT_EQ(input->Init(WINDOW, 1), 0);
    EXPECT_TRUE(Logged("ERROR: Could not enumerate devices"));
    EXPECT_EQ(fake.hookedWindow, 0u);
    EXPECT_FALSE(fake.Activate(true, false));
    EXPECT_TRUE(input->Update());
    EXPECT_EQ(keyboard->reads, 0);
}

TEST_F(InputSystemTest, DevicesTakeIndicesInEnumerationOrderSkippingThoseNotMade)
{
    FakeDevice* mouse = fake.AddMouse();
    FakeDevice* broken = fake.AddKeyboard();
    broken->createResult = kv::dinput::DIERR_DEVICENOTREG;
    FakeDevice* joystick = fake.AddJoystick();
    fake.AddDevice(0x17, "Steering wheel"); // neither mouse, keyboard nor joystick
    ASSERT_NE(CreateInput(), nullptr);
    EXPECT_TRUE(Logged("  Found Fake keyboard"));
    EXPECT_TRUE(Logged("  Found Steering wheel"));
    EXPECT_EQ(mouse->refCount, 1);
    EXPECT_EQ(broken->refCount, 0);
    EXPECT_EQ(joystick->refCount, 1);

    input->SetAcquired(true);
    CollectingHandler handler;
    input->RegisterHandler(&handler, false);
    mouse->Mouse().lX = 3;
    joystick->Joystick().rgbButtons[0] = 0x80;
    input->Update();
    ASSERT_EQ(handler.events.size(), 2u);
    EXPECT_EQ(+handler.events[0].deviceIndex, 0u);
    EXPECT_EQ(+handler.events[1].deviceIndex, 1u);
    input->UnregisterHandler(&handler);
}

TEST_F(InputSystemTest, TwelveDevicesAtMost)
{
    for (int32_t i = 0; i < 13; ++i)
        fake.AddJoystick();
    ASSERT_NE(CreateInput(), nullptr);
    EXPECT_TRUE(Logged("Warning: There are more input devices attached than I can handle."));
    EXPECT_EQ(CountLogged("  Found Fake joystick"), 12);
    EXPECT_EQ(fake.Device(11)->refCount, 1);
    EXPECT_EQ(fake.Device(12)->refCount, 0);
}

TEST_F(InputSystemTest, AcquisitionFollowsTheWindowsActivation)
{
    FakeDevice* mouse = fake.AddMouse();
    keyboard = fake.AddKeyboard();
    ASSERT_NE(CreateInput(), nullptr);
    EXPECT_EQ(fake.hookedWindow, WINDOW);
    struct SStep {
        bool active;
        bool minimised;
        bool acquired;
    };
    const SStep steps[] = {{true, false, true}, {false, false, false}, {true, true, false}, {true, false, true}};
    for (const SStep& step : steps) {
        ASSERT_TRUE(fake.Activate(step.active, step.minimised));
        EXPECT_EQ(mouse->acquired, step.acquired);
        EXPECT_EQ(keyboard->acquired, step.acquired);
    }
}

TEST_F(InputSystemTest, ReleaseWarnsOncePerHandlerStillRegistered)
{
    keyboard = fake.AddKeyboard();
    ASSERT_NE(CreateInput(), nullptr);
    input->SetAcquired(true);
    CollectingHandler left, kept;
    input->RegisterHandler(&left, false);
    input->RegisterHandler(&kept, false);
    input->UnregisterHandler(&kept);
    DestroyInput();
    EXPECT_EQ(CountLogged("Input: Warning: Handler " + PointerText(&left) + " was not unregistered!!!"), 1);
    EXPECT_EQ(CountLogged("Input: Warning: Handler " + PointerText(&kept) + " was not unregistered!!!"), 0);
    EXPECT_FALSE(keyboard->acquired);
    EXPECT_EQ(fake.unhookCalls, 1);
}

TEST_F(InputSystemTest, BindingForAllReachesEveryDevice)
{
    FakeDevice* mouse = fake.AddMouse();
    keyboard = fake.AddKeyboard();
    ASSERT_NE(CreateInput(), nullptr);
    input->SetAcquired(true);
    static int32_t s_fired;
    s_fired = 0;
    SInputEvent binding{};
    binding.type = EVENT_PRESSED;
    binding.value = BUTTON_0;
    binding.callback = [](SInputEvent*) {
        ++s_fired;
        return false;
    };
    EXPECT_EQ(input->AddBindingToAll(&binding), 0);
    mouse->Mouse().rgbButtons[0] = 0x80;
    input->Update();
    EXPECT_EQ(s_fired, 1);
}
