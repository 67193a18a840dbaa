// The button, checkbox and screen widgets on the desktop with fake input:
// clicks through the desktop's pointer routing, the push offset of the
// children, toggling, and the screen's attaching and named click handlers.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/memory.h"
#include "engine/draw2d/font.h"
#include "engine/image/image.h"
#include "engine/tests/fake_shader.h"
#include "engine/base/testing/recording_drawcore.h"
#include "game/widgets/button_widget.h"
#include "game/widgets/display_widgets.h"
#include "game/widgets/screen_widget.h"
#include "game/widgets/tests/widget_probe.h"
#include "game/widgets/widget_desktop.h"
#include "kv/InputEvent.h"
#include "platform/font/fake/fake_font.h"
#include "platform/os/os.h"

namespace kv::testing {
namespace {

std::vector<CWidget*> g_clicks;
bool g_resetOnClick = false;

void RecordClick(CWidget* widget)
{
    g_clicks.push_back(widget);
    if (g_resetOnClick)
        widget->Reset();
}

// A button with a settable push offset: the screen files are the only other
// way to give one.
class CTestButton final : public CButtonWidget {
public:
    void SetPushOffset(int32_t x, int32_t y)
    {
        m_pushX = x;
        m_pushY = y;
    }
};

class CTestCheckbox final : public CCheckboxWidget {};

// Only a screen file sets the auto-size bits otherwise.
class CTestBitmap final : public CBitmapWidget {
public:
    void SetAutoSize(uint32_t bits) { m_autoSize = bits; }
};

struct ControlTest : ::testing::Test {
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
        g_clicks.clear();
        g_resetOnClick = false;
        os::SetManualClock(10000);
        const SScreenRect screen{0, 0, 640, 480};
        desktop = new CWidgetDesktop(&screen, &input, batch, &resources);
        desktop->SetFlags(WIDGET_VISIBLE | WIDGET_ROOT);
    }
    void TearDown() override
    {
        if (desktop)
            desktop->Destroy(1);
        batch->Release();
        os::ClearManualClock();
        EXPECT_EQ(core::StaticMemory().GetLiveBlocks(), liveBlocks);
    }
    template <class T>
    T* Place(T* widget, CWidget* parent, const char* name, int32_t left, int32_t top, int32_t w, int32_t h)
    {
        widget->SetName(name);
        widget->SetPosition(left, top);
        widget->SetSize(w, h);
        widget->SetParent(parent);
        return widget;
    }
    int32_t Send(uint32_t type, int32_t value)
    {
        SInputEvent event{};
        event.type = type;
        event.value = value;
        return desktop->OnInputEvent(&event);
    }
    void MoveTo(int32_t x, int32_t y)
    {
        Send(EVENT_AXIS_X_INC, x - int32_t(desktop->GetCursorX()));
        Send(EVENT_AXIS_Y_INC, y - int32_t(desktop->GetCursorY()));
    }
};

struct SPointerStep {
    char action; // 'm' move to (x, y), 'd' press, 'u' release
    int32_t x = 0, y = 0;
};

struct SClickCase {
    const char* name;
    int32_t button;
    std::vector<SPointerStep> steps;
    size_t clicks;
    int32_t labelLeftAfter, labelTopAfter;
};

TEST_F(ControlTest, ButtonClicksOnlyWhenThePrimaryButtonIsReleasedInsideAndChildrenEndAtTheirPlaces)
{
    const SClickCase cases[] = {
        {"press and release inside", BUTTON_0, {{'m', 120, 120}, {'d'}, {'u'}}, 1, 5, 6},
        {"release outside", BUTTON_0, {{'m', 120, 120}, {'d'}, {'m', 400, 400}, {'u'}}, 0, 5, 6},
        {"leave and come back", BUTTON_0, {{'m', 120, 120}, {'d'}, {'m', 400, 400}, {'m', 130, 130}, {'u'}}, 1, 5, 6},
        {"secondary button", BUTTON_0 + 1, {{'m', 120, 120}, {'d'}, {'u'}}, 0, 5, 6},
    };
    for (const SClickCase& c : cases) {
        g_clicks.clear();
        CTestButton* button = Place(new CTestButton, desktop, "Start", 100, 100, 80, 40);
        CWidget* label = Place(new CWidget(FourCC("stat")), button, "label", 5, 6, 10, 10);
        button->SetPushOffset(2, 3);
        button->SetClickCallback(&RecordClick);
        MoveTo(0, 0);
        for (const SPointerStep& step : c.steps) {
            if (step.action == 'm')
                MoveTo(step.x, step.y);
            else if (step.action == 'd') {
                Send(EVENT_PRESSED, c.button);
                if (c.button == BUTTON_0) {
                    EXPECT_EQ(CWidget::GetCapture(), button) << c.name;
                    EXPECT_EQ(label->GetLeft(), 7) << c.name;
                    EXPECT_EQ(label->GetTop(), 9) << c.name;
                } else {
                    EXPECT_EQ(CWidget::GetCapture(), nullptr) << c.name;
                    EXPECT_EQ(button->GetState() & CButtonWidget::STATE_PRESSED, 0u) << c.name;
                }
            } else {
                Send(EVENT_RELEASED, c.button);
            }
        }
        EXPECT_EQ(g_clicks.size(), c.clicks) << c.name;
        EXPECT_EQ(label->GetLeft(), c.labelLeftAfter) << c.name;
        EXPECT_EQ(label->GetTop(), c.labelTopAfter) << c.name;
        EXPECT_EQ(button->GetPressCount(), 0) << c.name;
        EXPECT_EQ(CWidget::GetCapture(), nullptr) << c.name;
        button->Destroy(1);
    }
}

TEST_F(ControlTest, ClickHandlerThatResetsTheButtonLeavesTheChildrenPushedAndTheOffsetCleared)
{
    CTestButton* button = Place(new CTestButton, desktop, "Exit", 0, 0, 50, 50);
    CWidget* label = Place(new CWidget(FourCC("stat")), button, "label", 0, 0, 10, 10);
    button->SetPushOffset(4, 4);
    button->SetClickCallback(&RecordClick);
    g_resetOnClick = true;
    MoveTo(10, 10);
    Send(EVENT_PRESSED, BUTTON_0);
    Send(EVENT_RELEASED, BUTTON_0);
    EXPECT_EQ(g_clicks.size(), 1u);
    EXPECT_EQ(label->GetLeft(), 4);
    EXPECT_EQ(button->GetPushOffsetX(), 0);
    EXPECT_EQ(button->GetPushOffsetY(), 0);
}

// What the game's confirm boxes do from a button's click handler: the
// button is locked and reset and a box opens elsewhere; its cancel hides the
// box and unlocks the button.
CWidget* g_confirmBox = nullptr;

void LockResetAndConfirm(CWidget* widget)
{
    widget->SetFlags(WIDGET_DISABLED | WIDGET_NO_HIT);
    widget->Reset();
    g_confirmBox->SetFlags(WIDGET_VISIBLE);
}

TEST_F(ControlTest, AButtonLockedAndResetByItsClickLooksNormalUntilThePointerIsOverItAgain)
{
    CTestButton* restart = Place(new CTestButton, desktop, "Restart", 100, 100, 80, 40);
    // The label forwards the pointer's moves to the button, as a screen
    // file's static text does.
    CWidget* label = Place(new CStaticWidget, restart, "label", 10, 10, 60, 20);
    restart->SetClickCallback(&LockResetAndConfirm);
    g_confirmBox = Place(new CWidget(FourCC("dlg ")), desktop, "DialogBack", 300, 100, 200, 100);
    g_confirmBox->ClearFlags(WIDGET_VISIBLE);
    const auto lit = [restart] { return (restart->GetState() & CButtonWidget::STATE_INSIDE) != 0; };

    MoveTo(0, 0);
    MoveTo(120, 120);
    EXPECT_EQ(CWidget::GetHover(), label);
    EXPECT_TRUE(lit());
    Send(EVENT_PRESSED, BUTTON_0);
    Send(EVENT_RELEASED, BUTTON_0);
    EXPECT_TRUE(g_confirmBox->GetFlagWord() & WIDGET_VISIBLE);
    EXPECT_FALSE(lit()) << "entered again by its label's move on the release";
    const struct {
        int32_t x, y;
    } whileTheBoxShows[] = {{400, 150}, {130, 125}, {20, 20}};
    for (const auto& to : whileTheBoxShows) {
        MoveTo(to.x, to.y);
        EXPECT_FALSE(lit()) << to.x << "," << to.y;
    }
    // The box closes with the pointer away from the button.
    g_confirmBox->ClearFlags(WIDGET_VISIBLE);
    restart->ClearFlags(WIDGET_DISABLED | WIDGET_NO_HIT);
    MoveTo(30, 30);
    EXPECT_FALSE(lit());
    MoveTo(120, 120);
    EXPECT_TRUE(lit());
    MoveTo(30, 30);
    EXPECT_FALSE(lit());
    g_confirmBox = nullptr;
}

// A button in a box on a screen, lit by the pointer, taken away from it in
// each way the game does; it must look normal when it is back, unless the
// pointer is on it then.
TEST_F(ControlTest, AButtonTakenAwayUnderThePointerForgetsItAndLooksAsThePointerSaysWhenBack)
{
    struct SWay {
        const char* name;
        void (*takeAway)(CScreenWidget* screen, CWidget* box, CWidget* button, CWidgetDesktop* desktop);
        void (*bringBack)(CScreenWidget* screen, CWidget* box, CWidget* button, CWidgetDesktop* desktop);
    };
    const SWay ways[] = {
        {"its box closes", [](CScreenWidget*, CWidget* box, CWidget*, CWidgetDesktop*) { box->ClearFlags(WIDGET_VISIBLE); },
         [](CScreenWidget*, CWidget* box, CWidget*, CWidgetDesktop*) { box->SetFlags(WIDGET_VISIBLE); }},
        {"hidden", [](CScreenWidget*, CWidget*, CWidget* button, CWidgetDesktop*) { button->ClearFlags(WIDGET_VISIBLE); },
         [](CScreenWidget*, CWidget*, CWidget* button, CWidgetDesktop*) { button->SetFlags(WIDGET_VISIBLE); }},
        {"locked",
         [](CScreenWidget*, CWidget*, CWidget* button, CWidgetDesktop*) {
             button->SetFlags(WIDGET_DISABLED);
             button->SetFlags(WIDGET_NO_HIT);
         },
         [](CScreenWidget*, CWidget*, CWidget* button, CWidgetDesktop*) {
             button->ClearFlags(WIDGET_DISABLED);
             button->ClearFlags(WIDGET_NO_HIT);
         }},
        {"detached", [](CScreenWidget* screen, CWidget*, CWidget*, CWidgetDesktop* d) { screen->Detach(d); },
         [](CScreenWidget* screen, CWidget*, CWidget*, CWidgetDesktop* d) { screen->Attach(d); }},
    };
    for (const SWay& way : ways) {
        for (const bool pointerStays : {false, true}) {
            SCOPED_TRACE(std::string(way.name) + (pointerStays ? ", pointer still on it" : ", pointer elsewhere"));
            auto* screen = static_cast<CScreenWidget*>(CreateScreenWidget());
            CWidget* box = Place(new CWidget(FourCC("dlg ")), screen, "DialogBack", 200, 100, 300, 200);
            CTestButton* button = Place(new CTestButton, box, "DialogCancel", 160, 120, 100, 50);
            // The label fills the button and hands the pointer on to it, as
            // in the screen files: it is the widget under the pointer.
            Place(new CStaticWidget, button, "label", 0, 0, 100, 50);
            screen->Attach(desktop);
            const auto lit = [button] { return (button->GetState() & CButtonWidget::STATE_INSIDE) != 0; };
            MoveTo(10, 10);
            MoveTo(400, 250);
            ASSERT_TRUE(lit());

            way.takeAway(screen, box, button, desktop);
            EXPECT_FALSE(lit()) << "drawn lit while away";
            desktop->Update(0.016f);
            EXPECT_FALSE(lit());
            if (!pointerStays)
                MoveTo(30, 30);
            way.bringBack(screen, box, button, desktop);
            desktop->Update(0.016f);
            EXPECT_EQ(lit(), pointerStays);
            // The pointer lights it and leaves it as before.
            MoveTo(400, 250);
            EXPECT_TRUE(lit());
            MoveTo(30, 30);
            EXPECT_FALSE(lit());

            screen->Detach(desktop);
            screen->Destroy(1);
        }
    }
}

// A button held down while it is taken away (a key closes its box, as N
// cancels the game's confirm box; Escape locks Restart while it is held):
// the moves the held button still gets do not light it, and its children
// end at their places when it is let go there, without a click.
TEST_F(ControlTest, AButtonTakenAwayWhileHeldStaysUnlitAndLetsItsChildrenBack)
{
    struct SWay {
        const char* name;
        void (*takeAway)(CWidget* box, CWidget* button);
    };
    const SWay ways[] = {
        {"its box closes", [](CWidget* box, CWidget*) { box->ClearFlags(WIDGET_VISIBLE); }},
        {"hidden", [](CWidget*, CWidget* button) { button->ClearFlags(WIDGET_VISIBLE); }},
        {"locked", [](CWidget*, CWidget* button) { button->SetFlags(WIDGET_DISABLED | WIDGET_NO_HIT); }},
        {"no longer hit", [](CWidget*, CWidget* button) { button->SetFlags(WIDGET_NO_HIT); }},
    };
    for (const SWay& way : ways) {
        SCOPED_TRACE(way.name);
        CWidget* box = Place(new CWidget(FourCC("dlg ")), desktop, "DialogBack", 200, 100, 300, 200);
        CTestButton* button = Place(new CTestButton, box, "DialogOk", 20, 20, 100, 50);
        CWidget* label = Place(new CStaticWidget, button, "label", 0, 0, 100, 50);
        button->SetPushOffset(2, 3);
        button->SetClickCallback(&RecordClick);
        g_clicks.clear();
        const auto lit = [button] { return (button->GetState() & CButtonWidget::STATE_INSIDE) != 0; };
        MoveTo(10, 10);
        MoveTo(250, 140);
        Send(EVENT_PRESSED, BUTTON_0);
        ASSERT_EQ(CWidget::GetCapture(), button);
        ASSERT_TRUE(lit());
        ASSERT_EQ(label->GetLeft(), 2);

        way.takeAway(box, button);
        EXPECT_FALSE(lit());
        for (const int32_t x : {260, 250, 400, 255}) {
            MoveTo(x, 145);
            EXPECT_FALSE(lit()) << x;
        }
        EXPECT_EQ(button->GetPressCount(), 1);
        Send(EVENT_RELEASED, BUTTON_0);
        EXPECT_TRUE(g_clicks.empty()) << "released over it";
        EXPECT_EQ(CWidget::GetCapture(), nullptr);
        EXPECT_EQ(button->GetPressCount(), 0);
        EXPECT_EQ(label->GetLeft(), 0);
        EXPECT_EQ(label->GetTop(), 0);
        box->Destroy(1);
    }
}

struct SEdgeCounter {
    int32_t enters = 0, leaves = 0;
    void Enter(CWidget*) { ++enters; }
    void Leave(CWidget*) { ++leaves; }
};

TEST_F(ControlTest, LeavingAnUnpressedButtonSendsLeaveFromItsOwnTestAndFromTheHoverUpdate)
{
    CTestButton* button = Place(new CTestButton, desktop, "b", 100, 100, 40, 40);
    SEdgeCounter counter;
    button->onMouseEnter.Bind<&SEdgeCounter::Enter>(&counter);
    button->onMouseLeave.Bind<&SEdgeCounter::Leave>(&counter);
    MoveTo(0, 0);
    MoveTo(110, 110);
    EXPECT_EQ(counter.enters, 1);
    EXPECT_TRUE(button->GetState() & CButtonWidget::STATE_INSIDE);
    MoveTo(300, 300);
    EXPECT_EQ(counter.leaves, 2);
    EXPECT_EQ(button->GetState() & CButtonWidget::STATE_INSIDE, 0u);
}

TEST_F(ControlTest, CheckboxTogglesItsSubtreeBeforeTheCallbackAndResetClearsIt)
{
    CTestCheckbox* box = Place(new CTestCheckbox, desktop, "Sound", 10, 10, 20, 20);
    CWidget* label = Place(new CWidget(FourCC("stat")), box, "label", 0, 0, 5, 5);
    bool seenSelected = false;
    static bool* seen = nullptr;
    seen = &seenSelected;
    box->SetClickCallback([](CWidget* w) { *seen = w->IsSelected(); });
    MoveTo(15, 15);
    Send(EVENT_PRESSED, BUTTON_0);
    Send(EVENT_RELEASED, BUTTON_0);
    EXPECT_TRUE(seenSelected);
    EXPECT_TRUE(label->IsSelected());
    Send(EVENT_PRESSED, BUTTON_0);
    Send(EVENT_RELEASED, BUTTON_0);
    EXPECT_FALSE(box->IsSelected());
    // A release outside does not toggle.
    Send(EVENT_PRESSED, BUTTON_0);
    MoveTo(300, 300);
    Send(EVENT_RELEASED, BUTTON_0);
    EXPECT_FALSE(box->IsSelected());
    MoveTo(15, 15);
    Send(EVENT_PRESSED, BUTTON_0);
    Send(EVENT_RELEASED, BUTTON_0);
    EXPECT_TRUE(box->IsSelected());
    box->Reset();
    EXPECT_FALSE(box->IsSelected());
    EXPECT_FALSE(label->IsSelected());
}

TEST_F(ControlTest, ButtonImageSlotsHoldOneReferenceEachAndIgnoreBadStates)
{
    CImage* image = CImage::Create(FORMAT_A8R8G8B8, 4, 4, 1);
    ASSERT_NE(image, nullptr);
    CTestCheckbox* box = Place(new CTestCheckbox, desktop, "c", 0, 0, 8, 8);
    box->SetImage(0, image);
    box->SetImage(0, image);
    box->SetSelImage(2, image);
    box->SetImage(3, image);
    box->SetImage(-1, image);
    box->SetSelImage(7, image);
    EXPECT_EQ(image->AddRef(), 4);
    image->Release();
    box->Destroy(1);
    EXPECT_EQ(image->Release(), 0);
}

// The colours and font are otherwise set by a screen file.
class CTestStatic final : public CStaticWidget {
public:
    void Style(CFont* font, uint32_t top, uint32_t bottom, uint32_t selected)
    {
        m_font = CRef<CFont>::Share(font);
        m_topColour = top;
        m_bottomColour = bottom;
        m_selectedColour = selected;
    }
};

struct ControlDrawTest : ControlTest {
    CImage* image = CImage::Create(FORMAT_A8R8G8B8, 4, 4, 1);

