#include <gtest/gtest.h>

#include <vector>

#include "kv/Types.h"
#include "plugins/input/tests/input_fixture.h"

using namespace kv::input::test;
using kv::dinput::fake::FakeDevice;

namespace {

struct SExpected {
    uint32_t type;
    int32_t value;
};

class PointerDeviceTest : public InputFixture {
protected:
    static void ExpectEvents(const std::vector<SInputEvent>& events, const std::vector<SExpected>& expected, int line)
    {
        ASSERT_EQ(events.size(), expected.size()) << "step at line " << line;
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(+events[i].type, expected[i].type) << "step at line " << line;
            EXPECT_EQ(+events[i].value, expected[i].value) << "step at line " << line;
        }
    }

};

std::vector<SInputEvent> g_bound;

bool Bound(SInputEvent* event)
{
    g_bound.push_back(*event);
    return false;
}

struct SBindingCase {
    int32_t type;
    int32_t value;
    int32_t result;
};

// Adds one binding to Bound per case and checks each result.
void AddBindings(IInputDevice* device, std::initializer_list<SBindingCase> cases)
{
    for (const SBindingCase& c : cases) {
        SInputEvent binding{};
        binding.type = uint32_t(c.type);
        binding.value = c.value;
        binding.callback = Bound;
        EXPECT_EQ(device->AddBinding(&binding), c.result) << c.type << " " << c.value;
    }
}

} // namespace

TEST_F(PointerDeviceTest, EveryNonZeroMouseDeltaIsOneEventTypedByItsSign)
{
    FakeDevice* mouse = fake.AddMouse();
    StartWithHandler();
    struct SStep {
        int32_t x, y, z;
        std::vector<SExpected> expected;
        int line;
    };
    const SStep steps[] = {
        {5, 0, 0, {{EVENT_AXIS_X_INC, 5}}, __LINE__},
        {5, 0, 0, {{EVENT_AXIS_X_INC, 5}}, __LINE__}, // steady movement is movement
        {8, 0, 0, {{EVENT_AXIS_X_INC, 8}}, __LINE__},
        {0, 0, 0, {}, __LINE__},
        {12, 0, 0, {{EVENT_AXIS_X_INC, 12}}, __LINE__},
        {8, 0, 0, {{EVENT_AXIS_X_INC, 8}}, __LINE__}, // slower, still to the right
        {-3, 4, 0, {{EVENT_AXIS_X_DEC, -3}, {EVENT_AXIS_Y_INC, 4}}, __LINE__},
        {0, -4, 120, {{EVENT_AXIS_Y_DEC, -4}, {EVENT_AXIS_Z_INC, 120}}, __LINE__},
        {0, 0, 120, {{EVENT_AXIS_Z_INC, 120}}, __LINE__},
        {0, 0, -240, {{EVENT_AXIS_Z_DEC, -240}}, __LINE__},
    };
    for (const SStep& step : steps) {
        mouse->Mouse().lX = step.x;
        mouse->Mouse().lY = step.y;
        mouse->Mouse().lZ = step.z;
        ExpectEvents(Frame(), step.expected, step.line);
    }
    EXPECT_EQ(mouse->cooperativeFlags, kv::dinput::DISCL_EXCLUSIVE | kv::dinput::DISCL_FOREGROUND);
    EXPECT_TRUE(Logged("Set mouse exclusive mode."));
}

TEST_F(PointerDeviceTest, MouseButtonsReportChangesOnly)
{
    FakeDevice* mouse = fake.AddMouse();
    StartWithHandler();
    mouse->Mouse().rgbButtons[2] = 0x80;
    ExpectEvents(Frame(), {{EVENT_PRESSED, 113}}, __LINE__);
    ExpectEvents(Frame(), {}, __LINE__);
    mouse->Mouse().rgbButtons[2] = 0;
    mouse->Mouse().rgbButtons[7] = 0x80;
    ExpectEvents(Frame(), {{EVENT_RELEASED, 113}, {EVENT_PRESSED, 118}}, __LINE__);
}

