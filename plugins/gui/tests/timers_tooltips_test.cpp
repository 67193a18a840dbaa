// Timers, tooltips, key repeat and the fading text on a manual clock.

#include <string>
#include <vector>

#include "kv/InputEvent.h"
#include "plugins/gui/gui_cursor.h"
#include "plugins/gui/gui_globals.h"
#include "plugins/gui/gui_image.h"
#include "plugins/gui/gui_resources.h"
#include "plugins/gui/gui_static.h"
#include "plugins/gui/tests/gui_fixture.h"
#include "plugins/gui/tests/string_comparisons.h"

namespace kv::gui::testing {
namespace {

// Drives the GUI by a clock that the tests set themselves, so that each delay can be checked to
// the millisecond. UpdateAt moves the clock and runs one update, which calls the timers that are
// due; the callbacks record what they were given, and the tests compare that with tables of times.
// Tooltips, fading text and animated images are checked by the same steps, through their visible
// state. Key repeat is driven by injected key events instead, and the search for tooltips is
// measured by counting string comparisons.
struct SCounter {
    std::vector<float> calls;
    // Returned by each call: true keeps the timer in the list, false removes it after that call.
    bool keep = true;
    bool Tick(float elapsed, int32_t) { return calls.push_back(elapsed), keep; }
};
// Both counters of a test share this callback, so the list has to tell their timers apart by the
// object as well; a timer is found by the pair.
constexpr TimerCallback kTick = TimerThunk<SCounter, &SCounter::Tick>;

// The clock must be set first, because Update takes the time from it. The elapsed time is the
// distance to the update before.
void UpdateAt(CGuiSystem* gui, uint32_t time)
{
    g_clock = time;
    gui->Update();
}

TEST_F(GuiFixture, TimersRunWhenDueWithTheTimeSinceTheLastUpdate)
{
    SCounter every30, once;
    once.keep = false;
    // Gives the timers a known start: they are added at 1000 and come due at 1030 and 1010.
    UpdateAt(gui, 1000);
    gui->AddTimer(&every30, 30.0f, kTick, 0);
    gui->AddTimer(&once, 10.0f, kTick, 0);
    const struct {
        uint32_t time;
        // Totals so far, not calls per step. The 30 ms timer runs at 1040, and its next due time
        // counts from that call, 1070, so 1060 passes without a call and 1080 brings the second.
        size_t every30Calls, onceCalls;
    } steps[] = {{1020, 0, 1}, {1040, 1, 1}, {1060, 1, 1}, {1080, 2, 1}};
    for (const auto& step : steps) {
        UpdateAt(gui, step.time);
        EXPECT_EQ(every30.calls.size(), step.every30Calls) << step.time;
        EXPECT_EQ(once.calls.size(), step.onceCalls) << step.time;
    }
    // Each call gets the time since the previous update, not since its own.
    EXPECT_EQ(every30.calls, (std::vector<float>{20.0f, 20.0f}));
    EXPECT_EQ(gui->Timers().Count(), 1u);
    // Adding it again re-times the one timer.
    gui->AddTimer(&every30, 5.0f, kTick, 0);
    EXPECT_EQ(gui->Timers().Count(), 1u);
    // The clock still stands at 1080, so an interval of 5 makes it due at 1085.
    EXPECT_EQ(gui->Timers().Find(&every30, kTick)->due, 1085u);
}

// The list must survive a removal made from inside a callback. With an interval of 0 all three
// timers are due at every update, so the only one not to run is a timer removed before its turn.
TEST_F(GuiFixture, ATimerMayRemoveItselfOrAnotherWhileTheListIsRun)
{
    struct SRemover {
        CGuiSystem* gui;
        void* victim;
        TimerCallback victimCallback;
        int32_t calls = 0;
        bool Tick(float, int32_t)
        {
            ++calls;
            gui->RemoveTimer(victim, victimCallback);
            // Asks to be kept even when it has just removed itself; the removal has to win, or the
            // count would be 3.
            return true;
        }
    };
    constexpr TimerCallback removerTick = TimerThunk<SRemover, &SRemover::Tick>;
    const char* cases[] = {"itself", "the next one", "an earlier one"};
    for (const char* which : cases) {
        // Drops the timers of the previous round, whose objects no longer exist.
        gui->Timers().Clear();
        SCounter first, last;
        SRemover remover{gui, nullptr, nullptr};
        // New timers go to the front: the list runs last, remover, first.
        gui->AddTimer(&first, 0.0f, kTick, 0);
        gui->AddTimer(&remover, 0.0f, removerTick, 0);
        gui->AddTimer(&last, 0.0f, kTick, 0);
        const std::string name = which;
        if (name == "itself")
            remover.victim = &remover, remover.victimCallback = removerTick;
        else if (name == "the next one")
            remover.victim = &first, remover.victimCallback = kTick;
        else
            remover.victim = &last, remover.victimCallback = kTick;
        UpdateAt(gui, g_clock + 10);
        EXPECT_EQ(remover.calls, 1) << which;
        EXPECT_EQ(last.calls.size(), 1u) << which;
        // The victim "first" is removed before the walk reaches it and gets no call. The earlier
        // one, "last", has already had its call when it is removed. In each case two timers
        // remain.
        EXPECT_EQ(first.calls.size(), name == "the next one" ? 0u : 1u) << which;
        EXPECT_EQ(gui->Timers().Count(), 2u) << which;
        // Runs the shortened list once more, when the victim is already gone and removing it again
        // must do no harm.
        UpdateAt(gui, g_clock + 10);
    }
}

TEST_F(GuiFixture, TooltipShowsAfterTheMouseRestsAndSitsBesideTheCursor)
{
    CGuiStatic* box = CGuiStatic::New();
    box->Create(Desktop(), "box", GUI_VISIBLE);
    box->SetSize(150, 20);
    box->Show(false, false);
    gui->SetTooltipBox(box);
    CImage* arrow = textures.Add("arrow", 16, 24);
    gui->SetCursor(arrow, 0, 0);
    CGuiControl* target = AddControl("target", 0, 0, 800, 600);
    target->tooltip = gui->AddTooltip("tip", "Tip text");
    // An id already known returns the existing tooltip and keeps its first text.
    EXPECT_EQ(gui->AddTooltip("tip", "Another text"), target->tooltip);
    EXPECT_STREQ(target->tooltip->text, "Tip text");

    const struct {
        const char* name;
        std::vector<uint32_t> moveTimes; // a mouse move at each time
        uint32_t restUntil;
        int32_t mouseX, mouseY;
        bool shown;
        // Normally the box sits at the mouse's x and below the 24-pixel cursor: 100 + 24 = 124. At
        // x = 700 its 150 pixels would pass 800, so it moves left to 650. At y = 590 there is no
        // room below, so it goes above the mouse, from 566 to 586.
        int32_t boxLeft, boxTop;
    } cases[] = {
        {"rest shorter than the delay", {1000}, 1399, 100, 100, false, 0, 0},
        {"rest of the delay", {1000}, 1400, 100, 100, true, 100, 124},
        {"every move restarts the delay", {1000, 1300, 1600}, 1900, 100, 100, false, 0, 0},
        {"near the right edge", {1000}, 1400, 700, 100, true, 650, 124},
        {"near the bottom edge", {1000}, 1400, 100, 590, true, 100, 566},
    };
    for (const auto& c : cases) {
        MoveMouseTo(5, 5);
        // Ends the tooltip of the previous case, since the clock then goes back to 900 for the
        // next.
        target->OnMouseLeave();
        UpdateAt(gui, 900);
        ASSERT_EQ(gui->TooltipShowing(), nullptr) << c.name;
        for (uint32_t time : c.moveTimes) {
            UpdateAt(gui, time);
            // A short detour, so that the second move really changes the position even if the
            // mouse already rests there: 1000, 1300 and 1600 give offsets of 6, 5 and 4.
            MoveMouseTo(c.mouseX + int32_t(time % 7), c.mouseY);
            MoveMouseTo(c.mouseX, c.mouseY);
        }
        UpdateAt(gui, c.restUntil);
        EXPECT_EQ(gui->TooltipShowing() == target, c.shown) << c.name;
        EXPECT_EQ((box->flags & GUI_VISIBLE) != 0, c.shown) << c.name;
        if (c.shown) {
            EXPECT_STREQ(box->text, "Tip text") << c.name;
            EXPECT_EQ(box->left, c.boxLeft) << c.name;
            EXPECT_EQ(box->top, c.boxTop) << c.name;
            // The target was made after the box, so showing the box has to bring it to the end of
            // the desktop's children.
            EXPECT_EQ(Desktop()->lastChild, box) << c.name;
        }
    }
    // Leaving the control hides its tooltip.
    MoveMouseTo(100, 100);
    UpdateAt(gui, 5000);
    target->OnMouseLeave();
    EXPECT_EQ(gui->TooltipShowing(), nullptr);
    EXPECT_FALSE(box->flags & GUI_VISIBLE);
    gui->SetCursor(nullptr, 0, 0);
}

TEST_F(GuiFixture, AFileOfManyTooltipsFindsEachByItsIdWithoutAWalkOfTheList)
{
    // n tooltips, then n controls each naming its own. Were each id looked
    // for along the list of those read so far, at its creation and again for
    // its control, a file twice as long would compare ids four times as often.
    const auto file = [](int count) {
        std::string text = R"(<gui><tooltips><ToolTipBox><static Name="tipBox"/></ToolTipBox>)";
        for (int i = 0; i < count; ++i)
            text += "<tooltip ID=\"tip" + std::to_string(i) + "\" Text=\"Tip " + std::to_string(i) + "\"/>";
        text += "</tooltips>";
        for (int i = 0; i < count; ++i)
            text += "<static Name=\"c" + std::to_string(i) + "\" Tooltip=\"tip" + std::to_string(i) + "\"/>";
        return text + "</gui>";
    };
    const int counts[] = {2000, 4000};
    uint64_t comparisons[2] = {};
    for (int run = 0; run < 2; ++run) {
        const std::string name = "tips" + std::to_string(counts[run]) + ".gui";
        system.fileSystem.AddText(name, file(counts[run]));
        const uint64_t before = StringComparisons();
        gui->LoadFile(name.c_str());
        // Taken right after the load, so that nothing below is counted.
        comparisons[run] = StringComparisons() - before;
        // The last control holds the last tooltip.
        const CGuiControl* last = Desktop()->lastChild;
        ASSERT_NE(last, nullptr);
        ASSERT_NE(last->tooltip, nullptr);
        EXPECT_EQ(last->tooltip->text, "Tip " + std::to_string(counts[run] - 1));
        // Starts a new GUI, so that the second file is not searched among the tooltips of the
        // first.
        ReleaseGui();
        StartGui();
    }
    // Twice the entries should cost about twice the comparisons, and a walk of the list about four
    // times; the limit of 3 lies between the two.
    EXPECT_LT(comparisons[1], 3 * comparisons[0]) << comparisons[0] << " comparisons, then " << comparisons[1];
}

TEST_F(GuiFixture, HeldKeysRepeatAfterTheDelayThenOncePerInterval)
{
    // A higher delay setting waits longer, while a higher speed setting shortens the interval.
    EXPECT_EQ(CGuiSystem::RepeatDelayFor(0), 250u);
    EXPECT_EQ(CGuiSystem::RepeatDelayFor(3), 1000u);
    EXPECT_EQ(CGuiSystem::RepeatIntervalFor(31), 33u);
    EXPECT_EQ(CGuiSystem::RepeatIntervalFor(0), 400u);

    CGuiControl* field = AddControl("field", 0, 0, 10, 10);
    struct SKeys {
        int32_t downs = 0;
        void Down(CGuiControl*, int32_t, uint32_t) { ++downs; }
    } keys;
    field->onKeyDown.Bind<SKeys, &SKeys::Down>(&keys);
    // Key events go to the focused control; without this the field would count nothing.
    SetGuiFocus(field);
    const uint32_t delay = gui->RepeatDelay(), interval = gui->RepeatInterval();
    const struct {
        uint32_t time;
        // Totals again. With a delay of 250 and an interval of 33, the press at 1000 counts, 1250
        // does not, 1283 brings the first repeat, 1284 none and 1316 the second.
        int32_t downs;
    } presses[] = {{1000, 1}, {1000 + delay, 1}, {1000 + delay + interval, 2}, {1000 + delay + interval + 1, 2},
                   {1000 + delay + 2 * interval, 3}};
    for (const auto& press : presses) {
        // The clock is set without an update: the repeats come from the repeated key-down events,
        // not from a timer.
        g_clock = press.time;
        Inject(Key(KEY_A, true));
        EXPECT_EQ(keys.downs, press.downs) << press.time;
    }
    // Letting go ends the repeat, so the next press counts at once although the clock has not
    // moved.
    Inject(Key(KEY_A, false));
    Inject(Key(KEY_A, true));
    EXPECT_EQ(keys.downs, 4);
}

TEST_F(GuiFixture, FadingTextFadesByTheElapsedTimeAndTurnsBackFromWhereItIs)
{
    CGuiFadingStatic* text = CGuiFadingStatic::New();
    text->Create(Desktop(), "fade", GUI_VISIBLE);
    text->fadeIn = 100;
    text->fadeOut = 100;
    text->SetAlpha(text->minAlpha);
    UpdateAt(gui, 1000);
    text->OnMouseEnter(); // step 0.009 a millisecond, timer every 100 ms
    UpdateAt(gui, 1100);
    EXPECT_NEAR(text->alpha, 0.1f + 100 * 0.009f, 1e-5);
    EXPECT_FALSE(text->active); // reached 1.0
    text->OnMouseLeave();
    UpdateAt(gui, 1150);
    // The fade out starts at 1100 and its timer is due at 1200. The update at 1150 runs nothing
    // but shortens the elapsed time to 50, so alpha falls by 0.45 to 0.55.
    UpdateAt(gui, 1200);
    EXPECT_NEAR(text->alpha, 1.0f - 50 * 0.009f, 1e-5); // the 100 ms timer ran once, with 50 ms
    text->OnMouseEnter();
    UpdateAt(gui, 1300);
    // From 0.55, 100 ms would add 0.9 and give 1.45; alpha stops at 1.
    EXPECT_NEAR(text->alpha, 1.0f, 1e-5);

    // A fade time of 0 reaches the target at the first timer call.
    const uint32_t elapsed[] = {0, 20};
    for (uint32_t e : elapsed) {
        text->fadeOut = 0;
        text->SetAlpha(1.0f);
        text->active = 0;
        text->OnMouseLeave();
        UpdateAt(gui, g_clock + e);
        EXPECT_FLOAT_EQ(text->alpha, text->minAlpha) << e;
        EXPECT_FALSE(text->active);
    }
}

TEST_F(GuiFixture, AnimatedImageRunsItsFramesInLoopOrPingPong)
{
    CImage* strip = textures.Add("strip", 16, 64);
    (void)strip;
    // The entry is filled in by hand as four cells of 16 rows, which makes up the strip's height
    // of 64.
    SGuiImage* entry = FindImage("strip", true, GUI_IMAGE_PLAIN);
    entry->texture = textures.GetTexture("strip");
    entry->frameCount = 4;
    entry->frameHeight = 16;
    entry->partWidth = 16;
    const struct {
        uint32_t mode;
        // Each update is one interval and one step. Ping-pong turns at both ends without showing
        // frame 3 or 0 twice in a row.
        std::vector<int32_t> frames;
    } cases[] = {{PLAY_LOOP, {1, 2, 3, 0, 1}}, {PLAY_PING_PONG, {1, 2, 3, 2, 1, 0, 1, 2}}};
    for (const auto& c : cases) {
        CGuiImage* image = CGuiImage::New();
        image->Create(Desktop(), "anim", GUI_VISIBLE);
        image->playMode = c.mode;
        image->updateInterval = 10;
        image->SetImage(entry);
        std::vector<int32_t> seen;
        for (size_t i = 0; i < c.frames.size(); ++i) {
            UpdateAt(gui, g_clock + 10);
            seen.push_back(image->frame);
        }
        EXPECT_EQ(seen, c.frames) << c.mode;
        delete image;
        // Deleting the image must take its timer along, or the list would call a dead object.
        EXPECT_EQ(gui->Timers().Count(), 0u);
    }
    // An image without frames (a texture without rows) shows its one cell
    // and steps nothing.
    entry->frameCount = 0;
    CGuiImage* image = CGuiImage::New();
    image->Create(Desktop(), "empty", GUI_VISIBLE);
    // Out of range on purpose: SetImage has to bring it back to 0.
    image->frame = 3;
    image->updateInterval = 10;
    image->SetImage(entry);
    EXPECT_EQ(image->frame, 0);
    // Called directly, so that the check does not depend on a timer having been started.
    image->StepFrame(10.0f, 0);
    EXPECT_EQ(image->frame, 0);
    delete image;
}

} // namespace
} // namespace kv::gui::testing