    void TearDown() override
    {
        image->Release();
        ControlTest::TearDown();
    }
    // The vertices the batch gathered, flushed.
    std::vector<SVertex2D> Drawn()
    {
        batch->Flush(0);
        const auto calls = kernel.Find("SetDynamicVertices");
        std::vector<SVertex2D> all;
        for (const SRecordedCall* call : calls) {
            const std::vector<SVertex2D> part = call->DataAs<SVertex2D>(0);
            all.insert(all.end(), part.begin(), part.end());
        }
        kernel.ClearLog();
        return all;
    }
};

TEST_F(ControlDrawTest, BitmapShowsItsImageUnscaledStretchedOnlyByAutoSizeAndStartsAtTheClip)
{
    const struct {
        const char* name;
        int32_t left, width;
        uint32_t autoSize;
        float clip[4];
        float x1, x2, u2;
    } cases[] = {
        {"same size as the image", 10, 4, 0, {0, 0, 640, 480}, 10, 14, 4.5f / 4},
        {"twice as wide shows a window", 10, 8, 0, {0, 0, 640, 480}, 10, 18, 8.5f / 4},
        {"auto width spans the clip", 10, 8, AUTOSIZE_WIDTH, {0, 0, 640, 480}, 10, 650, 4.5f / 4},
        {"left of the clip starts at its edge", -10, 4, 0, {0, 0, 640, 480}, 0, 4, 4.5f / 4},
    };
    for (const auto& c : cases) {
        CTestBitmap* bitmap = new CTestBitmap();
        bitmap->SetPosition(c.left, 0);
        bitmap->SetSize(c.width, 4);
        bitmap->SetImage(image);
        bitmap->SetImage(image);
        bitmap->SetAutoSize(c.autoSize);
        bitmap->Render(c.left, 0, c.clip, batch);
        const std::vector<SVertex2D> v = Drawn();
        ASSERT_EQ(v.size(), 6u) << c.name;
        EXPECT_FLOAT_EQ(v[0].x, c.x1) << c.name;
        EXPECT_FLOAT_EQ(v[2].x, c.x2) << c.name;
        EXPECT_FLOAT_EQ(v[2].u, c.u2) << c.name;
        EXPECT_EQ(v[0].color, 0xFFFFFFFFu) << c.name;
        bitmap->Destroy(1);
    }
    EXPECT_EQ(image->AddRef(), 2);
    image->Release();
}

TEST_F(ControlDrawTest, ButtonDrawsOnlyTheLookOfItsStateWithoutFallback)
{
    CTestCheckbox* box = Place(new CTestCheckbox, desktop, "box", 20, 30, 16, 8);
    box->SetImage(2, image);
    box->SetSelImage(0, image);
    const float clip[4] = {0, 0, 640, 480};
    desktop->RenderAll(clip);
    EXPECT_TRUE(Drawn().empty()) << "idle has no normal image";
    MoveTo(25, 35);
    Send(EVENT_PRESSED, BUTTON_0);
    desktop->RenderAll(clip);
    std::vector<SVertex2D> v = Drawn();
    ASSERT_EQ(v.size(), 6u) << "pressed inside";
    EXPECT_FLOAT_EQ(v[0].x, 19.5f);
    EXPECT_FLOAT_EQ(v[5].x, 35.5f);
    EXPECT_FLOAT_EQ(v[5].y, 37.5f);
    MoveTo(300, 300);
    desktop->RenderAll(clip);
    EXPECT_TRUE(Drawn().empty()) << "pressed outside takes the normal image";
    MoveTo(25, 35);
    Send(EVENT_RELEASED, BUTTON_0);
    MoveTo(300, 300);
    desktop->RenderAll(clip);
    EXPECT_EQ(Drawn().size(), 6u) << "selected takes the selected normal image";
    box->ClearFlags(WIDGET_VISIBLE);
    desktop->RenderAll(clip);
    EXPECT_TRUE(Drawn().empty());
}

TEST_F(ControlDrawTest, StaticTextBlendsTopToBottomOrTakesTheSelectedColourAndSkipsEmptyText)
{
    font::CFakeFontSystem fonts{10, 16};
    CFont* font = new CFont(&fonts);
    ASSERT_EQ(font->Build("Verdana", 8, 0), 1);
    const float clip[4] = {0, 0, 640, 480};
    const struct {
        const char* name;
        const char* text;
        bool withFont, selected;
        std::vector<uint32_t> colours;
    } cases[] = {
        {"unselected", "a", true, false, {0xFF0000FFu, 0xFF00FF00u}},
        {"selected", "a", true, true, {0xFFFF0000u}},
        {"empty text", "", true, false, {}},
        {"no font", "a", false, false, {}},
    };
    for (const auto& c : cases) {
        CTestStatic* label = Place(new CTestStatic, desktop, "label", 10, 10, 100, 30);
        if (c.withFont)
            label->Style(font, 0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u);
        label->SetText(c.text);
        label->SetText(label->GetText());
        label->SetSelected(c.selected);
        desktop->RenderAll(clip);
        std::vector<uint32_t> colours;
        for (const SVertex2D& v : Drawn()) {
            if (std::find(colours.begin(), colours.end(), v.color) == colours.end())
                colours.push_back(v.color);
        }
        std::sort(colours.begin(), colours.end());
        std::vector<uint32_t> expected = c.colours;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(colours, expected) << c.name;
        label->Destroy(1);
    }
    font->Release();
}

struct ScreenTest : ControlTest {
    CScreenWidget* screen = new CScreenWidget();
    CTestButton* start = nullptr;
    CWidget* panel = nullptr;
    CTestButton* exit = nullptr;