TEST_F(PointerDeviceTest, NonExclusiveMouseMovesWithTheCursor)
{
    FakeDevice* mouse = fake.AddMouse();
    fake.cursorX = 10;
    fake.cursorY = 10;
    StartWithHandler(0);
    EXPECT_EQ(mouse->cooperativeFlags, kv::dinput::DISCL_NONEXCLUSIVE | kv::dinput::DISCL_BACKGROUND);
    mouse->Mouse().lX = 50; // the device's own deltas are not used
    fake.cursorX = 15;
    fake.cursorY = 8;
    ExpectEvents(Frame(), {{EVENT_AXIS_X_INC, 5}, {EVENT_AXIS_Y_DEC, -2}}, __LINE__);
    fake.cursorX = -1; // outside the client area: no movement
    ExpectEvents(Frame(), {}, __LINE__);
    fake.cursorReadable = false;
    const int32_t acquires = mouse->acquireCalls;
    ExpectEvents(Frame(), {}, __LINE__);
    EXPECT_EQ(mouse->acquireCalls, acquires + 1);
}

TEST_F(PointerDeviceTest, MouseBindingSlots)
{
    FakeDevice* mouse = fake.AddMouse();
    ASSERT_NE(CreateInput(false), nullptr);
    IInputDevice* device = MakeDevice(mouse);
    AddBindings(device, {{EVENT_PRESSED, 142, RESULT_INVALID_PARAMETER}, {EVENT_PRESSED, 110, RESULT_INVALID_PARAMETER},
                           {EVENT_RELEASED, 111, RESULT_INVALID_PARAMETER}, {-1, 0, RESULT_INVALID_PARAMETER},
                           {8, 0, RESULT_INVALID_PARAMETER},              {EVENT_PRESSED, 111, 0},
                           {EVENT_AXIS_X_DEC, 0, 0},                       {EVENT_PRESSED, 141, 0}});
    g_bound.clear();
    device->SetAcquired(true);
    mouse->Mouse().rgbButtons[0] = 0x80;
    mouse->Mouse().lX = -2;
    mouse->Mouse().lY = -2; // Y_DEC has no binding
    device->Update(true);
    mouse->Mouse().rgbButtons[0] = 0;
    device->Update(true);
    ASSERT_EQ(g_bound.size(), 3u);
    EXPECT_EQ(+g_bound[0].type, EVENT_AXIS_X_DEC);
    EXPECT_EQ(+g_bound[1].type, EVENT_PRESSED);
    EXPECT_EQ(+g_bound[2].type, EVENT_RELEASED);
    EXPECT_EQ(+g_bound[2].value, 111);
    device->Release();
}

TEST_F(PointerDeviceTest, JoystickAxesBeyondTheRestThresholdRepeatEveryPoll)
{
    FakeDevice* joystick = fake.AddJoystick();
    constexpr int32_t REST = 30000;
    joystick->Joystick().lX = REST;
    joystick->Joystick().lY = REST;
    joystick->Joystick().lZ = REST;
    StartWithHandler();
    // Construction acquired the device once to read the rest state.
    EXPECT_EQ(joystick->acquireCalls, 2);
    struct SStep {
        int32_t x;
        std::vector<SExpected> expected;
        int line;
    };
    const SStep steps[] = {
        {REST, {}, __LINE__},
        {REST + 1500, {{EVENT_AXIS_X_INC, 1500}}, __LINE__},
        {REST + 1500, {{EVENT_AXIS_X_INC, 1500}}, __LINE__},
        {REST + 1000, {}, __LINE__},
        {REST + 1001, {{EVENT_AXIS_X_INC, 1001}}, __LINE__},
        {REST - 1000, {}, __LINE__},
        {REST - 1001, {{EVENT_AXIS_X_DEC, -1001}}, __LINE__},
    };
    for (const SStep& step : steps) {
        joystick->Joystick().lX = step.x;
        ExpectEvents(Frame(), step.expected, step.line);
    }
    joystick->Joystick().lX = REST;
    joystick->Joystick().lZ = REST - 5000;
    ExpectEvents(Frame(), {{EVENT_AXIS_Z_DEC, -5000}}, __LINE__);
}

