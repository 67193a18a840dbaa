// The widget base on its own: layout by anchors, naming, the shared hover,
// capture and focus widgets, pointer forwarding and ownership.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/memory.h"
#include "game/widgets/tests/widget_probe.h"

namespace kv::testing {
namespace {

// Gives each test a root probe and a log, and checks after it that no shared widget reference and
// no memory block is left over. Members are initialised in the order they are declared, so the
// block count is taken before the root exists.
struct WidgetTest : ::testing::Test {
    const int32_t liveBlocks = core::StaticMemory().GetLiveBlocks();
    std::vector<std::string> log;
    CProbeWidget* root = new CProbeWidget(&log, "root");

    void TearDown() override
    {
        // A test that destroys the root itself must set the pointer to null, or it would be
        // destroyed a second time here.
        if (root)
            root->Destroy(1);
        // Hover, focus and capture are shared by all widgets, so a leftover pointer would carry
        // over into the next test.
        EXPECT_EQ(CWidget::GetHover(), nullptr);
        EXPECT_EQ(CWidget::GetFocus(), nullptr);
        EXPECT_EQ(CWidget::GetCapture(), nullptr);
        EXPECT_EQ(core::StaticMemory().GetLiveBlocks(), liveBlocks);
    }
    // Creates a probe and hands it to the parent, whose list then owns it; tests seldom destroy
    // such a child themselves. Position and size are set before the parent is.
    CProbeWidget* Child(CWidget* parent, const char* name, int32_t left = 0, int32_t top = 0, int32_t width = 0,
                        int32_t height = 0)
    {
        CProbeWidget* child = new CProbeWidget(&log, name);
        child->SetPosition(left, top);
        child->SetSize(width, height);
        child->SetParent(parent);
        return child;
    }
};

// One row of the layout table: the child's anchors and rectangle before the parent is resized,
// then the rectangle expected afterwards.
struct SLayoutCase {
    const char* name;
    uint32_t anchors;
    int32_t left, top, width, height;
    int32_t wantLeft, wantTop, wantWidth, wantHeight;
};

// The parent grows by 50 across and 30 down. A side anchored only at the far edge moves by that
// amount, 10 to 60; one anchored at both edges stretches, 20 to 70; one with no anchors moves like
// the far edge. A size of -1 fills what the old parent left: 100 - 30 = 70, plus 50 of growth
// gives 120. A result below zero is clamped: -60 + 50 = -10 becomes 0.
TEST_F(WidgetTest, ResizingLaysOutChildrenByTheirAnchorsAgainstTheOldSize)
{
    // The parent goes from 100 x 50 to 150 x 80.
    const SLayoutCase cases[] = {
        {"right only moves", ANCHOR_RIGHT | ANCHOR_TOP, 10, 5, 20, 10, 60, 5, 20, 10},
        {"left and right grows", ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP, 10, 5, 20, 10, 10, 5, 70, 10},
        {"top only keeps", ANCHOR_LEFT | ANCHOR_TOP, 10, 5, 20, 10, 10, 5, 20, 10},
        {"bottom only moves down", ANCHOR_LEFT | ANCHOR_BOTTOM, 10, 5, 20, 10, 10, 35, 20, 10},
        {"top and bottom grows", ANCHOR_LEFT | ANCHOR_TOP | ANCHOR_BOTTOM, 10, 5, 20, 10, 10, 5, 20, 40},
        {"fill width uses the old width", ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP, 30, 0, -1, 10, 30, 0, 120, 10},
        {"fill height uses the old height", ANCHOR_LEFT | ANCHOR_TOP, 0, 20, 5, -1, 0, 20, 5, 30},
        {"negative width becomes zero", ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP, 0, 0, -60, 10, 0, 0, 0, 10},
        {"no anchors moves both ways", 0, 10, 5, 20, 10, 60, 35, 20, 10},
    };
    for (const SLayoutCase& c : cases) {
        CProbeWidget* parent = Child(root, "parent", 0, 0, 100, 50);
        CProbeWidget* child = Child(parent, "child", c.left, c.top);
        // The size is set again with the parent already in place at its old 100 x 50, the size
        // that the -1 rows are measured against.
        child->SetSize(c.width, c.height);
        child->SetAnchors(c.anchors);
        parent->SetSize(150, 80);
        EXPECT_EQ(child->GetLeft(), c.wantLeft) << c.name;
        EXPECT_EQ(child->GetTop(), c.wantTop) << c.name;
        EXPECT_EQ(child->GetWidth(), c.wantWidth) << c.name;
        EXPECT_EQ(child->GetHeight(), c.wantHeight) << c.name;
        // Takes the child along, so each row starts with a fresh pair.
        parent->Destroy(1);
    }
}

TEST_F(WidgetTest, SettingTheCurrentSizeLaysOutNothing)
{
    CProbeWidget* parent = Child(root, "parent", 0, 0, 100, 50);
    CProbeWidget* child = Child(parent, "child", 10, 10, 20, 20);
    child->SetAnchors(0);
    // The growth is zero both ways, so even a child without anchors, which would follow any
    // change, stays at 10,10.
    parent->SetSize(100, 50);
    EXPECT_EQ(child->GetLeft(), 10);
    EXPECT_EQ(child->GetTop(), 10);
}

// Layout arithmetic has to wrap modulo 2^32, because signed overflow is undefined behaviour in
// C++.
TEST_F(WidgetTest, AbsurdSizesWrapInsteadOfOverflowing)
{
    CProbeWidget* parent = Child(root, "parent", 0, 0, INT32_MIN, INT32_MIN);
    CProbeWidget* child = Child(parent, "child", INT32_MAX, INT32_MAX, 5, 5);
    child->SetAnchors(ANCHOR_RIGHT | ANCHOR_BOTTOM);
    parent->SetSize(INT32_MAX, INT32_MAX);
    // The parent grows from -2^31 to 2^31 - 1, a difference of 2^32 - 1 that wraps to -1, so the
    // child moves one to the left.
    EXPECT_EQ(child->GetLeft(), INT32_MAX - 1);
    child->MoveBy(2, 2);
    // INT32_MAX - 1 + 2 is one past the largest value and wraps round to the smallest.
    EXPECT_EQ(child->GetLeft(), INT32_MIN);

    // The far edge past 2^31 still holds the points before it.
    CProbeWidget* wide = Child(root, "wide", INT32_MAX - 50, 0, 100, 10);
    // The widget starts at 2147483597 and ends 100 further on, at 2147483697. In 32 bits that edge
    // would wrap to a negative number, and a plain comparison with it would reject this point,
    // which lies 50 inside.
    EXPECT_TRUE(CWidget::ContainsPoint(wide, INT32_MAX, 5));
    // One to the left of the widget's left edge.
    EXPECT_FALSE(CWidget::ContainsPoint(wide, INT32_MAX - 51, 5));
}

TEST_F(WidgetTest, FindByNameTakesTheWidgetItselfThenTheEarlierSubtree)
{
    CProbeWidget* first = Child(root, "first");
    CProbeWidget* nested = Child(first, "target");
    CProbeWidget* second = Child(root, "target");
    // The search goes depth first: the whole subtree of the first child comes before the second
    // child, although that one is nearer to the root.
    EXPECT_EQ(root->FindByName("target"), nested);
    EXPECT_EQ(second->FindByName("target"), second);
    // Names are compared with regard to case.
    EXPECT_EQ(root->FindByName("Target"), nullptr);
    EXPECT_EQ(root->FindByName(nullptr), nullptr);
    CProbeWidget* unnamed = Child(root, "x");
    unnamed->SetName(nullptr);
    EXPECT_EQ(root->FindByName(""), unnamed);
}

TEST_F(WidgetTest, BringToFrontMovesTheWidgetToTheEndOfItsParentsList)
{
    CProbeWidget* a = Child(root, "a");
    CProbeWidget* b = Child(root, "b");
    CProbeWidget* c = Child(root, "c");
    // The list a, b, c becomes a, c, b; the widgets behind the moved one each step down by one
    // index.
    CWidget::BringToFront(b);
    ASSERT_EQ(root->GetChildCount(), 3u);
    EXPECT_EQ(root->GetChild(0), a);
    EXPECT_EQ(root->GetChild(1), c);
    EXPECT_EQ(root->GetChild(2), b);
    // Bringing the last widget forward again neither reorders the list nor enters it twice.
    CWidget::BringToFront(b);
    EXPECT_EQ(root->GetChild(2), b);
    EXPECT_EQ(root->GetChildCount(), 3u);
}

TEST_F(WidgetTest, FocusGoesOnlyToVisibleEnabledWidgetsAndCaptureLossIsReportedOnce)
{
    CProbeWidget* a = Child(root, "a");
    CProbeWidget* hidden = Child(root, "hidden");
    hidden->ClearFlags(WIDGET_VISIBLE);
    CProbeWidget* disabled = Child(root, "disabled");
    disabled->SetFlags(WIDGET_DISABLED);

    // SetFocus returns the previous holder, which is null the first time. A refused request
    // returns the current holder and leaves it in place, so both later calls give back a.
    EXPECT_EQ(CWidget::SetFocus(a), nullptr);
    EXPECT_EQ(CWidget::SetFocus(hidden), a);
    EXPECT_EQ(CWidget::SetFocus(disabled), a);
    EXPECT_EQ(CWidget::GetFocus(), a);
    CWidget::SetFocus(nullptr);
    EXPECT_EQ(CWidget::GetFocus(), nullptr);

    CWidget::SetCapture(a);
    // Setting the capture to the widget that already holds it isn't a loss, so nothing is logged.
    CWidget::SetCapture(a);
    EXPECT_TRUE(log.empty());
    // Unlike the focus, the capture is given to a hidden widget too. The old holder is told when
    // it is replaced, the new one when it is released.
    CWidget::SetCapture(hidden);
    CWidget::ReleaseCapture();
    EXPECT_EQ(log, (std::vector<std::string>{"a:CaptureLost", "hidden:CaptureLost"}));
    EXPECT_EQ(CWidget::GetCapture(), nullptr);
}

TEST_F(WidgetTest, RemovingAChildClearsSharedReferencesToItAndToTheParent)
{
    CProbeWidget* parent = Child(root, "parent");
    CProbeWidget* child = Child(parent, "child");
    CWidget::SetFocus(child);
    CWidget::SetCapture(parent);
    // The child holds the focus and the parent the capture, so one removal has to clear both; only
    // the capture loss is reported to the widget.
    parent->RemoveChild(child);
    EXPECT_EQ(CWidget::GetFocus(), nullptr);
    EXPECT_EQ(CWidget::GetCapture(), nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"parent:CaptureLost"}));
    EXPECT_EQ(parent->GetChildCount(), 0u);
    // The back reference stays; the widget is no longer owned by the list.
    EXPECT_EQ(child->GetParent(), parent);
    // Clears the leftover back reference before the widget is destroyed by hand, as no list will
    // do that any more.
    child->SetParent(nullptr);
    child->Destroy(1);
}