    void SetUp() override
    {
        ControlTest::SetUp();
        start = Place(new CTestButton, screen, "Start", 10, 10, 50, 20);
        panel = Place(new CWidget(FourCC("dlg ")), screen, "Panel", 100, 100, 200, 200);
        CWidget* inner = Place(new CWidget(FourCC("dlg ")), panel, "Inner", 0, 0, 200, 200);
        exit = Place(new CTestButton, inner, "Exit", 20, 20, 50, 20);
    }
    void TearDown() override
    {
        screen->Detach(desktop);
        screen->Destroy(1);
        ControlTest::TearDown();
    }
};

TEST_F(ScreenTest, AttachAppendsTheChildrenOnceAndDetachResetsAndRemovesThem)
{
    CWidget* before = Place(new CWidget(FourCC("bitm")), desktop, "Back", 0, 0, 640, 480);
    screen->Attach(desktop);
    screen->Attach(desktop);
    ASSERT_EQ(desktop->GetChildCount(), 3u);
    EXPECT_EQ(desktop->GetChild(0), before);
    EXPECT_EQ(desktop->GetChild(1), start);
    EXPECT_EQ(desktop->GetChild(2), panel);
    EXPECT_EQ(start->GetParent(), screen);
    EXPECT_TRUE(screen->IsAttached());
    CWidget* after = Place(new CWidget(FourCC("dlg ")), desktop, "Box", 0, 0, 64, 48);

    start->SetPushOffset(1, 1);
    screen->Detach(desktop);
    ASSERT_EQ(desktop->GetChildCount(), 2u);
    EXPECT_EQ(desktop->GetChild(0), before);
    EXPECT_EQ(desktop->GetChild(1), after);
    EXPECT_EQ(start->GetParent(), screen);
    EXPECT_EQ(start->GetPushOffsetX(), 0);
    EXPECT_FALSE(screen->IsAttached());
    start->SetPushOffset(1, 1);
    screen->Detach(desktop);
    EXPECT_EQ(start->GetPushOffsetX(), 1);
}

TEST_F(ScreenTest, HandlersBindByNameAnywhereBelowTheChildrenAndTheLastAddedWins)
{
    const SClickHandler handlers[] = {
        {&RecordClick, "Exit"}, {nullptr, "Start"}, {&RecordClick, "Start"}, {&RecordClick, "Missing"}};
    for (const SClickHandler& h : handlers)
        screen->AddHandler(&h);
    const SClickHandler nameless{&RecordClick, nullptr};
    screen->AddHandler(&nameless);
    screen->AddHandler(nullptr);
    EXPECT_EQ(screen->GetHandlerCount(), 4u);
    EXPECT_NE(screen->GetHandler(0)->name, handlers[0].name);
    screen->BindHandlers();
    EXPECT_EQ(exit->GetClickCallback(), &RecordClick);
    EXPECT_EQ(start->GetClickCallback(), &RecordClick);

    screen->Attach(desktop);
    MoveTo(125, 125);
    Send(EVENT_PRESSED, BUTTON_0);
    Send(EVENT_RELEASED, BUTTON_0);
    EXPECT_EQ(g_clicks, (std::vector<CWidget*>{exit}));

    // Clearing reaches the direct children only.
    screen->ClearHandlers();
    EXPECT_EQ(screen->GetHandlerCount(), 0u);
    EXPECT_EQ(start->GetClickCallback(), nullptr);
    EXPECT_EQ(exit->GetClickCallback(), &RecordClick);
}

TEST_F(ScreenTest, RemoveHandlerTakesOnlyTheFirstMatchAndKeepsTheOrder)
{
    const SClickHandler handlers[] = {{&RecordClick, "Start"}, {nullptr, "Exit"}, {nullptr, "Start"}};
    for (const SClickHandler& h : handlers)
        screen->AddHandler(&h);
    screen->RemoveHandler("Start");
    screen->RemoveHandler(nullptr);
    screen->RemoveHandler("start");
    ASSERT_EQ(screen->GetHandlerCount(), 2u);
    EXPECT_STREQ(screen->GetHandler(0)->name, "Exit");
    EXPECT_STREQ(screen->GetHandler(1)->name, "Start");
    EXPECT_EQ(screen->GetHandler(1)->callback, nullptr);
}

} // namespace
} // namespace kv::testing