TEST_F(PointerDeviceTest, JoystickHatsAndButtons)
{
    FakeDevice* joystick = fake.AddJoystick();
    StartWithHandler();
    auto& state = joystick->Joystick();
    state.rgdwPOV[0] = 9000;
    state.rgbButtons[127] = 0x80;
    auto events = Frame();
    ExpectEvents(events, {{EVENT_PRESSED, 239}, {EVENT_PRESSED, 238}}, __LINE__);
    EXPECT_EQ(+events[0].hatValue, 9000.0f);
    EXPECT_EQ(+events[1].hatValue, 0.0f);

    state.rgdwPOV[0] = kv::dinput::POV_CENTRED;
    state.rgdwPOV[1] = 18000;
    events = Frame();
    ExpectEvents(events, {{EVENT_RELEASED, 239}, {EVENT_PRESSED, 240}}, __LINE__);
    EXPECT_EQ(+events[0].hatValue, -1.0f);

    // Some drivers centre with only the low word set.
    state.rgdwPOV[1] = 0xFFFF;
    events = Frame();
    ExpectEvents(events, {{EVENT_RELEASED, 240}}, __LINE__);
    EXPECT_EQ(+events[0].hatValue, -1.0f);
}

TEST_F(PointerDeviceTest, JoystickFailedPollReacquiresAndReportsNothing)
{
    FakeDevice* joystick = fake.AddJoystick();
    StartWithHandler();
    joystick->Joystick().rgbButtons[0] = 0x80;
    joystick->failedPolls = 1;
    const int32_t acquires = joystick->acquireCalls;
    ExpectEvents(Frame(), {}, __LINE__);
    EXPECT_EQ(joystick->acquireCalls, acquires + 1);
    joystick->failedReads = 1;
    ExpectEvents(Frame(), {}, __LINE__);
    EXPECT_EQ(joystick->acquireCalls, acquires + 2);
    ExpectEvents(Frame(), {{EVENT_PRESSED, 111}}, __LINE__);
}

TEST_F(PointerDeviceTest, JoystickBindingSlots)
{
    FakeDevice* joystick = fake.AddJoystick();
    ASSERT_NE(CreateInput(false), nullptr);
    IInputDevice* device = MakeDevice(joystick);
    AddBindings(device, {{EVENT_RELEASED, 111, RESULT_INVALID_PARAMETER}, {EVENT_PRESSED, 243, RESULT_INVALID_PARAMETER},
                           {EVENT_PRESSED, 242, 0}, {EVENT_PRESSED, 238, 0}, {EVENT_AXIS_Y_INC, 0, 0}});
    g_bound.clear();
    device->SetAcquired(true);
    joystick->Joystick().rgdwPOV[3] = 27000;
    joystick->Joystick().rgbButtons[127] = 0x80;
    joystick->Joystick().lY = 5000;
    device->Update(true);
    ASSERT_EQ(g_bound.size(), 3u);
    EXPECT_EQ(+g_bound[0].type, EVENT_AXIS_Y_INC);
    EXPECT_EQ(+g_bound[1].value, 242);
    EXPECT_EQ(+g_bound[1].hatValue, 27000.0f);
    EXPECT_EQ(+g_bound[2].value, 238);
    device->Release();
}

TEST_F(PointerDeviceTest, AcquireFailuresUseTheMouseText)
{
    FakeDevice* mouse = fake.AddMouse();
    FakeDevice* joystick = fake.AddJoystick();
    mouse->unacquireResult = kv::dinput::DIERR_GENERIC;
    joystick->unacquireResult = kv::dinput::DIERR_INPUTLOST;
    StartWithHandler();
    input->SetAcquired(false);
    EXPECT_TRUE(Logged("!!! Could not unacquire mouse: 0x80004005"));
    EXPECT_TRUE(Logged("!!! Could not unacquire mouse: 0x8007001e"));
    mouse->unacquireResult = joystick->unacquireResult = 0;
}