// The parent's frame is reached by adding the child's own position: 3,4 in a child at 10,20
// becomes 13,24. The parent's position of 100,100 plays no part.
TEST_F(WidgetTest, ForwardedPointerEventsReachTheParentInItsFrameAndTheChildsDelegate)
{
    struct SRecorder {
        std::vector<std::string> seen;
        void Down(CWidget* widget, int32_t x, int32_t y, int32_t button)
        {
            seen.push_back(std::string(widget->GetName()) + " " + std::to_string(x) + "," + std::to_string(y) +
                           " " + std::to_string(button));
        }
        void Enter(CWidget* widget) { seen.push_back(std::string(widget->GetName()) + " enter"); }
    } recorder;
    CProbeWidget* parent = Child(root, "parent", 100, 100);
    CProbeWidget* child = Child(parent, "child", 10, 20);
    child->SetFlags(WIDGET_MOUSE_TO_PARENT);
    child->onMouseDown.Bind<&SRecorder::Down>(&recorder);
    child->onMouseEnter.Bind<&SRecorder::Enter>(&recorder);

    EXPECT_TRUE(child->OnMouseDown(3, 4, BUTTON_0));
    EXPECT_EQ(log, (std::vector<std::string>{"child:Down(3,4)", "parent:Down(13,24)"}));
    // The delegate is given the child as the widget but the coordinates in the parent's frame.
    EXPECT_EQ(recorder.seen, (std::vector<std::string>{"child 13,24 111"}));
    EXPECT_TRUE(child->OnMouseEnter());
    child->onMouseDown.Unbind();
    child->OnMouseDown(0, 0, BUTTON_0);
    // One press and one enter; the press after unbinding adds nothing.
    EXPECT_EQ(recorder.seen.size(), 2u);
}

