// The desktop on fakes of the input system and the resources, with the 2D
// batch on the recording kernel: routing of device-0 events through hover,
// capture and focus, the key repeat gate on the manual clock, drawing and
// text alignment.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/memory.h"
#include "core/testing/screen_edge_moves.h"
#include "engine/draw2d/font.h"
#include "engine/tests/fake_shader.h"
#include "engine/base/testing/recording_drawcore.h"
#include "game/widgets/tests/widget_probe.h"
#include "game/widgets/widget_desktop.h"
#include "kv/InputEvent.h"
#include "platform/font/fake/fake_font.h"
#include "platform/os/os.h"

namespace kv::testing {
namespace {

// Feeds single input events to a CWidgetDesktop and checks which widget receives what. DesktopTest
// builds the desktop on fakes; Event makes an event, Send delivers it and returns whether it was
// consumed, and Take empties the log that the probe widgets write their calls to. Tests call Take
// after their preparations, so the next comparison sees only the step in question. Time comes from
// a manual clock, which makes the key repeat exact. Hover, focus and capture are static state of
// CWidget, shared by all widgets.
SInputEvent Event(uint32_t type, int32_t value, uint16_t character = 0, uint32_t device = 0)
{
    // The event starts zeroed, so fields a test does not name hold 0.
    SInputEvent event{};
    event.type = type;
    event.deviceIndex = device;
    event.value = value;
    event.character = character;
    return event;
}

struct DesktopTest : ::testing::Test {
    // Must stay the first member: the count is taken before the batch below it is allocated, and
    // TearDown expects the same number once everything is gone.
    const int32_t liveBlocks = core::StaticMemory().GetLiveBlocks();
    std::vector<std::string> log;
    CRecordingDrawcore kernel;
    CFakeShader shader{1};
    CBatch2D* batch = new CBatch2D(&kernel, SScreenRect{0, 0, 640, 480}, &shader);
    CFakeInput input;
    CFakeResources resources;
    CWidgetDesktop* desktop = nullptr;

