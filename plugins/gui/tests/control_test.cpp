// The control base: layout and anchors, the property reader, hover,
// capture and focus through injected events, and what destruction leaves.

#include <string>

#include "kv/InputEvent.h"
#include "plugins/gui/gui_globals.h"
#include "plugins/gui/gui_static.h"
#include "plugins/gui/tests/gui_fixture.h"

namespace kv::gui::testing {
namespace {

// The parent grows by 50 x 60. A child held on one side of an axis keeps its size there and moves
// if that side is the far one: 20 + 50 = 70 and 30 + 60 = 90. Held on both sides, it stretches
// instead: 100 + 50 = 150 and 40 + 60 = 100.
TEST_F(GuiFixture, ChildrenFollowTheirAnchorsWhenTheParentIsResized)
{
    const struct {
        const char* name;
        uint32_t anchors;
        int32_t width; // -1 counts from the child's left to the parent's edge
        int32_t left, top, childWidth, childHeight;
    } cases[] = {
        // Parent 300 x 200 grows to 350 x 260; the child starts at (20, 30), 100 x 40.
        {"left and top", ANCHOR_LEFT | ANCHOR_TOP, 100, 20, 30, 100, 40},
        {"right and bottom", ANCHOR_RIGHT | ANCHOR_BOTTOM, 100, 70, 90, 100, 40},
        {"all four", ANCHOR_LEFT | ANCHOR_TOP | ANCHOR_RIGHT | ANCHOR_BOTTOM, 100, 20, 30, 150, 100},
        {"left and right", ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP, 100, 20, 30, 150, 40},
        {"width to the edge", ANCHOR_LEFT | ANCHOR_TOP, -1, 20, 30, 280, 40},
        {"width to the edge, stretched", ANCHOR_LEFT | ANCHOR_TOP | ANCHOR_RIGHT, -1, 20, 30, 330, 40},
    };
    for (const auto& c : cases) {
        CGuiControl* parent = AddControl("parent", 0, 0, 300, 200);
        CGuiControl* child = AddControl("child", 20, 30, 100, 40, parent);
        // Written straight to the field, so a -1 is still unresolved when SetSize runs. It is
        // resolved against the old parent width, 300 - 20 = 280; the stretched case then adds the
        // 50 and gets 330.
        child->width = c.width;
        child->anchors = c.anchors;
        parent->SetSize(350, 260);
        EXPECT_EQ(child->left, c.left) << c.name;
        EXPECT_EQ(child->top, c.top) << c.name;
        EXPECT_EQ(child->width, c.childWidth) << c.name;
        EXPECT_EQ(child->height, c.childHeight) << c.name;
        // Takes the child with it, so the next case starts from a fresh pair.
        delete parent;
    }
}

// Both axes lose 80, which would take the child from 50 to -30; the layout stops at 0.
TEST_F(GuiFixture, ShrinkingBelowAChildsSizeLeavesItEmptyNotNegative)
{
    CGuiControl* parent = AddControl("parent", 0, 0, 100, 100);
    CGuiControl* child = AddControl("child", 10, 10, 50, 50, parent);
    child->anchors = ANCHOR_LEFT | ANCHOR_TOP | ANCHOR_RIGHT | ANCHOR_BOTTOM;
    parent->SetSize(20, 20);
    EXPECT_EQ(child->width, 0);
    EXPECT_EQ(child->height, 0);
}

// A width of -1 has two meanings. Alone it is the full parent width, 200, whatever Left says; with
// Relative it counts back from the parent's edge, 200 - 10 - 1 = 189. Placement "BR" measures Left
// and Top from the far corner: 800 - 100 - 10 = 690 and 600 - 50 - 10 = 540. Anchors that name no
// known letter fall back to left and top.
TEST_F(GuiFixture, PropertyReaderResolvesSizesAnchorsAndPlacementAgainstTheParent)
{
    const struct {
        const char* name;
        const char* attributes;
        int32_t parentWidth, parentHeight;
        int32_t left, top, width, height;
        uint32_t anchors;
    } cases[] = {
        {"anchored right and bottom only", R"(Width="10" Height="10" Anchors="rb")", 200, 100, 0, 0, 10, 10,
         ANCHOR_RIGHT | ANCHOR_BOTTOM},
        {"empty anchors", R"(Width="10" Height="10" Anchors="")", 200, 100, 0, 0, 10, 10, ANCHOR_LEFT | ANCHOR_TOP},
        {"upper-case anchors count for nothing", R"(Width="10" Height="10" Anchors="RB")", 200, 100, 0, 0, 10, 10,
         ANCHOR_LEFT | ANCHOR_TOP},
        {"relative width", R"(Width="-1" Height="10" Left="10" Relative="true")", 200, 100, 10, 0, 189, 10,
         ANCHOR_LEFT | ANCHOR_TOP},
        {"parent width", R"(Width="-1" Height="10" Left="10")", 200, 100, 10, 0, 200, 10, ANCHOR_LEFT | ANCHOR_TOP},
        {"placed bottom right", R"(Width="100" Height="50" Top="10" Left="10" Placement="BR")", 800, 600, 690, 540,
         100, 50, ANCHOR_LEFT | ANCHOR_TOP},
    };
    for (const auto& c : cases) {
        CGuiControl* parent = AddControl("parent", 0, 0, c.parentWidth, c.parentHeight);
        auto* control = new CGuiControl;
        // Created without a size or position, so the numbers checked below come from the
        // attributes.
        control->Create(parent, "read", GUI_VISIBLE);
        IConfigNode* element = ParseElement(std::string("<static ") + c.attributes + "/>");
        ASSERT_NE(element, nullptr) << c.name;
        EXPECT_EQ(control->ReadProperties(element), 0) << c.name;
        // The checks run after the element is released, on what the control holds by itself.
        element->Release();
        EXPECT_EQ(control->left, c.left) << c.name;
        EXPECT_EQ(control->top, c.top) << c.name;
        EXPECT_EQ(control->width, c.width) << c.name;
        EXPECT_EQ(control->height, c.height) << c.name;
        EXPECT_EQ(control->anchors, c.anchors) << c.name;
        // The parent is not the desktop.
        EXPECT_TRUE(control->flags & GUI_CHILD) << c.name;
        delete parent;
    }
}

// Moving onto a child counts as leaving its parent, though the point is still inside both, and the
// leave comes before the enter.
TEST_F(GuiFixture, HoverFollowsTheMouseThroughEnterAndLeave)
{
    CGuiControl* left = AddControl("left", 100, 100, 50, 50);
    CGuiControl* right = AddControl("right", 200, 100, 50, 50);
    // Positions are relative to the parent, so inner covers 210 to 230 across and 110 to 130 down
    // on the desktop: (205, 105) hits right alone and (215, 115) hits inner.
    CGuiControl* inner = AddControl("inner", 10, 10, 20, 20, right);
    std::string log;
    struct SLogger {
        std::string* log;
        void Enter(CGuiControl* control) { *log += std::string("+") + control->name + " "; }
        void Leave(CGuiControl* control) { *log += std::string("-") + control->name + " "; }
    } logger{&log};
    for (CGuiControl* control : {left, right, inner}) {
        control->onMouseEnter.Bind<SLogger, &SLogger::Enter>(&logger);
        control->onMouseLeave.Bind<SLogger, &SLogger::Leave>(&logger);
    }
    // The steps depend on their order, since each one leaves the hover that the next one starts
    // from.
    const struct {
        int32_t x, y;
        CGuiControl* hover;
        const char* log;
    } steps[] = {
        {120, 120, left, "+left "},
        {205, 105, right, "-left +right "},
        {215, 115, inner, "-right +inner "},
        {400, 400, Desktop(), "-inner "},
    };
    for (const auto& step : steps) {
        // Cleared before each move so that the log holds the calls of that move alone. No handler
        // is bound to the desktop, which is why the last step logs just the leave.
        log.clear();
        MoveMouseTo(step.x, step.y);
        EXPECT_EQ(Globals().hover, step.hover) << step.x << ", " << step.y;
        EXPECT_EQ(log, step.log) << step.x << ", " << step.y;
    }
}

// A mouse button goes to the control under the pointer, a key to the control holding the focus.
// Inject returns 1 where a control took the event and 0 for the key that found no focus.
TEST_F(GuiFixture, ButtonsReachTheHoverInItsCoordinatesAndKeysOnlyTheFocus)
{
    CGuiControl* target = AddControl("target", 100, 50, 80, 40);
    struct SButtons {
        std::vector<std::vector<int32_t>> downs;
        std::vector<std::vector<int32_t>> keys;
        void Down(CGuiControl*, int32_t x, int32_t y, int32_t code) { downs.push_back({x, y, code}); }
        void KeyDown(CGuiControl*, int32_t key, uint32_t modifiers) { keys.push_back({key, int32_t(modifiers)}); }
    } seen;
    target->onMouseDown.Bind<SButtons, &SButtons::Down>(&seen);
    target->onKeyDown.Bind<SButtons, &SButtons::KeyDown>(&seen);
    // The handler gets the point relative to the target's corner: 130 - 100 = 30 and 60 - 50 = 10.
    MoveMouseTo(130, 60);
    EXPECT_EQ(Inject(Button(BUTTON_0, true)), 1);
    EXPECT_EQ(seen.downs, (std::vector<std::vector<int32_t>>{{30, 10, BUTTON_0}}));

    // Keys go nowhere without a focus control.
    EXPECT_EQ(Inject(Key(KEY_A, true)), 0);
    EXPECT_TRUE(seen.keys.empty());
    // The press above did not give target the focus, as the unanswered key showed, so it has to be
    // set here.
    EXPECT_EQ(SetGuiFocus(target), nullptr);
    Inject(Key(KEY_A, true));
    EXPECT_EQ(seen.keys, (std::vector<std::vector<int32_t>>{{KEY_A, 0}}));
    // A hidden or disabled control does not take the focus.
    SetGuiFocus(nullptr);
    // The focus was emptied beforehand, so the null expected below shows that SetGuiFocus refused
    // the disabled target, not that disabling it dropped the focus.
    target->Enable(false);
    SetGuiFocus(target);
    EXPECT_EQ(Globals().focus, nullptr);

    // Events of another device change nothing.
    SInputEvent foreign = MouseMove(5, 0);
    // Had this move counted, x would no longer be the 130 left by MoveMouseTo. GetMousePos takes
    // null for the coordinate that is not wanted.
    foreign.deviceIndex = 1;
    Inject(foreign);
    int32_t x = 0;
    gui->GetMousePos(&x, nullptr);
    EXPECT_EQ(x, 130);
}

// While a control holds the capture it gets mouse events wherever the pointer is. The second half
// shows what ends that from outside: a press that lands on the bare desktop.
TEST_F(GuiFixture, CaptureTakesMovesAndReleasesUntilItIsReleased)
{
    CGuiControl* captured = AddControl("captured", 10, 10, 20, 20);
    AddControl("other", 100, 100, 50, 50);
    struct SCapture {
        int32_t moves = 0, ups = 0, lost = 0;
        void Move(CGuiControl*, int32_t, int32_t) { ++moves; }
        void Up(CGuiControl*, int32_t, int32_t, int32_t) { ++ups; }
    } seen;
    captured->onMouseMove.Bind<SCapture, &SCapture::Move>(&seen);
    captured->onMouseUp.Bind<SCapture, &SCapture::Up>(&seen);
    SetGuiCapture(captured);
    // The point lies on "other" and well outside captured, which ends at 30. The handler is
    // expected to run twice for this one call.
    MoveMouseTo(120, 120);
    EXPECT_EQ(seen.moves, 2);
    // The release reaches the captured control although no press came before it.
    EXPECT_EQ(Inject(Button(BUTTON_0, false)), 1);
    EXPECT_EQ(seen.ups, 1);
    // A press on the desktop ends the capture and the focus.
    SetGuiCapture(nullptr);
    // Moved without a capture, so that the pointer rests on the desktop, clear of both controls,
    // before capture and focus are set again.
    MoveMouseTo(700, 500);
    SetGuiCapture(captured);
    SetGuiFocus(captured);
    Inject(Button(BUTTON_0, true));
    EXPECT_EQ(Globals().capture, nullptr);
    EXPECT_EQ(Globals().focus, nullptr);
}

// Each round sets up one kind of link to a child, deletes the child's parent and then checks all
// the links, so a new kind of link needs both a branch and a check here.
TEST_F(GuiFixture, DestroyingAControlClearsEveryLinkToIt)
{
    const char* links[] = {"hover", "focus", "capture", "timer", "tooltip showing"};
    for (const char* link : links) {
        CGuiControl* parent = AddControl("parent", 0, 0, 400, 400);
        CGuiControl* control = AddControl("control", 10, 10, 100, 100, parent);
        SGuiGlobals& globals = Globals();
        const std::string which = link;
        if (which == "hover") {
            MoveMouseTo(50, 50);
            // Without this check a link that was never made would pass the test as one that was
            // cleared.
            ASSERT_EQ(globals.hover, control);
        } else if (which == "focus") {
            SetGuiFocus(control);
        } else if (which == "capture") {
            SetGuiCapture(control);
        } else if (which == "timer") {
            gui->AddTimer(control, 10.0f, [](void*, float, int32_t) { return true; }, 0);
        } else {
            CGuiStatic* box = CGuiStatic::New();
            // The box hangs on the desktop and not under parent, so it outlives the delete; what
            // has to go is the link to the control whose tip is showing.
            box->Create(Desktop(), "box", GUI_VISIBLE);
            gui->SetTooltipBox(box);
            control->tooltip = gui->AddTooltip("tip", "A tip");
            gui->ShowTooltipNow(control);
            ASSERT_EQ(gui->TooltipShowing(), control);
        }
        delete parent; // destroys the child with it
        // The desktop is allowed too: from the second round on the pointer starts at (500, 500),
        // where no control of this test but the desktop is expected.
        EXPECT_TRUE(globals.hover == nullptr || globals.hover == Desktop()) << link;
        EXPECT_EQ(globals.focus, nullptr) << link;
        EXPECT_EQ(globals.capture, nullptr) << link;
        EXPECT_EQ(gui->TooltipShowing(), nullptr) << link;
        EXPECT_EQ(gui->Timers().Count(), 0u) << link;
        // Events and updates after it reach nothing that is gone.
        g_clock += 50;
        gui->Update();
        MoveMouseTo(60, 60);
        Inject(Button(BUTTON_0, true));
        Inject(Button(BUTTON_0, false));
        Inject(Key(KEY_A, true));
        // Leaves the pointer outside the 400 x 400 parent that the next round creates.
        MoveMouseTo(500, 500);
    }
}

namespace {

// Records, as it goes, whether it still had a parent and siblings: a child
// that still has them looks for itself in its parent's list.
class CRecordingControl final : public CGuiControl {
public:
    explicit CRecordingControl(std::vector<bool>& linked) : m_linked(linked) {}
    // A derived destructor runs before the base one, so this reads the links as the parent left
    // them, before CGuiControl's own destructor can change them.
    ~CRecordingControl() override { m_linked.push_back(parent || previousSibling || nextSibling); }

private:
    // Held by reference, so the vector must outlive the controls that write to it.
    std::vector<bool>& m_linked;
};

} // namespace

// Four children with one grandchild each make eight destructor calls. Comparing with eight false
// values checks the number as well as the links: a control left over or destroyed twice would
// change the length.
TEST_F(GuiFixture, ReleasingATreeTellsEachChildFirstThatItHasNoParent)
{
    std::vector<bool> linked;
    CGuiControl* parent = AddControl("parent", 0, 0, 400, 400);
    for (int i = 0; i < 4; ++i) {
        auto* child = new CRecordingControl(linked);
        child->Create(parent, ("child" + std::to_string(i)).c_str(), GUI_VISIBLE);
        auto* grandchild = new CRecordingControl(linked);
        grandchild->Create(child, "grandchild", GUI_VISIBLE);
    }
    // The focus sits on a child that loses its parent before it is destroyed, and it must still be
    // cleared.
    SetGuiFocus(parent->lastChild);
    delete parent;
    EXPECT_EQ(linked, std::vector<bool>(8, false));
    EXPECT_EQ(Globals().focus, nullptr);
    // The deleted parent has also taken itself out of the desktop's list.
    EXPECT_EQ(Desktop()->firstChild, nullptr);
}

TEST_F(GuiFixture, HidingTheHoverOrFocusClearsTheLinkAndSelectionReachesEveryDescendant)
{
    CGuiControl* control = AddControl("control", 10, 10, 100, 100);
    CGuiControl* child = AddControl("child", 10, 10, 10, 10, control);
    CGuiControl* grandchild = AddControl("grandchild", 1, 1, 5, 5, child);
    // Inside control, which starts at 10, but short of child, which starts at 10 + 10 = 20, so the
    // hover is control itself.
    MoveMouseTo(15, 15);
    ASSERT_EQ(Globals().hover, control);
    SetGuiFocus(control);
    control->Show(false, false);
    EXPECT_EQ(Globals().hover, nullptr);
    EXPECT_EQ(Globals().focus, nullptr);
    // Shown again before the selection is tested. Setting is checked two levels down and clearing
    // one level down.
    control->Show(true, true);
    control->SetSelected(true);
    EXPECT_EQ(grandchild->IsSelected(), 1);
    control->SetSelected(false);
    EXPECT_EQ(child->IsSelected(), 0);
}

// Four children cover the same 100 x 100 corner of the panel, and the first three are each ruled
// out for a different reason, so just one of them can be hit.
TEST_F(GuiFixture, HitTestSkipsHiddenUnhittableAndDisabledChildren)
{
    CGuiControl* panel = AddControl("panel", 0, 0, 200, 200);
    CGuiControl* hidden = AddControl("hidden", 0, 0, 100, 100, panel, 0);
    CGuiControl* noHit = AddControl("noHit", 0, 0, 100, 100, panel, GUI_VISIBLE | GUI_NO_HIT);
    CGuiControl* disabledChild = AddControl("disabled", 0, 0, 100, 100, panel, GUI_VISIBLE | GUI_CHILD | GUI_DISABLED);
    CGuiControl* last = AddControl("last", 0, 0, 100, 100, panel);
    (void)hidden, (void)noHit, (void)disabledChild;
    EXPECT_EQ(gui->HitTestControls(nullptr, 50, 50), last);
    // Past the children, which end at 100, but still on the panel, which ends at 200.
    EXPECT_EQ(gui->HitTestControls(nullptr, 150, 150), panel);
    // Right of the 800 pixel wide desktop, where not even the desktop is hit.
    EXPECT_EQ(gui->HitTestControls(nullptr, 900, 50), nullptr);
}

// The text is duplicated while the font is shared: the text pointers must differ and the font
// pointers must be equal.
TEST_F(GuiFixture, ClonedStaticTextKeepsItsOwnCopyOfTheText)
{
    CGuiStatic* original = CGuiStatic::New();
    original->Create(Desktop(), "original", GUI_VISIBLE);
    original->SetText("Hello");
    original->alignment = ALIGN_CENTER;
    // AddControl gives a plain control, which is the kind of child that Clone leaves out.
    AddControl("child", 1, 2, 3, 4, original);
    CGuiStatic* child2 = CGuiStatic::New();
    child2->Create(original, "kept", GUI_VISIBLE);
    CGuiStatic* skipped = CGuiStatic::New();
    skipped->Create(original, "skipped", GUI_VISIBLE | GUI_NO_CLONE);
    auto* copy = static_cast<CGuiStatic*>(original->Clone(Desktop(), "copy"));
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy->text, nullptr);
    EXPECT_NE(copy->text, original->text);
    EXPECT_STREQ(copy->text, "Hello");
    EXPECT_EQ(copy->alignment, uint32_t(ALIGN_CENTER));
    EXPECT_EQ(copy->font.Get(), original->font.Get());
    // Only the child of a class is cloned, and only without GUI_NO_CLONE.
    ASSERT_NE(copy->firstChild, nullptr);
    EXPECT_STREQ(copy->firstChild->name, "kept");
    // With no sibling after "kept", neither the plain child nor the one marked GUI_NO_CLONE came
    // across.
    EXPECT_EQ(copy->firstChild->nextSibling, nullptr);
    // The original goes first, so reading the copy's text afterwards shows that it does not lean
    // on the original's.
    delete original;
    EXPECT_STREQ(copy->text, "Hello");
    delete copy;
}

// The panel covers x 10 to 39 and y 20 to 59. Dark edges are two thirds of the fill colour, 0x90
// to 0x60, and light ones lie halfway to 256: (0x90 + 256) / 2 = 0xC8.
TEST_F(GuiFixture, SimpleControlsDrawAFilledBevelAndTheirChildrenInsideTheirClip)
{
    CGuiControl* panel = AddControl("panel", 10, 20, 30, 40, nullptr, GUI_VISIBLE | GUI_SIMPLE);
    panel->SetColor(0xFF906030u);
    // A child reaching past the panel is clipped to it; a hidden one is not drawn.
    CGuiControl* child = AddControl("child", 20, 30, 50, 50, panel, GUI_VISIBLE | GUI_SIMPLE | GUI_EVENTS_TO_PARENT);
    AddControl("hidden", 0, 0, 5, 5, panel, GUI_SIMPLE);
    (void)child;
    // Drops the calls logged so far, so that the vertices counted below come from this one Render.
    kernel.ClearLog();
    const float clip[4] = {0, 0, 800, 600};
    gui->Render(clip);
    std::vector<SVertex2D> drawn;
    // The vertices may be spread over several calls; joined in call order they can be indexed as
    // one list.
    for (const auto* call : kernel.Find("SetDynamicVertices")) {
        const std::vector<SVertex2D> some = call->DataAs<SVertex2D>(0);
        drawn.insert(drawn.end(), some.begin(), some.end());
    }
    // The panel: a fill (6 vertices) and four edges; the child: four edges
    // only (its events go to the parent), inside the panel's rectangle.
    ASSERT_EQ(drawn.size(), 6u + 8u + 8u);
    EXPECT_EQ(drawn[0].color, 0xFF906030u);
    const struct {
        float x1, y1, x2, y2;
        uint32_t color;
    } edges[] = {
        {10, 59, 10, 20, 0xFF604020u},          // left, dark
        {10, 20, 40, 20, 0xFF604020u},          // top, dark
        {11, 59, 39, 59, 0xFFC8B098u},          // bottom, light
        {39, 59, 39, 20, 0xFFC8B098u},          // right, light
        {30, 59, 30, 50, 0xFFAAAAAAu}, // the white child's left edge, cut at the panel's bottom
    };
    for (size_t i = 0; i < std::size(edges); ++i) {
        // The fill takes the first six vertices and an edge takes two, so edge 4, the child's
        // first, is at 6 + 8 = 14 and 15.
        const SVertex2D& from = drawn[6 + 2 * i];
        const SVertex2D& to = drawn[7 + 2 * i];
        EXPECT_EQ(from.x, edges[i].x1) << i;
        EXPECT_EQ(from.y, edges[i].y1) << i;
        EXPECT_EQ(to.x, edges[i].x2) << i;
        EXPECT_EQ(to.y, edges[i].y2) << i;
        EXPECT_EQ(from.color, edges[i].color) << i;
    }
}

// The farthest right edge is a's, 5 + 20 = 25, and the farthest bottom edge is b's, 30 + 12 = 42.
// The hidden child's 500 would swamp both if it counted.
TEST_F(GuiFixture, AutoSizeTakesTheFarthestEdgesOfTheVisibleChildren)
{
    CGuiControl* box = AddControl("box", 0, 0, 10, 10);
    AddControl("a", 5, 5, 20, 10, box);
    AddControl("b", 0, 30, 10, 12, box);
    AddControl("hidden", 0, 0, 500, 500, box, 0);
    const struct {
        uint32_t bits;
        int32_t width, height;
    } cases[] = {{AUTO_SIZE_WIDTH, 25, 10}, {AUTO_SIZE_HEIGHT, 25, 42}, {0, 25, 42},
                 {AUTO_SIZE_WIDTH | AUTO_SIZE_HEIGHT, 25, 42}};
    // The box is not reset between cases: the height stays 10 until its own bit is given, and the
    // case with no bits keeps the 25 x 42 reached before it.
    for (const auto& c : cases) {
        box->ApplyAutoSize(c.bits);
        EXPECT_EQ(box->width, c.width) << c.bits;
        EXPECT_EQ(box->height, c.height) << c.bits;
    }
    // Adds to the current size, 25 + 5 = 30, without fitting the box to its children again.
    box->GrowBy(5, 0);
    EXPECT_EQ(box->width, 30);
}

} // namespace
} // namespace kv::gui::testing