TEST_F(WidgetTest, KeyOperationsOfTheBaseAreNotConsumedButReachTheDelegates)
{
    struct SRecorder {
        int32_t key = 0, modifiers = 0;
        void Key(CWidget*, int32_t k, int32_t m) { key = k, modifiers = m; }
    } recorder;
    // A plain CWidget is used because the probe replaces the results of the key handlers with its
    // own. It has no parent, so the test destroys it.
    CWidget* plain = new CWidget(FourCC("plai"));
    plain->onKeyDown.Bind<&SRecorder::Key>(&recorder);
    // The delegate is called although the result is false, and the wheel handlers differ from the
    // keys in returning true.
    EXPECT_FALSE(plain->OnKeyDown(30, 3));
    EXPECT_EQ(recorder.key, 30);
    EXPECT_EQ(recorder.modifiers, 3);
    EXPECT_FALSE(plain->OnKeyUp(30, 0));
    EXPECT_FALSE(plain->OnChar('a', 0));
    EXPECT_TRUE(plain->OnWheelUp());
    plain->Destroy(1);
}

TEST_F(WidgetTest, SelectingReachesTheWholeSubtreeOnlyOnAChange)
{
    CProbeWidget* child = Child(root, "child");
    CProbeWidget* grandchild = Child(child, "grandchild");
    root->SetSelected(true);
    EXPECT_TRUE(child->IsSelected());
    EXPECT_TRUE(grandchild->IsSelected());
    // A subtree already in the asked state is not visited.
    grandchild->SetSelected(false);
    // The root is already selected, so the call stops there and never gets down to the grandchild
    // that was deselected on its own.
    root->SetSelected(true);
    EXPECT_FALSE(grandchild->IsSelected());
    // This is a real change, so it passes down and deselects the child.
    root->SetSelected(false);
    EXPECT_FALSE(child->IsSelected());
}