    void SetUp() override
    {
        // The clock is made manual before the desktop exists, so no real time enters its key
        // timing.
        os::SetManualClock(10000);
        const SScreenRect screen{0, 0, 640, 480};
        desktop = new CWidgetDesktop(&screen, &input, batch, &resources);
        desktop->SetFlags(WIDGET_VISIBLE | WIDGET_ROOT);
    }
    void TearDown() override
    {
        // The desktop was given the batch and goes first; the fixture's own reference to the batch
        // is released after it. The block count comes last, when nothing should be left. A test
        // that destroys the desktop itself must set the pointer to null.
        if (desktop)
            desktop->Destroy(1);
        batch->Release();
        os::ClearManualClock();
        EXPECT_EQ(core::StaticMemory().GetLiveBlocks(), liveBlocks);
    }
    // The parent takes over the probe, so tests destroy one only when that is part of the case.
    // Left and top are relative to the parent.
    CProbeWidget* Probe(CWidget* parent, const char* name, int32_t left, int32_t top, int32_t width, int32_t height)
    {
        CProbeWidget* probe = new CProbeWidget(&log, name);
        probe->SetPosition(left, top);
        probe->SetSize(width, height);
        probe->SetParent(parent);
        return probe;
    }
    int32_t Send(const SInputEvent& event) { return desktop->OnInputEvent(&event); }
    // Moves the cursor to (x, y) with one event per axis.
    void MoveTo(int32_t x, int32_t y)
    {
        // The events carry distances, so the target is turned into the difference from where the
        // cursor is now. The sign gives the direction, even under the INC types. The pointer
        // passes through (x, old y) on the way, and an axis that does not change still sends an
        // event of 0, which widgets see as another move.
        Send(Event(EVENT_AXIS_X_INC, x - int32_t(desktop->GetCursorX())));
        Send(Event(EVENT_AXIS_Y_INC, y - int32_t(desktop->GetCursorY())));
    }
    std::vector<std::string> Take()
    {
        // The swap leaves the log empty for the next step.
        std::vector<std::string> taken;
        taken.swap(log);
        return taken;
    }
};

TEST_F(DesktopTest, ConstructionRegistersAtTheEndAndHoldsReferencesThatDestructionGivesBack)
{
    EXPECT_EQ(input.calls, (std::vector<std::string>{"RegisterHandler(end)"}));
    // The fakes start with one reference of their own, so 2 means that the desktop took exactly
    // one, and 1 after its destruction means that it gave it back.
    EXPECT_EQ(input.references, 2);
    EXPECT_EQ(resources.references, 2);
    EXPECT_EQ(CWidgetDesktop::Current(), desktop);
    EXPECT_EQ(CWidgetDesktop::Resources(), &resources);
    EXPECT_EQ(desktop->GetWidth(), 640);
    EXPECT_EQ(desktop->GetTypeCode(), FourCC("btn "));
    desktop->Destroy(1);
    desktop = nullptr;
    EXPECT_EQ(input.calls,
              (std::vector<std::string>{"RegisterHandler(end)", "ReservedB(0)", "UnregisterHandler"}));
    EXPECT_EQ(input.references, 1);
    EXPECT_EQ(resources.references, 1);
    EXPECT_EQ(CWidgetDesktop::Current(), nullptr);
    EXPECT_EQ(CWidgetDesktop::Resources(), nullptr);
}

TEST_F(DesktopTest, RepeatTimingFollowsTheKeyboardSettings)
{
    // The delay is 250 ms more for each setting. The intervals fit a rate that rises evenly from
    // 2.5 to 30 repeats a second over settings 0 to 31: setting 15 gives 2.5 + 15 * 27.5 / 31 =
    // 15.8 a second, or 63 ms.
    const struct {
        int32_t setting;
        uint32_t delay;
        uint32_t interval;
    } cases[] = {{0, 250, 400}, {1, 500, 295}, {3, 1000, 193}, {15, 0, 63}, {31, 0, 33}};
    for (const auto& c : cases) {
        // Delay settings end at 3, so the delays in the rows for 15 and 31 are only fillers.
        if (c.setting <= 3) {
            EXPECT_EQ(CWidgetDesktop::RepeatDelayFor(c.setting), c.delay) << c.setting;
        }
        EXPECT_EQ(CWidgetDesktop::RepeatIntervalFor(c.setting), c.interval) << c.setting;
    }
    // Windows' defaults when the environment sets nothing: delay 1, speed 31.
    EXPECT_EQ(desktop->GetRepeatDelay(), 500u);
    EXPECT_EQ(desktop->GetRepeatInterval(), 33u);

    // The settings are read when a desktop is constructed, so a new one is needed to see the
    // changed environment. The variables are removed right after that, and the values must hold
    // without them.
    desktop->Destroy(1);
    setenv("KV_KEYBOARD_DELAY", "3", 1);
    setenv("KV_KEYBOARD_SPEED", "0", 1);
    const SScreenRect screen{0, 0, 640, 480};
    desktop = new CWidgetDesktop(&screen, &input, batch, &resources);
    unsetenv("KV_KEYBOARD_DELAY");
    unsetenv("KV_KEYBOARD_SPEED");
    EXPECT_EQ(desktop->GetRepeatDelay(), 1000u);
    EXPECT_EQ(desktop->GetRepeatInterval(), 400u);
}

TEST_F(DesktopTest, HoverFollowsTheCursorWithEnterAndLeave)
{
    CProbeWidget* a = Probe(desktop, "a", 10, 10, 100, 100);
    CProbeWidget* inner = Probe(a, "inner", 20, 20, 30, 30);
    CProbeWidget* b = Probe(desktop, "b", 200, 10, 50, 50);
    // The cursor starts at (0, 0), so the first step still ends above both widgets. When the hover
    // changes, the old widget gets the move first in its own coordinates, then the leave, and only
    // then does the new one get its enter and move. At (35, 35) that is (25,25) for 'a' at (10,
    // 10) and (5,5) for 'inner' at (30, 30). The step of 500 down stops at 479, which is 469
    // inside 'b'.
    const struct {
        uint32_t axis;
        int32_t amount;
        CWidget* hover;
        std::vector<std::string> calls;
    } steps[] = {
        {EVENT_AXIS_X_INC, 15, desktop, {}},
        {EVENT_AXIS_Y_INC, 15, a, {"a:Enter", "a:Move(5,5)"}},
        {EVENT_AXIS_Y_INC, 20, a, {"a:Move(5,25)"}},
        {EVENT_AXIS_X_INC, 20, inner, {"a:Move(25,25)", "a:Leave", "inner:Enter", "inner:Move(5,5)"}},
        {EVENT_AXIS_X_INC, 175, b, {"inner:Move(180,5)", "inner:Leave", "b:Enter", "b:Move(10,25)"}},
        // The pointer stops at the bottom edge, over the bare screen.
        {EVENT_AXIS_Y_INC, 500, desktop, {"b:Move(10,469)", "b:Leave"}},
        // Over the bare screen the desktop itself is the hover widget.
        {EVENT_AXIS_Y_DEC, -200, desktop, {}},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        EXPECT_EQ(Send(Event(steps[i].axis, steps[i].amount)), 0) << "step " << i;
        EXPECT_EQ(CWidget::GetHover(), steps[i].hover) << "step " << i;
        EXPECT_EQ(Take(), steps[i].calls) << "step " << i;
    }
}

TEST_F(DesktopTest, HitTestSkipsHiddenAndUnhittableChildrenAndTakesTheEarlierOfOverlappingSiblings)
{
    CProbeWidget* under = Probe(desktop, "under", 0, 0, 100, 100);
    CProbeWidget* over = Probe(desktop, "over", 50, 50, 100, 100);
    CProbeWidget* locked = Probe(under, "locked", 0, 0, 40, 40);
    locked->SetFlags(WIDGET_NO_HIT);
    CProbeWidget* disabled = Probe(under, "disabled", 60, 0, 30, 30);
    disabled->SetFlags(WIDGET_DISABLED);
    // At (75, 75) both siblings overlap and the one added first wins. A WIDGET_NO_HIT child lets
    // the hit fall to its parent, while a disabled child is still hit itself. A point off the
    // screen gives null.
    const struct {
        int32_t x, y;
        CWidget* hit;
    } cases[] = {
        {75, 75, under}, {120, 120, over}, {10, 10, under}, {70, 10, disabled}, {700, 10, nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(desktop->HitTest(nullptr, c.x, c.y), c.hit) << c.x << "," << c.y;
    // Disabled matters for the widget a search starts from: starting at 'over' finds nothing.
    // Found as a child of the desktop, as in the last check, the same disabled widget is still
    // returned.
    over->SetFlags(WIDGET_DISABLED);
    EXPECT_EQ(desktop->HitTest(over, 120, 120), nullptr);
    under->ClearFlags(WIDGET_VISIBLE);
    EXPECT_EQ(desktop->HitTest(nullptr, 75, 75), over);
}

TEST_F(DesktopTest, EventsAreConsumedOnlyWhereAWidgetTakesThem)
{
    CProbeWidget* a = Probe(desktop, "a", 10, 10, 100, 100);
    // Makes the probe report keys as taken; the consumed values expected for key events depend on
    // it.
    a->keyResult = true;
    // Presses of mouse buttons go to the hover widget; keys and the wheel go to the focus widget.
    // A press that carries a character arrives as Char and not as KeyDown, and a release that
    // carries one is dropped. A wheel step of 0 is consumed without a call. The code 5000 lies
    // outside the repeat table and must still reach the widget.
    const struct {
        const char* name;
        bool hoverA, focusA;
        SInputEvent event;
        int32_t consumed;
        std::vector<std::string> calls;
    } cases[] = {
        {"other device", true, true, Event(EVENT_PRESSED, BUTTON_0, 0, 1), 0, {}},
        {"press without hover", false, true, Event(EVENT_PRESSED, BUTTON_0), 0, {}},
        {"press on hover", true, false, Event(EVENT_PRESSED, BUTTON_0 + 1), 1, {"a:Down(10,10)"}},
        {"key without focus", true, false, Event(EVENT_PRESSED, KEY_A), 0, {}},
        {"key to focus", false, true, Event(EVENT_PRESSED, KEY_A), 1, {"a:KeyDown(30,0)"}},
        {"character to focus", false, true, Event(EVENT_PRESSED, KEY_A, 'a'), 1, {"a:Char(97,0)"}},
        {"key release", false, true, Event(EVENT_RELEASED, KEY_A), 1, {"a:KeyUp(30,0)"}},
        {"character release", false, true, Event(EVENT_RELEASED, KEY_A, 'a'), 0, {}},
        {"wheel up", false, true, Event(EVENT_AXIS_Z_INC, 120), 1, {"a:WheelUp"}},
        {"wheel down", false, true, Event(EVENT_AXIS_Z_DEC, -120), 1, {"a:WheelDown"}},
        {"wheel zero", false, true, Event(EVENT_AXIS_Z_INC, 0), 1, {}},
        {"wheel without focus", true, false, Event(EVENT_AXIS_Z_INC, 120), 0, {}},
        {"unknown type", true, true, Event(99, 1), 0, {}},
        {"code past the repeat table", false, true, Event(EVENT_PRESSED, 5000), 1, {"a:KeyDown(5000,0)"}},
    };
    for (const auto& c : cases) {
        MoveTo(20, 20);
        Take();
        // The pointer cannot leave the screen, where the desktop itself is
        // the hover widget; a desktop that takes no hit leaves none.
        if (!c.hoverA) {
            desktop->SetFlags(WIDGET_DISABLED);
            MoveTo(300, 300);
        }
        CWidget::SetFocus(c.focusA ? a : nullptr);
        // Drops whatever the hover and focus changes logged, so that only the row's own event is
        // compared.
        Take();
        EXPECT_EQ(Send(c.event), c.consumed) << c.name;
        EXPECT_EQ(Take(), c.calls) << c.name;
        // The matching release ends a held key or button before the next row. With the clock moved
        // on 2000 ms, well past the delay of 500, the repeat gate cannot hold back a later row
        // that presses the same key.
        Send(Event(EVENT_RELEASED, c.event.value));
        desktop->ClearFlags(WIDGET_DISABLED);
        os::AdvanceManualClock(2000);
    }
}

TEST_F(DesktopTest, CursorStopsAtTheScreenEdges)
{
    // The fixture's screen is 640 x 480.
    for (const kv::test::SPointerMove& move : kv::test::ScreenEdgeMoves(640, 480)) {
        // An axis with no movement sends nothing here, unlike MoveTo. The amount keeps its sign
        // and the type is chosen to agree with it.
        if (move.dx)
            Send(Event(move.dx > 0 ? EVENT_AXIS_X_INC : EVENT_AXIS_X_DEC, move.dx));
        if (move.dy)
            Send(Event(move.dy > 0 ? EVENT_AXIS_Y_INC : EVENT_AXIS_Y_DEC, move.dy));
        // The moves build on one another: each expected position is where the cursor stands after
        // all the moves so far.
        EXPECT_EQ(desktop->GetCursorX(), float(move.x)) << move.dx << "," << move.dy;
        EXPECT_EQ(desktop->GetCursorY(), float(move.y)) << move.dx << "," << move.dy;
    }
    // Far past any screen the cursor stays usable.
    for (int i = 0; i < 4; ++i)
        Send(Event(EVENT_AXIS_X_INC, INT32_MAX));
    EXPECT_EQ(desktop->HitTest(nullptr, int32_t(2147483647), 10), nullptr);
    const float x = desktop->GetCursorX();
    // An event from another device must not move the cursor, and it is reported as not consumed.
    EXPECT_EQ(Send(Event(EVENT_AXIS_X_INC, 1, 0, 1)), 0);
    EXPECT_EQ(desktop->GetCursorX(), x);
}

TEST_F(DesktopTest, AWidgetAtTheScreenEdgeLightsAsSoonAsTheMouseTurnsBack)
{
    CProbeWidget* edge = Probe(desktop, "edge", 600, 440, 40, 40);
    MoveTo(620, 460);
    EXPECT_EQ(CWidget::GetHover(), edge);
    // 3000 to the right and down would overshoot far, but the cursor stops at (639, 479), still
    // over the widget.
    Send(Event(EVENT_AXIS_X_INC, 3000));
    Send(Event(EVENT_AXIS_Y_INC, 3000));
    EXPECT_EQ(CWidget::GetHover(), edge);
    Send(Event(EVENT_AXIS_X_DEC, -100));
    EXPECT_NE(CWidget::GetHover(), edge);
    Take();
    // After the 100 back to 539, these 80 bring the cursor to 619, which is 19 inside the widget;
    // 479 is 39 inside. Had the overshoot been stored, the cursor would still be at the edge and
    // no enter would come.
    Send(Event(EVENT_AXIS_X_INC, 80));
    EXPECT_EQ(CWidget::GetHover(), edge);
    EXPECT_EQ(Take(), (std::vector<std::string>{"edge:Enter", "edge:Move(19,39)"}));
    EXPECT_EQ(Send(Event(EVENT_PRESSED, BUTTON_0)), 1);
    EXPECT_EQ(Take(), (std::vector<std::string>{"edge:Down(19,39)"}));
}

TEST_F(DesktopTest, TheCaptureWidgetAloneFollowsThePointerUntilItLetsGo)
{
    CProbeWidget* a = Probe(desktop, "a", 10, 10, 100, 100);
    CProbeWidget* b = Probe(desktop, "b", 200, 10, 50, 50);
    a->takeCaptureOnPress = true;
    a->releaseCaptureOnRelease = true;
    MoveTo(20, 20);
    Take();
    EXPECT_EQ(Send(Event(EVENT_PRESSED, BUTTON_0)), 1);
    EXPECT_EQ(CWidget::GetCapture(), a);
    Take();
    MoveTo(210, 20);
    // No enter or leave while the capture is held.
    EXPECT_EQ(Take(), (std::vector<std::string>{"a:Move(200,10)", "a:Move(200,10)"}));
    EXPECT_EQ(Send(Event(EVENT_RELEASED, BUTTON_0)), 1);
    // The release goes to the capturing widget, which lets go, and the hover is then worked out as
    // for a move: 'a' is left and 'b' is entered. The release itself ends with one more Enter for
    // the widget now under the pointer, hence the second one for 'b'.
    EXPECT_EQ(Take(), (std::vector<std::string>{"a:Up(200,10)", "a:CaptureLost", "a:Move(200,10)", "a:Leave",
                                                "b:Enter", "b:Move(10,10)", "b:Enter"}));
    EXPECT_EQ(CWidget::GetHover(), b);
}

TEST_F(DesktopTest, ReleaseOverTheCapturingWidgetEntersItAgainAndForwardingHoverIsNotConsumed)
{
    CProbeWidget* a = Probe(desktop, "a", 10, 10, 100, 100);
    CProbeWidget* label = Probe(a, "label", 10, 10, 20, 20);
    // The label passes mouse events on to its parent, so a single movement is logged by both
    // widgets.
    label->SetFlags(WIDGET_MOUSE_TO_PARENT);
    a->takeCaptureOnPress = true;
    a->releaseCaptureOnRelease = true;
    MoveTo(50, 50);
    Send(Event(EVENT_PRESSED, BUTTON_0));
    Take();
    EXPECT_EQ(Send(Event(EVENT_RELEASED, BUTTON_0)), 1);
    EXPECT_EQ(Take(), (std::vector<std::string>{"a:Up(40,40)", "a:CaptureLost", "a:Move(40,40)", "a:Enter"}));

    MoveTo(25, 25);
    EXPECT_EQ(CWidget::GetHover(), label);
    Take();
    EXPECT_EQ(Send(Event(EVENT_RELEASED, BUTTON_0)), 0);
    // The label lies at (20, 20) on the screen and its parent at (10, 10), so the pointer at (25,
    // 25) is (5,5) in one and (15,15) in the other. The closing Enter goes to the label, and the
    // event counts as not consumed.
    EXPECT_EQ(Take(), (std::vector<std::string>{"label:Move(5,5)", "a:Move(15,15)", "label:Enter"}));
}

TEST_F(DesktopTest, HeldKeyRepeatsAfterTheDelayThenEveryInterval)
{
    CProbeWidget* a = Probe(desktop, "a", 0, 0, 10, 10);
    a->keyResult = true;
    CWidget::SetFocus(a);
    // Delay 500 ms, interval 33 ms; the input module reports a held key as
    // repeated presses.
    const struct {
        // Each advance is counted from the step before: 100 and 432 make 532, one short of 500 +
        // 33. A press held back by the gate does not reach the widget and is returned as not
        // consumed.
        int64_t advance;
        uint32_t type;
        int32_t consumed;
    } steps[] = {
        {0, EVENT_PRESSED, 1},    // first press passes
        {100, EVENT_PRESSED, 0},  // inside the delay
        {432, EVENT_PRESSED, 0},  // 532: one short of delay + interval
        {1, EVENT_PRESSED, 1},    // 533
        {32, EVENT_PRESSED, 0},   // 565
        {1, EVENT_PRESSED, 1},    // 566: one interval later
        {0, EVENT_RELEASED, 1},
        {0, EVENT_PRESSED, 1},    // a new press passes at once
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        os::AdvanceManualClock(steps[i].advance);
        EXPECT_EQ(Send(Event(steps[i].type, KEY_LEFT)), steps[i].consumed) << "step " << i;
    }
    // Another key has its own slot.
    EXPECT_EQ(Send(Event(EVENT_PRESSED, KEY_RIGHT)), 1);
}

TEST_F(DesktopTest, APressGoesToTheWidgetUnderTheStillPointerAfterWidgetsAreShownHiddenMadeOrDestroyed)
{
    // "box" lies inside "under" at the pointer; each case changes the tree
    // without moving the pointer, then presses.
    enum class Change { Show, Hide, Make, Destroy, Lock, Unlock };
    const struct {
        const char* name;
        bool boxAtStart;
        uint32_t boxFlagsAtStart; // cleared from the box before the pointer comes
        Change change;
        const char* target;
        const char* press; // the press as the target logs it
    } cases[] = {
        {"a box shown under the pointer", true, WIDGET_VISIBLE, Change::Show, "box", "box:Down(50,50)"},
        {"the box under the pointer hidden", true, 0, Change::Hide, "under", "under:Down(100,100)"},
        {"a box made under the pointer", false, 0, Change::Make, "box", "box:Down(50,50)"},
        {"the box under the pointer destroyed", true, 0, Change::Destroy, "under", "under:Down(100,100)"},
        {"the box under the pointer locked", true, 0, Change::Lock, "under", "under:Down(100,100)"},
        {"a locked box under the pointer unlocked", true, 0, Change::Unlock, "box", "box:Down(50,50)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CProbeWidget* under = Probe(desktop, "under", 0, 0, 200, 200);
        CProbeWidget* box = c.boxAtStart ? Probe(under, "box", 50, 50, 100, 100) : nullptr;
        // The box is hidden before the pointer arrives, so that showing it later is the only
        // change.
        if (box && c.boxFlagsAtStart)
            box->ClearFlags(c.boxFlagsAtStart);
        if (box && c.change == Change::Unlock)
            box->SetFlags(WIDGET_NO_HIT);
        // At (100, 100) the pointer is 50 inside the box and 100 inside 'under', which tells the
        // two possible targets apart in the log.
        MoveTo(100, 100);
        Take();
        switch (c.change) {
        case Change::Show: box->SetFlags(WIDGET_VISIBLE); break;
        case Change::Hide: box->ClearFlags(WIDGET_VISIBLE); break;
        case Change::Make: box = Probe(under, "box", 50, 50, 100, 100); break;
        case Change::Destroy: box->Destroy(1); break;
        case Change::Lock: box->SetFlags(WIDGET_NO_HIT); break;
        case Change::Unlock: box->ClearFlags(WIDGET_NO_HIT); break;
        }
        // No move comes between the change and the press, so the desktop has to work the hover out
        // again before it passes the press on.
        EXPECT_EQ(Send(Event(EVENT_PRESSED, BUTTON_0)), 1);
        const std::vector<std::string> calls = Take();
        ASSERT_FALSE(calls.empty());
        // Only the last call is compared, since an enter and a move for the new hover widget may
        // come before the press.
        EXPECT_EQ(calls.back(), c.press);
        ASSERT_NE(CWidget::GetHover(), nullptr);
        EXPECT_STREQ(CWidget::GetHover()->GetName(), c.target);
        Send(Event(EVENT_RELEASED, BUTTON_0));
        // This takes the box with it where there still is one. The next row then starts with an
        // empty desktop under the same pointer position.
        under->Destroy(1);
        Take();
    }
}

TEST_F(DesktopTest, UpdateDropsHiddenFocusAndHoverWithoutNotice)
{
    CProbeWidget* a = Probe(desktop, "a", 10, 10, 100, 100);
    MoveTo(20, 20);
    CWidget::SetFocus(a);
    a->ClearFlags(WIDGET_VISIBLE);
    Take();
    // The focus and the hover still refer to the hidden widget at this point. The update replaces
    // both, and the empty log shows that 'a' gets no leave or other call for it.
    desktop->Update(0.016f);
    EXPECT_EQ(CWidget::GetFocus(), nullptr);
    // What is under the still pointer now is the desktop itself.
    EXPECT_EQ(CWidget::GetHover(), desktop);
    EXPECT_TRUE(Take().empty());
}

TEST_F(DesktopTest, UpdateWorksTheHoverOutAgainWhenWidgetsChangedUnderAStillPointer)
{
    CProbeWidget* a = Probe(desktop, "a", 10, 10, 100, 100);
    a->ClearFlags(WIDGET_VISIBLE);
    MoveTo(20, 20);
    desktop->Update(0.016f);
    Take();
    // Shown under the pointer: entered by the next frame's update.
    a->SetFlags(WIDGET_VISIBLE);
    desktop->Update(0.016f);
    EXPECT_EQ(CWidget::GetHover(), a);
    EXPECT_EQ(Take(), (std::vector<std::string>{"a:Enter", "a:Move(10,10)"}));
    // Nothing changed since: the update sends nothing.
    desktop->Update(0.016f);
    EXPECT_TRUE(Take().empty());
    // While a widget holds the capture the hover waits for its release.
    a->takeCaptureOnPress = true;
    // The press makes 'a' take the capture. The new widget after it changes the tree under the
    // pointer, which without a capture would make the next update work the hover out again.
    Send(Event(EVENT_PRESSED, BUTTON_0));
    Probe(desktop, "b", 0, 0, 50, 50);
    Take();
    desktop->Update(0.016f);
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(CWidget::GetHover(), a);
}

TEST_F(DesktopTest, RenderAllDrawsVisibleWidgetsInListOrderAtTheirScreenPositions)
{
    CProbeWidget* a = Probe(desktop, "a", 10, 20, 100, 100);
    Probe(a, "inner", 5, 5, 10, 10);
    Probe(a, "hidden", 5, 5, 10, 10)->ClearFlags(WIDGET_VISIBLE);
    Probe(desktop, "b", 300, 200, 40, 30);
    const float clip[4] = {0, 0, 640, 480};
    desktop->RenderAll(clip);
    // Positions add up through the parents, so 'inner' at (5, 5) in 'a' is drawn at (15, 25). A
    // parent comes before its children, and the hidden widget is left out.
    EXPECT_EQ(Take(), (std::vector<std::string>{"a:Render(10,20)", "inner:Render(15,25)", "b:Render(300,200)"}));
    batch->Flush(0);
    const std::vector<SVertex2D> vertices = kernel.Find("SetDynamicVertices").at(0)->DataAs<SVertex2D>(0);
    // Three visible widgets with six vertices each. The third one therefore starts at index 12,
    // and a single draw call shows that the batch put them together.
    ASSERT_EQ(vertices.size(), 18u);
    EXPECT_EQ(vertices[0].x, 10.0f);
    EXPECT_EQ(vertices[0].y, 20.0f);
    EXPECT_EQ(vertices[12].x, 300.0f);
    EXPECT_EQ(kernel.Count("Draw"), 1u);

    // Hiding the desktop hides everything below it, even though the widgets' own flags have not
    // changed.
    desktop->ClearFlags(WIDGET_VISIBLE);
    desktop->RenderAll(clip);
    EXPECT_TRUE(Take().empty());
}

TEST_F(DesktopTest, AlignTextGivesOffsetsInsideTheRectangle)
{
    font::CFakeFontSystem fonts{10, 16};
    CFont* font = new CFont(&fonts);
    ASSERT_EQ(font->Build("Verdana", 8, 0), 1);
    float width = 0, height = 0;
    font->MeasureText("abcd", &width, &height, 1, 1);
    // Four characters of 10 pixels make 40, the width that the horizontal offsets below are worked
    // out from.
    ASSERT_EQ(width, 40.0f);
    // Left, top, width and height. The results are offsets within the rectangle, so the 500s do
    // not appear in them. The odd sizes show the rounding: half of 101 is taken as 50, which gives
    // 50 - 20 = 30 for centred text. When centre and bottom are both asked for, centre wins.
    const float rect[4] = {500, 500, 101, 51};
    const struct {
        uint32_t align;
        int32_t x, y;
    } cases[] = {
        {0, 0, 0},
        {ALIGN_HCENTER | ALIGN_VCENTER, 50 - 20, 25 - int32_t(height / 2)},
        {ALIGN_BOTTOM | ALIGN_RIGHT, 101 - 40, 51 - int32_t(height)},
        {ALIGN_VCENTER | ALIGN_BOTTOM, 0, 25 - int32_t(height / 2)},
    };
    for (const auto& c : cases) {
        // The start value -1 is not an expected result, so even the row that expects 0 shows that
        // both offsets were written.
        int32_t x = -1, y = -1;
        desktop->AlignText("abcd", c.align, font, rect, &x, &y);
        EXPECT_EQ(x, c.x) << c.align;
        EXPECT_EQ(y, c.y) << c.align;
    }
    // Both results may be null when the caller does not want them.
    desktop->AlignText("abcd", ALIGN_RIGHT, font, rect, nullptr, nullptr);
    font->Release();
}

} // namespace
} // namespace kv::testing