// The listed widget has no parent pointer back to the owner, so teardown can't count on the child
// taking itself off the list; it must still come to an end.
TEST_F(WidgetTest, DestroyingAParentThatListsAForeignChildEnds)
{
    CProbeWidget* owner = Child(root, "owner");
    CProbeWidget* listed = new CProbeWidget(&log, "listed");
    // In the list without naming the owner as parent, as a screen's controls
    // sit in the desktop's list.
    owner->AddChild(listed);
    // Nothing else destroys the listed widget, so the block count in TearDown balances only if the
    // owner takes it along.
    owner->Destroy(1);
    EXPECT_EQ(root->GetChildCount(), 0u);
}

TEST_F(WidgetTest, DestroyingAParentLetsEveryListedChildGoOnce)
{
    CProbeWidget* owner = Child(root, "owner");
    CProbeWidget* twice = Child(owner, "twice");
    Child(twice, "grandchild");
    // Child has already put this widget on the list, so it is handed over a second time.
    // Destroying it once per entry would free it twice.
    owner->AddChild(twice);
    CProbeWidget* captured = Child(owner, "captured");
    CWidget::SetCapture(captured);
    CWidget::SetFocus(twice);
    const int32_t liveBefore = kv::core::StaticMemory().GetLiveBlocks();
    owner->Destroy(1);
    EXPECT_EQ(root->GetChildCount(), 0u);
    EXPECT_EQ(CWidget::GetCapture(), nullptr);
    EXPECT_EQ(CWidget::GetFocus(), nullptr);
    // The entry comes from the probe's own override, so the loss must be reported before the
    // probe's destructor has finished.
    EXPECT_NE(std::find(log.begin(), log.end(), "captured:CaptureLost"), log.end());
    // The owner, its three widgets and their names are gone, each once.
    EXPECT_LT(kv::core::StaticMemory().GetLiveBlocks(), liveBefore);
}

// Without a parent there is no removal from a list to clear the focus and capture, so destruction
// has to do it itself.
TEST_F(WidgetTest, DestroyingAParentlessFocusOrCaptureWidgetClearsTheReference)
{
    CProbeWidget* loose = new CProbeWidget(&log, "loose");
    CWidget::SetFocus(loose);
    CWidget::SetCapture(loose);
    loose->Destroy(1);
    EXPECT_EQ(CWidget::GetFocus(), nullptr);
    EXPECT_EQ(CWidget::GetCapture(), nullptr);
}

} // namespace
} // namespace kv::testing
